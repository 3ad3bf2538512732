// The frame of the command-string interface: handles, the two-call
// fetches, the ini name and the 8-bit device mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "companions.hpp"
#include "core/items.hpp"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "core/item_ids.hpp"
#include "plat/spooler.h"

namespace melv::test {
namespace {

namespace item = melv::item;

// Tests the frame of the command-string interface through handles from CommandFixture. Covers
// opening and freeing handles, the empty fetches of a fresh handle, and the refusal of unknown or
// overlong printer names. Also covers the ini path chosen by the terminal-server setting and the
// layout and size of the 8-bit device mode. Ends with a job-control companion whose user code
// reaches a later handle, and with the command table chosen for a named driver.
class CommandFrame : public CommandFixture {};

// A fresh handle has every position and no text: both fetches answer 0 and set needed to 0, even
// when a buffer is offered.
TEST_F(CommandFrame, AFreshHandleHasNothingToFetch) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->positionCount, kExcPositions);
  int32_t needed = 5;
  char buffer[8];
  EXPECT_EQ(CmdGetCommandChange(handle, sizeof buffer, buffer, &needed), 0);
  EXPECT_EQ(needed, 0);
  needed = 5;
  EXPECT_EQ(CmdGetCommandBase(handle, 0, nullptr, &needed), 0);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(CmdGetCommandBase(handle, 0, nullptr, nullptr), 0);  // needed is optional
}

TEST_F(CommandFrame, NullStrayAndFreedHandlesCountAsNone) {
  ExcHandle *handle = CmdGetExclusive("Kestro A");
  ASSERT_NE(handle, nullptr);
  ExcHandle stray{};
  int32_t needed = 0;
  // A null pointer and a zeroed struct that was never opened are both refused with -1, and freeing
  // them is harmless.
  for (void *none : {static_cast<void *>(nullptr), static_cast<void *>(&stray)}) {
    EXPECT_EQ(CmdGetCommandBase(none, 0, nullptr, &needed), -1);
    EXPECT_EQ(CmdGetCommandChange(none, 0, nullptr, &needed), -1);
    CmdFreeExclusive(none);  // does nothing
  }
  CmdFreeExclusive(handle);
  // After a free, the same pointer is refused like a stray.
  EXPECT_EQ(CmdGetCommandBase(handle, 0, nullptr, &needed), -1);
  CmdFreeExclusive(handle);  // a second free does nothing
}

TEST_F(CommandFrame, PrinterNamesAreRefusedRatherThanCut) {
  EXPECT_EQ(open(nullptr), nullptr);
  EXPECT_EQ(open(""), nullptr);
  EXPECT_EQ(open("No Such Printer"), nullptr);
  const std::string long_name(261, 'K');
  EXPECT_EQ(open(long_name.c_str()), nullptr);
  char16_t wide[kExcNameChars];
  // 259 characters widen, 260 and 261 are refused, and open gives nullptr rather than a truncated
  // name.
  EXPECT_FALSE(ExcWidenPrinterName(long_name.c_str(), wide));
  EXPECT_TRUE(ExcWidenPrinterName(std::string(259, 'K').c_str(), wide));
  EXPECT_FALSE(ExcWidenPrinterName(std::string(260, 'K').c_str(), wide));
}

TEST_F(CommandFrame, TheIniNameFollowsTheTerminalServer) {
  const struct {
    const char *system;
    const char *path;
  } cases[] = {
      {"[system]\nversion = 5.1.2600\nterminal_server = 1\n", "C:\\Users\\user\\_melv\\melvsets.ini"},
      {"[system]\nversion = 5.1.2600\nterminal_server = 0\n", "C:\\_melv\\melvsets.ini"},
  };
  // With terminal_server 1 the ini sits under the user folder, with 0 at the root.
  for (const auto &c : cases) {
    use_platform_ini(c.system);
    int32_t needed = 0;
    EXPECT_EQ(CmdGetIniFileName("Kestro A", 0, nullptr, &needed), 1);
    EXPECT_EQ(needed, static_cast<int32_t>(std::strlen(c.path) + 1));
    std::vector<char> buffer(static_cast<size_t>(needed));
    // Room one byte short of strlen plus 1 still answers 1; the exact size answers 0 and fills the
    // path.
    EXPECT_EQ(CmdGetIniFileName("Kestro A", needed - 1, buffer.data(), &needed), 1);
    EXPECT_EQ(CmdGetIniFileName("Kestro A", needed, buffer.data(), &needed), 0);
    EXPECT_STREQ(buffer.data(), c.path);
  }
  EXPECT_EQ(CmdGetIniFileName("No Such Printer", 0, nullptr, nullptr), -1);
}

