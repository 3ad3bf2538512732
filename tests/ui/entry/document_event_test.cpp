// DrvDocumentEvent of the built melvui on the installed driver set: which
// events it answers, the job-text table it fills from the escape-text
// library named after the printer's help file, the print-method and
// API-use values of the per-printer ini, and when the document's start
// probes the job-control companion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "companions.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "fixture/printer_fixture.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "printer_data_values.hpp"
#include "plat/driverui.h"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "ui64/document/job_texts.hpp"
#include "ui64/document/printer_ini_flags.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

using melv::test::kUiPrinter;

// Resolves DrvDocumentEvent, runs the printer's install set-up, and keeps the per-printer ini path
// in ini_ for the helpers that change ini values.
class DocumentEvent : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    event_ = melv::test::UiExport<PFN_DrvDocumentEvent>(module_, "DrvDocumentEvent");
    ASSERT_NE(event_, nullptr);
    // The printer's install set-up writes its printer data (the help file's
    // name among them) and its ini sections; the tests change them
    // afterwards.
    ASSERT_EQ(UisRunSetup(printer_, nullptr, kSetupInitialize, nullptr, nullptr), 1);
    ASSERT_EQ(CfgGetIniFileNameByMode(ini_, 260, 0, printer_), 1);
  }

  // Only the handle and the escape are passed: there is no device context and no input or output
  // buffer.
  int send(int escape) { return event_(printer_, nullptr, escape, 0, nullptr, 0, nullptr); }

  void set_help_file(const std::u16string &name) {
    // The byte count includes the terminator, in UTF-16 units: "MELVHLUS.HLP" has 12 characters,
    // so 26 bytes.
    ASSERT_EQ(SetPrinterDataW(printer_, u"HelpFileName", REG_SZ, reinterpret_cast<const BYTE *>(name.c_str()),
                              static_cast<DWORD>((name.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void set_authentication(DWORD mode) {
    ASSERT_EQ(SetPrinterDataW(printer_, u"AuthenticationMode", REG_DWORD, reinterpret_cast<const BYTE *>(&mode),
                              sizeof mode),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void set_ini(const char16_t *key, const char16_t *value) {
    // Writes into the printer's own section, named after kUiPrinter; the tests pass nullptr as the
    // value for the cases with no value.
    ASSERT_TRUE(CfgIniWriteString(kUiPrinter, key, value, ini_));
  }

  static std::u16string text_of(const JobTextRecord &row) { return std::u16string(row.text); }
  JobTextTable filled_table() {
    JobTextTable table;
    // Every byte starts as 0x5A, so any field the fill leaves unwritten shows up as non-zero
    // instead of a lucky zero.
    std::memset(&table, 0x5A, sizeof table);
    UiFillJobTextTable(printer_, &table);
    return table;
  }

  PFN_DrvDocumentEvent event_ = nullptr;
  char16_t ini_[260] = {};
};

TEST_F(DocumentEvent, OnlyTheDocumentAndPageStartsAndTheContextsCreationAreHandled) {
  const struct {
    int escape;
    int answer;
  } cases[] = {
      {DOCUMENTEVENT_CREATEDCPRE, 1},
      {DOCUMENTEVENT_CREATEDCPOST, 1},
      {DOCUMENTEVENT_STARTDOC, 1},
      {DOCUMENTEVENT_STARTDOC | DOCUMENTEVENT_SPOOLED, 1},
      {DOCUMENTEVENT_STARTPAGE, 1},
      {DOCUMENTEVENT_STARTDOCPOST, 1},
      {0, 0},
      {DOCUMENTEVENT_RESETDCPRE, 0},
      {DOCUMENTEVENT_RESETDCPOST, 0},
      {DOCUMENTEVENT_ENDPAGE, 0},
      {DOCUMENTEVENT_ENDDOC, 0},
      {DOCUMENTEVENT_ABORTDOC, 0},
      {DOCUMENTEVENT_DELETEDC, 0},
      {DOCUMENTEVENT_ESCAPE, 0},
      {DOCUMENTEVENT_ENDDOCPOST, 0},
      {DOCUMENTEVENT_ENDPAGE | DOCUMENTEVENT_SPOOLED, 0},
      {0x10005 + 0x20000, 1},
      {0x7fff0000, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(send(c.escape), c.answer) << std::hex << c.escape;
  // A handle that names no printer still hears success for a handled event.
  HANDLE none = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5151));
  EXPECT_EQ(event_(none, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(event_(none, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);
}

TEST_F(DocumentEvent, TheTableCarriesTheThreeTextsOfTheHelpFilesLibraryAndAnEndRow) {
  // The set-up wrote the driver set's help file, whose library is MELVHLUS.
  char16_t path[260];
  ASSERT_EQ(UiGetEscapeLibraryPath(printer_, path), 1);
  EXPECT_EQ(std::u16string(path), driver_folder() + u"MELVHLUS.dll");
  const JobTextTable table = filled_table();
  const struct {
    uint16_t key;
    uint16_t stringId;
    const char16_t *text;
  } rows[] = {
      {731, 15000, u"Confidential - internal use only"},
      {733, 15001, u"Draft - not for distribution"},
      {735, 15002, u"Copy of the original"},
      {0, 0, u""},
  };
  for (int i = 0; i < kJobTextTableRows; ++i) {
    EXPECT_EQ(table.rows[i].key, rows[i].key) << i;
    EXPECT_EQ(table.rows[i].stringId, rows[i].stringId) << i;
    EXPECT_EQ(text_of(table.rows[i]), rows[i].text) << i;
  }
  // Nothing of the old contents is left behind a text's terminator.
  const auto &last = table.rows[2];
  // Checks every character after the terminator of the third text, so none of the 0x5A fill is
  // left behind it.
  for (size_t i = text_of(last).size(); i < std::size(last.text); ++i) ASSERT_EQ(last.text[i], 0) << i;

  set_help_file(u"melvhlgm.hlp");
  // A different help file leads to a different library, and the second row then holds that
  // library's text.
  EXPECT_EQ(text_of(filled_table().rows[1]), u"Entwurf - nicht zur Weitergabe");
}

TEST_F(DocumentEvent, TheLibraryIsTheHelpFileNameWithTheExtensionDll) {
  const std::u16string folder = driver_folder();
  // With a 40-character folder this is 215 'a's, so the folder, the name and ".dll" make 259
  // characters plus a terminator in 260; the "b" case below makes 260 and is refused.
  const std::u16string fits(259 - folder.size() - 4, u'a');  // with ".dll" exactly 259 characters
  const struct {
    std::u16string help;
    std::u16string library;  // empty: none
  } cases[] = {
      {u"MELVHLUS.HLP", folder + u"MELVHLUS.dll"},
      {u"melvhlgm.chm", folder + u"melvhlgm.dll"},
      {u"guide.v2.hlp", folder + u"guide.v2.dll"},
      {u"guide.", folder + u"guide.dll"},
      {u"guide", folder + u"guide.dll"},
      {fits + u".hlp", folder + fits + u".dll"},
      {fits + u"b.hlp", u""},
      {std::u16string(300, u'x') + u".hlp", u""},
      {u"", u""},
      // Only a file of the driver folder: never one a folder or drive
      // part would reach.
      {u"..\\..\\other\\MELVHLUS.HLP", u""},
      {u"sub/MELVHLUS.HLP", u""},
      {u"C:MELVHLUS.HLP", u""},
  };
  for (const auto &c : cases) {
    set_help_file(c.help);
    char16_t path[260];
    // The filled buffer shows that a refusal still writes an empty string, not just the result 0.
    std::memset(path, 0x5A, sizeof path);
    EXPECT_EQ(UiGetEscapeLibraryPath(printer_, path), c.library.empty() ? 0 : 1) << c.help.size();
    EXPECT_EQ(std::u16string(path), c.library) << c.help.size();
  }
}

TEST_F(DocumentEvent, ALongTextIsCutAndAMissingLibraryOrStringLeavesTextsEmpty) {
  melv::test::install_module(driver_folder() + u"longtext.dll", MELV_UI_TEST_ESCAPE_TEXTS);
  set_help_file(u"longtext.hlp");
  JobTextTable table = filled_table();
  std::u16string digits;
  for (int i = 0; i < 26; ++i) digits += u"0123456789";
  // The first string is 300 characters in the library; only the first 260 arrive.
  EXPECT_EQ(text_of(table.rows[0]), digits) << "300 characters arrive as 260";
  EXPECT_EQ(text_of(table.rows[1]), u"second");
  EXPECT_EQ(text_of(table.rows[2]), u"") << "the library has no third string";

  for (const char16_t *help : {u"absent.hlp", u""}) {
    set_help_file(help);
    table = filled_table();
    for (const JobTextRecord &row : table.rows) EXPECT_EQ(text_of(row), u"") << row.key;
    // Even with no texts, the keys are still written: the third row keeps 735.
    EXPECT_EQ(table.rows[2].key, 735);
  }
  ASSERT_EQ(DeletePrinterDataW(printer_, u"HelpFileName"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(text_of(filled_table().rows[0]), u"");
  // With no help file value at all, the document's start still reports success.
  EXPECT_EQ(send(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);
}

TEST_F(DocumentEvent, TheSlotLoadsTheLibraryOnceAndAStringIntoASmallField) {
  HMODULE slot = nullptr;
  HMODULE module = UiLoadEscapeStringModule(printer_, &slot);
  ASSERT_NE(module, nullptr);
  // The slot caches the loaded module, and a second load returns the same handle.
  EXPECT_EQ(slot, module);
  EXPECT_EQ(UiLoadEscapeStringModule(printer_, &slot), module);
  char16_t text[6];
  std::memset(text, 0x5A, sizeof text);
  UiLoadEscapeString(printer_, &slot, 15002, text, 6);
  // A six-character field takes five characters and the terminator, so "Copy of the original"
  // becomes "Copy ".
  EXPECT_EQ(std::u16string(text), u"Copy ");
  UiLoadEscapeString(printer_, &slot, 14999, text, 6);
  EXPECT_EQ(std::u16string(text), u"") << "a missing string";
  UiFreeModule(slot);
  // Freeing a null module is allowed and must not fail.
  UiFreeModule(nullptr);
}

TEST_F(DocumentEvent, ThePrintMethodAndTheApiUseFlagAreReadFromThePrintersSection) {
  const struct {
    const char16_t *method;
    int is5Or7;
  } methods[] = {{u"5", 1}, {u"7", 1}, {u"70", 1}, {u"6", 0}, {u"0", 0}, {u"-5", 0}, {u"", 0}, {u"x7", 0}};
  for (const auto &m : methods) {
    set_ini(u"PrnMethod", m.method);
    EXPECT_EQ(UiIniPrintTypeIs5Or7(printer_), m.is5Or7) << "'" << std::string(m.method, m.method + 2) << "'";
  }
  set_ini(u"PrnMethod", nullptr);
  EXPECT_EQ(UiIniPrintTypeIs5Or7(printer_), 0);

  const struct {
    const char16_t *flag;
    int value;
  } flags[] = {{u"1", 1}, {u"42", 42}, {u"0", 0}, {u"none", 0}};
  for (const auto &f : flags) {
    set_ini(u"APIUseFlag", f.flag);
    EXPECT_EQ(UiReadApiUseFlag(printer_), f.value) << f.value;
  }
  set_ini(u"APIUseFlag", nullptr);
  EXPECT_EQ(UiReadApiUseFlag(printer_), 0);
  // Another printer's section is not read.
  ASSERT_TRUE(CfgIniWriteString(u"Kestro B", u"APIUseFlag", u"3", ini_));
  EXPECT_EQ(UiReadApiUseFlag(printer_), 0);

  HANDLE none = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5151));
  // A handle naming no printer gives 0 from both readers.
  EXPECT_EQ(UiIniPrintTypeIs5Or7(none), 0);
  EXPECT_EQ(UiReadApiUseFlag(none), 0);
}

TEST_F(DocumentEvent, TheDocumentStartProbesJobControlOnlyForAnAuthenticatingPrinter) {
  melv::test::install_companion(driver_folder() + u"NRVJC64.DLL", melv::test::StandIn::JobControl,
                                melv::test::CompanionMode::Working);
  const struct {
    const char *name;
    DWORD authentication;  // 0xFFFFFFFF: no value
    const char16_t *apiUse;
    const char16_t *method;
    bool probed;
  } cases[] = {
      {"all conditions", 1, u"0", u"1", true},
      {"no API-use flag, no method", 2, nullptr, nullptr, true},
      {"authentication off", 0, u"0", u"1", false},
      {"no authentication value", 0xFFFFFFFF, u"0", u"1", false},
      {"API use", 1, u"1", u"1", false},
      {"method 5", 1, u"0", u"5", false},
      {"method 7", 1, u"0", u"7", false},
  };
  for (const auto &c : cases) {
    // The sentinel deletes the value, so that case has no authentication value at all rather than
    // a zero.
    if (c.authentication == 0xFFFFFFFF)
      DeletePrinterDataW(printer_, u"AuthenticationMode");
    else
      set_authentication(c.authentication);
    set_ini(u"APIUseFlag", c.apiUse);
    set_ini(u"PrnMethod", c.method);
    melv::test::forget_companion_calls("nrvjc64.dll");
    EXPECT_EQ(send(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS) << c.name;
    const std::vector<std::string> calls = melv::test::companion_calls("nrvjc64.dll");
    bool asked = false;
    // The probe is recognised by a recorded call that starts with "GetTypedValue 9 ".
    for (const std::string &call : calls) asked |= call.rfind("GetTypedValue 9 ", 0) == 0;
    EXPECT_EQ(asked, c.probed) << c.name;
    if (!c.probed) {
      // A printer that is not probed makes no call to the companion at all.
      EXPECT_TRUE(calls.empty()) << c.name << ": " << (calls.empty() ? "" : calls.front());
    }
    // The page start and the end of the document's start never probe.
    melv::test::forget_companion_calls("nrvjc64.dll");
    EXPECT_EQ(send(DOCUMENTEVENT_STARTPAGE), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(send(DOCUMENTEVENT_STARTDOCPOST), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(melv::test::companion_calls("nrvjc64.dll").empty()) << c.name;
  }
}

// A connection to a printer of another server keeps its values under its
// client-side name, never under the bare printer name a local printer of
// the same name uses.
class DocumentIniFlags : public melv::test::PrinterFixture {};

TEST_F(DocumentIniFlags, AConnectionReadsTheSectionOfItsClientSideName) {
  // Adds a connection named "\\srv\Remote"; its section name is the question here.
  HANDLE connection = add_printer(u"Remote", u"\\\\srv");
  ASSERT_NE(connection, nullptr);
  char16_t ini[260] = {};
  ASSERT_EQ(CfgGetIniFileNameByMode(ini, 260, 0, connection), 1);
  // The data folder the printer's set-up would make.
  const std::u16string path(ini);
  // The result is ignored because the folder may already exist.
  CreateDirectoryW(path.substr(0, path.rfind(u'\\')).c_str(), nullptr);
  ASSERT_TRUE(CfgIniWriteString(u"Remote", u"APIUseFlag", u"2", ini));
  ASSERT_TRUE(CfgIniWriteString(u"Remote", u"PrnMethod", u"5", ini));
  // Values under the bare name "Remote" are not read for the connection, so both come back as 0.
  EXPECT_EQ(UiReadApiUseFlag(connection), 0);
  EXPECT_EQ(UiIniPrintTypeIs5Or7(connection), 0);
  ASSERT_TRUE(CfgIniWriteString(u"\\\\srv\\Remote", u"APIUseFlag", u"3", ini));
  ASSERT_TRUE(CfgIniWriteString(u"\\\\srv\\Remote", u"PrnMethod", u"7", ini));
  // The same kind of values under the client-side name are read: 3 for the flag, and method 7
  // counts as 5 or 7.
  EXPECT_EQ(UiReadApiUseFlag(connection), 3);
  EXPECT_EQ(UiIniPrintTypeIs5Or7(connection), 1);
}

}  // namespace
