// DrvDocumentProperties, DrvAdvancedDocumentProperties and PrinterProperties
// of the built melvui on the installed driver set: the sizes they answer
// without work, the merge without a prompt (what is read of the caller's
// device mode and what is written to its buffer) and what the callers hear
// when the property-sheet host cannot be loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture/ui_driver_fixture.hpp"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "plat/user_script.h"

namespace {

using melv::test::Bytes;
using melv::test::kUiDevmodeBytes;

class EntryDocumentProperties : public melv::test::UiDriverFixture {};

TEST_F(EntryDocumentProperties, TheSizeIsAnsweredWithoutAskingThePrinter) {
  // A handle that names no printer shows that nothing is asked.
  Bytes output(kUiDevmodeBytes);
  HANDLE none = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5151));
  const struct {
    const char *name;
    LONG answer;
  } cases[] = {
      {"fMode 0", ui_.documentProperties(nullptr, none, nullptr, reinterpret_cast<PDEVMODEW>(output.data()), nullptr, 0)},
      {"no output", ui_.documentProperties(nullptr, none, nullptr, nullptr, nullptr, DM_OUT_BUFFER | DM_PROMPT)},
      {"advanced, no output", ui_.advancedDocumentProperties(nullptr, none, nullptr, nullptr, nullptr)},
  };
  for (const auto &c : cases) EXPECT_EQ(c.answer, 1236) << c.name;
  EXPECT_EQ(PlatUserMessageBoxCount(), 0);
}

TEST_F(EntryDocumentProperties, TheSheetFunctionWithoutASheetIsTheMergeAndSetsTheOutputSize) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.fMode = 0;
  EXPECT_EQ(ui_.documentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1236);
  EXPECT_EQ(header.cbOut, 1236u);
  EXPECT_EQ(ui_.documentPropertySheets(nullptr, 0), -1);  // no header
}

TEST_F(EntryDocumentProperties, WithoutAPromptTheInputIsMergedOnlyWhenGivenAndTheOutputIsWrittenWithinItsSize) {
  const Bytes stored = printer_devmode();
  ASSERT_NE(std::string(stored.begin(), stored.end()).find("MELV"), std::string::npos);
  const Bytes input = melv::test::devmode_with_copies(stored, 3, DMORIENT_LANDSCAPE);
  struct Case {
    const char *name;
    DWORD mode;
    int16_t copies, orientation;
    bool written;
  } const cases[] = {
      {"in and out", DM_IN_BUFFER | DM_OUT_BUFFER, 3, DMORIENT_LANDSCAPE, true},
      {"out only: the input is not read", DM_OUT_BUFFER, 1, DMORIENT_PORTRAIT, true},
      {"in only: nothing written", DM_IN_BUFFER, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A context parked by the call before keeps its settings for 500 ms.
    PlatTestAdvanceClock(1000);
    // A guard past the 1236 bytes shows no write goes beyond them.
    Bytes output(kUiDevmodeBytes + 64, 0xEE);
    EXPECT_EQ(document_properties(&output, &input, c.mode), IDOK);
    for (size_t at = kUiDevmodeBytes; at < output.size(); ++at) ASSERT_EQ(output[at], 0xEE) << at;
    if (!c.written) {
      EXPECT_EQ(output[0], 0xEE);
      continue;
    }
    EXPECT_EQ(melv::test::devmode_copies(output), c.copies);
    EXPECT_EQ(melv::test::devmode_orientation(output), c.orientation);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&output[276]), 8), std::string("NCOMMON\0", 8));
    EXPECT_EQ(output[284], 5);
  }
}

TEST_F(EntryDocumentProperties, AnInputTooSmallForAPublicPartLendsTheOutputNoLayout) {
  // dmSize 7 and dmDriverExtra 600: no device mode the driver knows.
  Bytes input(607, 0);
  input[offsetof(DEVMODEW, dmSize)] = 7;
  input[offsetof(DEVMODEW, dmDriverExtra)] = 600 & 0xff;
  input[offsetof(DEVMODEW, dmDriverExtra) + 1] = 600 >> 8;
  Bytes output(kUiDevmodeBytes + 64, 0xEE);
  EXPECT_EQ(document_properties(&output, &input, DM_UPDATE | DM_MODIFY), IDOK);
  for (size_t at = kUiDevmodeBytes; at < output.size(); ++at) ASSERT_EQ(output[at], 0xEE) << at;
  const auto size = static_cast<uint16_t>(output[offsetof(DEVMODEW, dmSize)] | output[offsetof(DEVMODEW, dmSize) + 1] << 8);
  const auto extra = static_cast<uint16_t>(output[offsetof(DEVMODEW, dmDriverExtra)] |
                                           output[offsetof(DEVMODEW, dmDriverExtra) + 1] << 8);
  EXPECT_EQ(size, sizeof(DEVMODEW));
  EXPECT_LE(size + extra, kUiDevmodeBytes);
}

TEST_F(EntryDocumentProperties, ACallerWithoutTheHostHearsAFailureNotASheetThatWasShown) {
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "compstui.dll", ERROR_MOD_NOT_FOUND);
  Bytes output(kUiDevmodeBytes);
  EXPECT_FALSE(ui_.printerProperties(nullptr, printer_));
  EXPECT_EQ(document_properties(&output, nullptr, DM_PROMPT | DM_OUT_BUFFER), -1);
  EXPECT_EQ(ui_.advancedDocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<PDEVMODEW>(output.data()),
                                           nullptr),
            0);
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "compstui.dll", 0);
  PlatTestSetFault(PLAT_FAULT_MODULE_PROC "compstui.dll!CommonPropertySheetUIW", 1);
  EXPECT_FALSE(ui_.printerProperties(nullptr, printer_));
  EXPECT_EQ(document_properties(&output, nullptr, DM_PROMPT | DM_OUT_BUFFER), -1);
}

}  // namespace