TEST_F(CommandFrame, TheDriverDevmodeIsTheEightBitForm) {
  int32_t needed = 0;
  std::vector<uint8_t> devmode(2000, 0xEE);
  // 1171 bytes of room answer 1 with needed 1172, and a null buffer is treated the same way.
  EXPECT_EQ(CmdGetDriverDevmode("Kestro A", 1, 1171, devmode.data(), &needed), 1);
  EXPECT_EQ(needed, 1172);
  EXPECT_EQ(CmdGetDriverDevmode("Kestro A", 1, 1172, nullptr, &needed), 1);
  needed = 0;
  // A second argument of 2 answers -1 but still reports the size.
  EXPECT_EQ(CmdGetDriverDevmode("Kestro A", 2, 2000, devmode.data(), &needed), -1);
  EXPECT_EQ(needed, 1172);
  EXPECT_EQ(CmdGetDriverDevmode("No Such Printer", 1, 2000, devmode.data(), &needed), -1);

  // A 40-byte printer name becomes a 31-byte device name.
  const std::string name = "Kestro Forty Byte Printer Name Is Longer";
  ASSERT_EQ(name.size(), 40u);
  ASSERT_NE(add_printer(std::u16string(name.begin(), name.end())), nullptr);
  ASSERT_EQ(CmdGetDriverDevmode(name.c_str(), 1, 2000, devmode.data(), &needed), 0);
  // The 40-byte printer name becomes a 31-byte device name in the first field.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(devmode.data())), name.substr(0, 31));
  // The 8-bit layout: dmSize at 36, dmDriverExtra at 38, the form name at 70.
  const auto word = [&](size_t offset) { return devmode[offset] | devmode[offset + 1] << 8; };
  EXPECT_EQ(word(36), 156);
  EXPECT_EQ(word(36) + word(38), 1172);
  // The 0xEE fill left at byte 1172 shows the write stops at the end of the device mode.
  EXPECT_EQ(devmode[1172], 0xEE);  // nothing past the device mode
  EXPECT_EQ(std::string(reinterpret_cast<char *>(devmode.data()) + 70), "A4");
  // The private part follows the public part unchanged: its signature.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(devmode.data()) + 156, 4), "MELV");
}

TEST_F(CommandFrame, TheJobControlUserCodeReachesTheUserCodeItem) {
  const std::u16string library = driver_folder() + u"NRVJC64.DLL";
  install_companion(library, StandIn::JobControl, CompanionMode::Working);
  HMODULE module = LoadLibraryW(library.c_str());
  ASSERT_NE(module, nullptr);
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module, "JCGetInterface"));
  auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module, "JCDisposeInterface"));
  PVOID table = nullptr;
  ASSERT_EQ(get(JC_INTERFACE_JOB_CONTROL, &table), 0u);
  const auto *ops = static_cast<const JOBCONTROLOPS *>(table);
  HANDLE connection = nullptr;
  ASSERT_EQ(ops->Open(kFixturePrinter, &connection), 0u);
  const std::u16string code = u"1234";
  // The size is in bytes and includes the terminator: 2 * (4 + 1) = 10.
  ASSERT_EQ(ops->SetValue(connection, 1, JC_KIND_TEXT, code.c_str(), static_cast<DWORD>(2 * (code.size() + 1))), 0u);
  ops->Close(connection);
  dispose(table);
  FreeLibrary(module);

  // Opened after the companion wrote the code, so the handle's kdmUserCode holds it as 8-bit text.
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  const ItemDescriptor *descriptor = CfgFindDescriptor(handle->context, item::kdmUserCode);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(CfgGetItemAddress(handle->context, descriptor))), "1234");
}

TEST_F(CommandFrame, APrinterOfANamedDriverGetsItsTable) {
  ASSERT_NE(add_printer_of_driver(u"Kestro Varnel", u"VARNEL strata 720N"), nullptr);
  ExcHandle *handle = open("Kestro Varnel");
  ASSERT_NE(handle, nullptr);
  // The named driver gets a 42-row table, while the plain printer keeps the 39-row one.
  EXPECT_EQ(ExcChooseCommandTable(handle->context).count, 42u);
  ExcHandle *plain = open();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ExcChooseCommandTable(plain->context).count, 39u);
}

}  // namespace
}  // namespace melv::test
