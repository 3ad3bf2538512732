// The stand-in spooler: the two-call protocol and packed records, access
// rights per handle, printer data, drivers, adding and deleting printers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {
namespace spooler_test {

using melv::test::add_test_printer;
using melv::test::kTestDriver;
using melv::test::TestPrinter;

// Writes only the [identity] section, so later spooler calls see the caller as an administrator or
// not; tests call it before OpenPrinterW, since the rights a handle gets are settled when it is
// opened.
void set_identity(bool administrator) {
  melv::test::write_platform_ini(administrator ? "[identity]\nadministrator = 1\n" : "[identity]\nadministrator = 0\n");
}

// The defaults carry only the desired access, with no datatype and no device mode. A failed open
// yields nullptr, and the caller then reads the reason from GetLastError.
HANDLE open_printer(const char16_t *name, DWORD access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(name, &h, &defaults) ? h : nullptr;
}

// Every pointer of a record lies inside the block it was packed into.
bool inside(const void *p, const std::vector<BYTE> &block) {
  // A null pointer counts as inside, so absent fields such as pServerName pass. The range is
  // half-open: for a 100-byte block, data()+99 is inside and data()+100 is not.
  const auto *b = static_cast<const BYTE *>(p);
  return p == nullptr || (b >= block.data() && b < block.data() + block.size());
}

// A null pointer maps to the marker "<null>", so an absent string never equals an expected text,
// including the empty string, and the failure message shows which one it was.
std::u16string text(LPCWSTR p) { return p == nullptr ? u"<null>" : std::u16string(p); }

// Every test starts with the printer added in SetUp and reaches it as "Kestro A"; its stored
// device mode and attributes are what the level 2 and level 8 checks compare against.
class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    // Per the comments below, 1016 is the count of driver-private bytes; the whole device mode is
    // 220 public plus 1016 private bytes.
    printer_.devmode = melv::test::test_devmode(1016, 7);
    // Set so the level 2 test can check that the same two attributes come back.
    printer_.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL;
    // An ASSERT in SetUp stops the test before its body runs if adding the printer fails.
    ASSERT_TRUE(add_test_printer(printer_));
  }
  TestPrinter printer_;
};

TEST_F(Spooler, GetPrinterFollowsTheTwoCallProtocolAndPacksLevel2) {
  HANDLE h = open_printer(u"Kestro A", PRINTER_READ);
  ASSERT_NE(h, nullptr);
  DWORD needed = 0;
  // Clearing the last error first proves that the query itself set ERROR_INSUFFICIENT_BUFFER, not
  // some earlier call.
  SetLastError(0);
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // 1236 is 220 + 1016, the whole device mode. The size must exceed the fixed record plus the
  // device mode, because the strings come on top.
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + 1236);
  // One byte short still fails and names the same size.
  constexpr size_t kGuard = 64;
  // The kGuard bytes past the stated size are filled with 0xCD. The loop after the successful call
  // checks that none of them changed, which proves nothing is written beyond cbBuf.
  std::vector<BYTE> block(needed + kGuard, 0xCD);
  DWORD again = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, block.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The too-small call reports the same size as the first query, so a caller can retry with either
  // answer.
  EXPECT_EQ(again, needed);
  ASSERT_TRUE(GetPrinterW(h, 2, block.data(), needed, &again));
  EXPECT_EQ(again, needed);
  for (size_t i = needed; i < block.size(); ++i) ASSERT_EQ(block[i], 0xCD) << "written past the size at " << i;
  // Shrinking to exactly the stated size makes inside() reject any pointer into the guard area.
  block.resize(needed);

  PRINTER_INFO_2W info;
  // The fixed record is copied out with memcpy rather than by casting the byte block to the struct
  // type.
  std::memcpy(&info, block.data(), sizeof info);
  EXPECT_EQ(text(info.pPrinterName), u"Kestro A");
  EXPECT_EQ(text(info.pDriverName), kTestDriver);
  EXPECT_EQ(text(info.pPortName), u"nul:");
  EXPECT_EQ(text(info.pPrintProcessor), u"winprint");
  EXPECT_EQ(text(info.pDatatype), u"RAW");
  // A local printer comes back with no server and no share name, as null pointers rather than
  // empty strings.
  EXPECT_EQ(info.pServerName, nullptr);
  EXPECT_EQ(info.pShareName, nullptr);
  EXPECT_EQ(info.Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(info.pDevMode, nullptr);
  // The check is on the absolute address, so the device mode must land on an 8-byte boundary
  // however the block itself is placed.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info.pDevMode) % 8, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(info.pDevMode), printer_.devmode.size()), printer_.devmode);
  for (const void *p : {static_cast<const void *>(info.pPrinterName), static_cast<const void *>(info.pDriverName),
                        static_cast<const void *>(info.pPortName), static_cast<const void *>(info.pDevMode),
                        static_cast<const void *>(info.pPrintProcessor), static_cast<const void *>(info.pDatatype)})
    EXPECT_TRUE(inside(p, block));
  // Checking the device mode's last byte as well as its start shows that all of its bytes are
  // packed inside the block.
  EXPECT_TRUE(inside(reinterpret_cast<const BYTE *>(info.pDevMode) + printer_.devmode.size() - 1, block));
  EXPECT_TRUE(ClosePrinter(h));
}

// A stored device mode shorter than the sizes it states (a damaged or
// foreign store) is handed out by no query: the printer reads as one
// without, unless the raw fault asks for the stored bytes.
TEST_F(Spooler, AStoredDevmodeShorterThanItsSizesIsLeftOut) {
  HANDLE h = open_printer(u"Kestro A", PRINTER_READ);
  ASSERT_NE(h, nullptr);
  const std::string whole = printer_.devmode;
  // The first 220 bytes are the public part, whose size fields still state 1016 private bytes that
  // are not there.
  std::string extra_past_end = whole.substr(0, 220);  // still claims 1016 private bytes
  // handed_out is true only when the stored bytes cover at least the stated public and private
  // sizes. Extra bytes at the end, as in "whole and more", are tolerated.
  const struct {
    const char *what;
    std::string stored;
    bool handed_out;
  } cases[] = {
      {"80 bytes claiming 220 + 1016", whole.substr(0, 80), false},
      {"one byte short", whole.substr(0, whole.size() - 1), false},
      {"cut inside its size fields", whole.substr(0, 69), false},
      {"the public part only", extra_past_end, false},
      {"whole", whole, true},
      {"whole and more", whole + "tail", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the stored device mode directly, so the handle opened above sees the new
    // bytes on its next query.
    ASSERT_TRUE(melv::test::put_raw_stored_devmode(u"Kestro A", c.stored));
    for (const bool raw : {false, true}) {
      // Both settings of the raw fault are tried for every case: 0 leaves it off and 1 turns it
      // on.
      PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, raw ? 1 : 0);
      const std::vector<BYTE> block = melv::test::printer_info(h, 2);
      ASSERT_GE(block.size(), sizeof(PRINTER_INFO_2W));
      PRINTER_INFO_2W info;
      std::memcpy(&info, block.data(), sizeof info);
      // Without the fault, only the whole or longer forms are handed out. With the fault, any
      // non-empty store is handed out, so "one byte short" (1235 bytes) appears only when raw is
      // 1.
      EXPECT_EQ(info.pDevMode != nullptr, c.handed_out || (raw && c.stored.size() > 0)) << raw;
      if (info.pDevMode) {
        // Under the raw fault, the copy covers the stored length. For "whole and more" that is
        // 1240 bytes, and the last of them must still lie in the block.
        EXPECT_TRUE(inside(reinterpret_cast<const BYTE *>(info.pDevMode) + c.stored.size() - 1, block));
      }
    }
    // The fault is cleared after each case so that later cases and tests run without it.
    PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, 0);
  }
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(Spooler, Level4AndBadArguments) {
  // Level 4 needs only PRINTER_ACCESS_USE. The name is matched regardless of case, and it comes
  // back in its stored spelling.
  HANDLE h = open_printer(u"KESTRO a", PRINTER_ACCESS_USE);  // names compare without case
  ASSERT_NE(h, nullptr);
  const std::vector<BYTE> block = melv::test::printer_info(h, 4);
  ASSERT_GE(block.size(), sizeof(PRINTER_INFO_4W));
  PRINTER_INFO_4W info;
  std::memcpy(&info, block.data(), sizeof info);
  EXPECT_EQ(text(info.pPrinterName), u"Kestro A");
  EXPECT_EQ(info.pServerName, nullptr);
  DWORD needed = 0;
  // Level 1 is not served and is refused before any size is worked out.
  EXPECT_FALSE(GetPrinterW(h, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // A null buffer with a nonzero size is a bad user buffer. Only null with size 0 is the size
  // query.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 100, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  // Without pcbNeeded, even the size query is refused.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(ClosePrinter(h));
  // After ClosePrinter the handle is dead: queries fail with ERROR_INVALID_HANDLE and a second
  // close fails too.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ClosePrinter(h));
  // An unknown name and an empty name both fail with the same error.
  EXPECT_EQ(open_printer(u"Kestro B", PRINTER_READ), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(open_printer(u"", PRINTER_READ), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(Spooler, EachUserHasAnOwnDeviceModeAtLevel9) {
  // The section sets only user_name, so the user is not an administrator here.
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  HANDLE h = open_printer(u"Kestro A", PRINTER_READ);  // no administering right needed
  ASSERT_NE(h, nullptr);
  // Reads level 9 and returns dmSize + dmDriverExtra bytes of the user's device mode, or an empty
  // string when the query fails or the pointer is null.
  const auto mine = [&]() {
    const std::vector<BYTE> block = melv::test::printer_info(h, 9);
    PRINTER_INFO_9W info{};
    if (block.size() >= sizeof info) std::memcpy(&info, block.data(), sizeof info);
    return info.pDevMode == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(info.pDevMode),
                                                                  info.pDevMode->dmSize + info.pDevMode->dmDriverExtra);
  };
  // A user with no device mode of their own gets null, even though the printer has a default one.
  EXPECT_EQ(mine(), "");  // none yet: NULL, not the printer's default
  std::string devmode = melv::test::test_devmode(16, 9);
  PRINTER_INFO_9W info{reinterpret_cast<LPDEVMODEW>(devmode.data())};
  // Level 9 is accepted only with Command 0; the call with Command 1 further down is refused.
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(mine(), devmode);
  // The same handle switches users without being reopened, so the per-user device mode is looked
  // up on each query, not when the handle is opened.
  melv::test::write_platform_ini("[identity]\nuser_name = bob\n");
  EXPECT_EQ(mine(), "");
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  EXPECT_EQ(mine(), devmode);

  std::string small = devmode;
  // A dmSize of 40 states a public part smaller than the record allows, and SetPrinterW refuses it
  // with ERROR_INVALID_PARAMETER.
  reinterpret_cast<LPDEVMODEW>(small.data())->dmSize = 40;
  PRINTER_INFO_9W bad{reinterpret_cast<LPDEVMODEW>(small.data())};
  EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&bad), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 1));
  EXPECT_FALSE(SetPrinterW(h, 9, nullptr, 0));
  EXPECT_EQ(mine(), devmode);  // the refused calls changed nothing
  PRINTER_INFO_9W none{nullptr};
  // A null pDevMode clears the user's own device mode, and level 9 then reads null again.
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&none), 0));
  EXPECT_EQ(mine(), "");
  ClosePrinter(h);
}

// Level 8 is the printer's own default device mode, the one level 2 and
// DocumentPropertiesW hand out; changing it needs an administering right.
TEST_F(Spooler, TheDefaultDeviceModeIsReplacedAtLevel8ByAnAdministerer) {
  // Reads pDevMode at its offset for level 2 or level 8. A block too small to hold the pointer,
  // such as one from a failed query, yields an empty string.
  const auto devmode_at = [](HANDLE h, DWORD level) {
    const std::vector<BYTE> block = melv::test::printer_info(h, level);
    const size_t at = level == 2 ? offsetof(PRINTER_INFO_2W, pDevMode) : offsetof(PRINTER_INFO_8W, pDevMode);
    LPDEVMODEW dm = nullptr;
    if (block.size() >= at + sizeof dm) std::memcpy(&dm, block.data() + at, sizeof dm);
    return dm == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(dm), dm->dmSize + dm->dmDriverExtra);
  };
  set_identity(true);
  HANDLE reader = open_printer(u"Kestro A", PRINTER_READ);
  // PRINTER_ALL_ACCESS opens only because set_identity(true) ran first.
  HANDLE admin = open_printer(u"Kestro A", PRINTER_ALL_ACCESS);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(devmode_at(reader, 8), printer_.devmode);
  std::string devmode = melv::test::test_devmode(1016, 3);
  PRINTER_INFO_8W info{reinterpret_cast<LPDEVMODEW>(devmode.data())};
  // The reader handle is refused even though the identity is an administrator, because the right
  // belongs to the handle, not to the user.
  EXPECT_FALSE(SetPrinterW(reader, 8, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::string small = devmode;
  reinterpret_cast<LPDEVMODEW>(small.data())->dmSize = 40;
  PRINTER_INFO_8W bad{reinterpret_cast<LPDEVMODEW>(small.data())};
  EXPECT_FALSE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&bad), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The default is checked after both refusals and through level 2, which shows that the two
  // levels share one default.
  EXPECT_EQ(devmode_at(reader, 2), printer_.devmode) << "refused calls change nothing";

  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&info), 0));
  // The reader handle was opened before the change and still sees the new default at both levels.
  for (const DWORD level : {2u, 8u}) EXPECT_EQ(devmode_at(reader, level), devmode) << level;
  // The buffer holds exactly the new device mode's length; DM_OUT_BUFFER copies the printer's
  // default into it.
  std::vector<BYTE> answered(devmode.size());
  EXPECT_EQ(DocumentPropertiesW(nullptr, reader, nullptr, reinterpret_cast<PDEVMODEW>(answered.data()), nullptr,
                                DM_OUT_BUFFER),
            1);
  EXPECT_EQ(std::string(answered.begin(), answered.end()), devmode);
  PRINTER_INFO_8W none{nullptr};
  // Clearing at level 8 leaves the printer with no default at all.
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&none), 0));
  EXPECT_EQ(devmode_at(reader, 8), "");
  ClosePrinter(reader);
  ClosePrinter(admin);
}

TEST_F(Spooler, InjectedFaultsFailTheQueryOrAnswerSizeZero) {
  HANDLE h = open_printer(u"Kestro A", PRINTER_READ);
  ASSERT_NE(h, nullptr);
  // Starting needed at 99 proves that the faulted call wrote 0 and did not just leave the value
  // alone.
  DWORD needed = 99;
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0, 1);
  // Under the SIZE0 faults, the size query succeeds and reports zero, so callers must handle
  // success with nothing to fetch.
  EXPECT_TRUE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(needed, 0u);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0, 0);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER_SIZE0, 1);
  needed = 99;
  EXPECT_TRUE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(needed, 0u);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER_SIZE0, 0);

  // The fault's value becomes the error code. The loop shows that it keeps failing until it is
  // cleared, not just once.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 1722);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), 1722u);
  }
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, 1722);
  // driver_info gives an empty vector on failure and leaves the fault's code as the last error.
  EXPECT_TRUE(melv::test::driver_info(h, 3).empty());
  EXPECT_EQ(GetLastError(), 1722u);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, 0);

  // The second call of the pair fails once; the protocol then runs again.
  PlatTestFailCall(PLAT_CALL_GET_PRINTER, 2, nullptr, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(melv::test::printer_info(h, 2).empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(melv::test::printer_info(h, 2).empty());
  ClosePrinter(h);
}

TEST_F(Spooler, DriverRecordsAtLevels2And3) {
  HANDLE h = open_printer(u"Kestro A", PRINTER_READ);
  ASSERT_NE(h, nullptr);
  const std::vector<BYTE> three = melv::test::driver_info(h, 3);
  ASSERT_GT(three.size(), sizeof(DRIVER_INFO_3W));
  DRIVER_INFO_3W info;
  std::memcpy(&info, three.data(), sizeof info);
  const std::u16string folder = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(info.cVersion, 3u);
  EXPECT_EQ(text(info.pName), kTestDriver);
  EXPECT_EQ(text(info.pEnvironment), u"Windows x64");
  EXPECT_EQ(text(info.pDriverPath), folder + u"melvgr.dll");
  EXPECT_EQ(text(info.pDataFile), folder + u"melv.mdd");
  EXPECT_EQ(text(info.pConfigFile), folder + u"melvui.dll");
  EXPECT_EQ(text(info.pHelpFile), folder + u"melvui.hlp");
  ASSERT_NE(info.pDependentFiles, nullptr);
  // pDependentFiles is a multi-string. The folder, "melvexc.dll" (11 characters) and two
  // terminating nulls make folder.size() + 13 characters.
  EXPECT_EQ(std::u16string(info.pDependentFiles, folder.size() + 13), folder + u"melvexc.dll" + u'\0' + u'\0');
  EXPECT_EQ(info.pMonitorName, nullptr);
  for (const void *p : {static_cast<const void *>(info.pName), static_cast<const void *>(info.pDriverPath),
                        static_cast<const void *>(info.pDependentFiles)})
    EXPECT_TRUE(inside(p, three));

  const std::vector<BYTE> two = melv::test::driver_info(h, 2);
  ASSERT_GT(two.size(), sizeof(DRIVER_INFO_2W));
  // Level 2 is the smaller record, yet it still carries the same data file path.
  EXPECT_LT(two.size(), three.size());
  DRIVER_INFO_2W info2;
  std::memcpy(&info2, two.data(), sizeof info2);
  EXPECT_EQ(text(info2.pDataFile), folder + u"melv.mdd");

  DWORD needed = 0;
  // Asking for an environment other than the driver's fails as an unknown driver; level 1 is
  // refused with ERROR_INVALID_LEVEL.
  EXPECT_FALSE(GetPrinterDriverW(h, u"Windows NT x86", 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(h, u"windows X64", 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(h);
}

// One row of the access table: who opens, with what request, and what the handle may do.
struct AccessCase {
  bool administrator;
  bool defaults;  // false: no PRINTER_DEFAULTS at all
  DWORD desired;
  // Whether OpenPrinterW succeeds at all.
  bool opens;
  bool writes;  // SetPrinterDataW and DeletePrinterDataW allowed
};

TEST_F(Spooler, AccessRightsArePerHandle) {
  // A non-administrator asking for any administering right is refused at open, not given a lesser
  // handle. An administrator who asks only to read or use gets no write right, because rights
  // follow the request.
  const AccessCase cases[] = {
      {false, true, PRINTER_ALL_ACCESS, false, false},
      {false, true, SERVER_ALL_ACCESS, false, false},
      {false, true, PRINTER_ACCESS_ADMINISTER, false, false},
      {false, true, GENERIC_ALL, false, false},
      {false, true, PRINTER_READ, true, false},
      {false, true, PRINTER_ACCESS_USE, true, false},
      {false, true, GENERIC_READ, true, false},
      {false, true, 0, true, false},
      {false, false, 0, true, false},
      {true, true, PRINTER_ALL_ACCESS, true, true},
      {true, true, SERVER_ALL_ACCESS, true, true},
      {true, false, 0, true, true},  // no defaults: administer exactly for administrators
      {true, true, PRINTER_READ, true, false},
      {true, true, PRINTER_ACCESS_USE, true, false},
  };
  for (const AccessCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << "admin " << c.administrator << " desired 0x" << std::hex << c.desired
                                      << " defaults " << c.defaults);
    set_identity(c.administrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.desired};
    HANDLE h = nullptr;
    // When c.defaults is false, OpenPrinterW gets no PRINTER_DEFAULTSW at all.
    const BOOL opened = OpenPrinterW(u"Kestro A", &h, c.defaults ? &defaults : nullptr);
    ASSERT_EQ(opened != FALSE, c.opens);
    if (!c.opens) {
      // A refused open reports ERROR_ACCESS_DENIED and leaves the handle null.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_EQ(h, nullptr);
      continue;
    }
    const DWORD value = 5;
    // Writing printer data needs the administering right, and deleting it does too.
    const DWORD set = SetPrinterDataW(h, u"Probe", REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
    EXPECT_EQ(set, c.writes ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataW(h, u"Probe"),
              c.writes ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Every handle reads.
    DWORD needed = 0;
    // "Probe" is absent either way, because it was deleted or never written, so every handle gets
    // ERROR_FILE_NOT_FOUND instead of an access error.
    EXPECT_EQ(GetPrinterDataW(h, u"Probe", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(melv::test::printer_info(h, 2).empty());
    ClosePrinter(h);
  }
}

TEST_F(Spooler, PrinterDataRoundTripsAndReportsSizes) {
  set_identity(true);
  HANDLE h = open_printer(u"Kestro A", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  // The length 7 is needed because the bytes hold a NUL. They also hold 0xff, a quote, a backslash
  // and a newline, which a text store has to keep intact.
  const std::string binary("\x00\x01\xff\x7f\n\"\\", 7);
  const std::u16string sz = u"C:\\x \"y\"\nz\u00e9";
  const DWORD dword = 0xA1B2C3D4;
  struct Case {
    const char16_t *name;
    DWORD type;
    std::string bytes;
  };
  const Case cases[] = {
      {u"Blob", REG_BINARY, binary},
      {u"Text", REG_SZ, std::string(reinterpret_cast<const char *>(sz.c_str()), (sz.size() + 1) * 2)},
      {u"Logging", REG_DWORD, std::string(reinterpret_cast<const char *>(&dword), 4)},
      {u"Empty", REG_BINARY, std::string()},
  };
  for (const Case &c : cases)
    ASSERT_EQ(SetPrinterDataW(h, c.name, c.type, reinterpret_cast<const BYTE *>(c.bytes.data()),
                              static_cast<DWORD>(c.bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  ClosePrinter(h);
  // Per its comment, the reset leaves nothing cached, so the reads below must come from what was
  // stored.
  PlatTestReset();  // nothing cached: everything below comes from the store file
  set_identity(false);
  // The values are read back by a non-administrator with only PRINTER_ACCESS_USE, which shows that
  // reading needs no write right.
  h = open_printer(u"Kestro A", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.name));
    DWORD type = 0, needed = 0;
    const auto size = static_cast<DWORD>(c.bytes.size());
    // A buffer one byte short gets ERROR_MORE_DATA and the full size. For "Logging", a 3-byte
    // buffer reports needed = 4.
    if (size > 0) {
      std::vector<BYTE> small(size - 1);
      EXPECT_EQ(GetPrinterDataW(h, c.name, &type, small.data(), size - 1, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
      EXPECT_EQ(needed, size);
    }
    // The byte just past the value is set to 0xEE and must stay untouched, so the read writes no
    // more than its size.
    std::vector<BYTE> exact(size + 1, 0xEE);
    EXPECT_EQ(GetPrinterDataW(h, c.name, &type, exact.data(), size, &needed), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(needed, size);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(exact.data()), size), c.bytes);
    EXPECT_EQ(exact[size], 0xEE);
    // The keyed form reads the same value; names compare without case.
    std::vector<BYTE> keyed(size + 1);
    // Values set with SetPrinterDataW are found under the key "PrinterDriverData" spelled in any
    // case.
    EXPECT_EQ(GetPrinterDataExW(h, u"printerdriverDATA", melv::test::wide(melv::test::narrow(c.name)).c_str(), &type,
                                keyed.data(), size, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(keyed.data()), size), c.bytes);
  }
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"Missing", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing key reads as ERROR_FILE_NOT_FOUND, an empty key is a bad parameter, and so is a null
  // buffer with a nonzero size.
  EXPECT_EQ(GetPrinterDataExW(h, u"NoKey", u"Blob", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataExW(h, u"", u"Blob", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrinterDataW(h, u"Blob", nullptr, nullptr, 4, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The fault's value comes back as the call's result.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DATA, ERROR_BADDB);
  EXPECT_EQ(GetPrinterDataW(h, u"Blob", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_BADDB));
  ClosePrinter(h);
}

TEST_F(Spooler, KeysValuesAndThePublishedNames) {
  set_identity(true);
  TestPrinter connection;
  connection.name = u"Remote B";
  connection.server = u"\\\\print-srv";
  ASSERT_TRUE(add_test_printer(connection));
  // The connection opens by \\server\name, with both parts matched regardless of case.
  HANDLE h = open_printer(u"\\\\PRINT-SRV\\remote b", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  // The zeroed 64-character buffer is passed as 128 bytes. Any failure reads as "<error>".
  const auto read_text = [&](const char16_t *key, const char16_t *name) {
    WCHAR buffer[64] = {};
    DWORD needed = 0;
    const DWORD result = GetPrinterDataExW(h, key, name, nullptr, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed);
    return result == ERROR_SUCCESS ? std::u16string(buffer) : u"<error>";
  };
  // The DsSpooler key gives the short printer name and the server name without its leading
  // backslashes.
  EXPECT_EQ(read_text(u"DsSpooler", u"printerName"), u"Remote B");
  EXPECT_EQ(read_text(u"DsSpooler", u"shortServerName"), u"print-srv");
  const std::vector<BYTE> info = melv::test::printer_info(h, 2);
  ASSERT_FALSE(info.empty());
  PRINTER_INFO_2W p2;
  std::memcpy(&p2, info.data(), sizeof p2);
  EXPECT_EQ(text(p2.pServerName), u"\\\\print-srv");
  // A connection's level 2 name is \\server\name, spelled as it was added.
  EXPECT_EQ(text(p2.pPrinterName), u"\\\\print-srv\\Remote B");
  EXPECT_EQ(p2.pDevMode, nullptr);  // added without a device mode

  const DWORD one = 1, two = 2;
  // The values are written as "b", "a", then "B"; the third write replaces the first.
  ASSERT_EQ(SetPrinterDataExW(h, u"Deep\\Er", u"b", REG_DWORD, reinterpret_cast<const BYTE *>(&two), 4), 0u);
  ASSERT_EQ(SetPrinterDataExW(h, u"Deep\\Er", u"a", REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), 0u);
  ASSERT_EQ(SetPrinterDataExW(h, u"Deep\\Er", u"B", REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), 0u);
  DWORD needed = 0, count = 0;
  EXPECT_EQ(EnumPrinterDataExW(h, u"Deep\\Er", nullptr, 0, &needed, &count), static_cast<DWORD>(ERROR_MORE_DATA));
  std::vector<BYTE> values(needed);
  ASSERT_EQ(EnumPrinterDataExW(h, u"Deep\\Er", values.data(), needed, &needed, &count), 0u);
  // Two values remain. The first keeps the name "b" but holds the value 1 from the "B" write.
  ASSERT_EQ(count, 2u);  // "B" replaced "b" and kept its place and spelling
  PRINTER_ENUM_VALUESW first, second;
  std::memcpy(&first, values.data(), sizeof first);
  std::memcpy(&second, values.data() + sizeof first, sizeof second);
  EXPECT_EQ(text(first.pValueName), u"b");
  // 4 bytes is "b" plus its terminator in UTF-16.
  EXPECT_EQ(first.cbValueName, 4u);
  EXPECT_EQ(first.dwType, static_cast<DWORD>(REG_DWORD));
  ASSERT_EQ(first.cbData, 4u);
  EXPECT_EQ(std::memcmp(first.pData, &one, 4), 0);
  EXPECT_EQ(text(second.pValueName), u"a");
  EXPECT_TRUE(inside(second.pData, values));

  WCHAR keys[64];
  // An empty key name lists the top-level keys as a multi-string: "Deep" and then "DsSpooler", but
  // not "Er". That is 16 characters, or 32 bytes.
  EXPECT_EQ(EnumPrinterKeyW(h, u"", keys, sizeof keys, &needed), 0u);
  EXPECT_EQ(std::u16string(keys, needed / 2), std::u16string(u"Deep\0DsSpooler\0\0", 16));
  // Under "Deep" the answer is "Er" plus two nulls, which is 8 bytes, so a 4-byte buffer gets
  // ERROR_MORE_DATA.
  EXPECT_EQ(EnumPrinterKeyW(h, u"Deep", keys, 4, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 8u);
  // "A" deletes the value "a" regardless of case. A second delete, or a delete under a key that
  // does not exist, reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(DeletePrinterDataExW(h, u"Deep\\Er", u"A"), 0u);
  EXPECT_EQ(DeletePrinterDataExW(h, u"Deep\\Er", u"A"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataExW(h, u"Nowhere", u"A"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

TEST_F(Spooler, EnumPrintersListsLocalsAndConnectionsApart) {
  TestPrinter connection;
  connection.name = u"Remote B";
  connection.server = u"\\\\srv";
  ASSERT_TRUE(add_test_printer(connection));
  TestPrinter second;
  second.name = u"another";
  ASSERT_TRUE(add_test_printer(second));
  struct Case {
    DWORD flags;
    std::vector<std::u16string> names;
  };
  // "another" is listed before "Kestro A" even though it was added later and starts with a
  // lowercase letter, so the order is neither the order of adding nor the order of code units.
  // With both flags set, connections come after the local printers.
  const Case cases[] = {
      {PRINTER_ENUM_LOCAL, {u"another", u"Kestro A"}},
      {PRINTER_ENUM_CONNECTIONS, {u"\\\\srv\\Remote B"}},
      {PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, {u"another", u"Kestro A", u"\\\\srv\\Remote B"}},
  };
  for (const Case &c : cases) {
    for (DWORD level : {2u, 4u}) {
      // Starting count at 9 proves that the failing size query resets it to 0.
      DWORD needed = 0, count = 9;
      EXPECT_FALSE(EnumPrintersW(c.flags, nullptr, level, nullptr, 0, &needed, &count));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      EXPECT_EQ(count, 0u);
      std::vector<BYTE> block(needed);
      ASSERT_TRUE(EnumPrintersW(c.flags, nullptr, level, block.data(), needed, &needed, &count));
      ASSERT_EQ(count, c.names.size());
      for (DWORD i = 0; i < count; ++i) {
        LPWSTR name = nullptr;
        // The records form an array of fixed-size structs at the start of the block, and each name
        // pointer is read at its offset within record i.
        const size_t at = level == 2 ? i * sizeof(PRINTER_INFO_2W) + offsetof(PRINTER_INFO_2W, pPrinterName)
                                     : i * sizeof(PRINTER_INFO_4W) + offsetof(PRINTER_INFO_4W, pPrinterName);
        std::memcpy(&name, block.data() + at, sizeof name);
        EXPECT_EQ(text(name), c.names[i]) << level;
      }
    }
  }
}

TEST_F(Spooler, ADeletedPrinterFailsItsOtherHandles) {
  set_identity(true);
  HANDLE reader = open_printer(u"Kestro A", PRINTER_READ);
  HANDLE user = open_printer(u"Kestro A", PRINTER_ACCESS_USE);
  ASSERT_NE(reader, nullptr);
  // Even under an administrator identity, a handle opened for use only cannot delete the printer.
  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE admin = open_printer(u"Kestro A", PRINTER_ALL_ACCESS);
  ASSERT_TRUE(DeletePrinter(admin));
  // The handles opened before the delete stay tied to the deleted printer, not to its name, so the
  // new "Kestro A" does not revive them.
  ASSERT_TRUE(add_test_printer(printer_));  // a new printer of the same name
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(reader, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_EQ(GetPrinterDataW(reader, u"x", nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  const DWORD v = 1;
  EXPECT_EQ(SetPrinterDataW(admin, u"x", REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4),
            static_cast<DWORD>(ERROR_PRINTER_DELETED));
  // The handle that did the delete fails too.
  EXPECT_FALSE(DeletePrinter(admin));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  // Closing still succeeds on handles of a deleted printer, and once all three are closed no
  // handles remain.
  for (HANDLE h : {reader, user, admin}) EXPECT_TRUE(ClosePrinter(h));
  EXPECT_EQ(PlatHandleCount(), 0);
}

TEST_F(Spooler, AddPrinterRefusesBadRecords) {
  set_identity(true);
  // One character longer than MAX_PRINTER_NAME.
  const std::u16string long_name(MAX_PRINTER_NAME + 1, u'n');
  std::string short_devmode = melv::test::test_devmode(0, 0);
  // Writes 60 into the first byte of dmSize, which makes AddPrinterW refuse the record with
  // ERROR_INVALID_PARAMETER.
  short_devmode[offsetof(DEVMODEW, dmSize)] = 60;
  struct Case {
    const char16_t *name;
    const char16_t *server;
    const char16_t *driver;
    const char16_t *port;
    const char *devmode;
    DWORD error;
  };
  // Existing names are matched regardless of case. Commas and backslashes are refused in a plain
  // name, as are an empty name and an overlong one. A \\server\name must name the same server as
  // pServerName and must not have an empty printer part. A CSR form needs two leading backslashes
  // and a valid name after the bar.
  const Case cases[] = {
      {u"Kestro A", nullptr, kTestDriver, u"nul:", nullptr, ERROR_PRINTER_ALREADY_EXISTS},
      {u"KESTRO a", nullptr, kTestDriver, u"nul:", nullptr, ERROR_PRINTER_ALREADY_EXISTS},
      {u"a,b", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"a\\b", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {long_name.c_str(), nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\other\\x", u"\\\\srv", kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\srv\\", u"\\\\srv", kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      // The client-side-rendering form holds a plain or a connection's name.
      {u"\\\\CSR|", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\CSR|a,b", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\CSR|a\\b", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\\\CSR|\\\\srv\\", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"\\CSR|x", nullptr, kTestDriver, u"nul:", nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"New", nullptr, u"No Such Driver", u"nul:", nullptr, ERROR_UNKNOWN_PRINTER_DRIVER},
      {u"New", nullptr, kTestDriver, u"", nullptr, ERROR_UNKNOWN_PORT},
      {u"New", nullptr, kTestDriver, u"nul:", short_devmode.data(), ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(c.name);
    info.pServerName = const_cast<LPWSTR>(c.server);
    info.pDriverName = const_cast<LPWSTR>(c.driver);
    info.pPortName = const_cast<LPWSTR>(c.port);
    info.pDevMode = reinterpret_cast<LPDEVMODEW>(const_cast<char *>(c.devmode));
    // Every refused record yields a null handle and the error listed for its case.
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr) << melv::test::narrow(c.name);
    EXPECT_EQ(GetLastError(), c.error) << melv::test::narrow(c.name);
  }
  set_identity(false);
  PRINTER_INFO_2W fine{};
  fine.pPrinterName = const_cast<LPWSTR>(u"New");
  fine.pDriverName = const_cast<LPWSTR>(kTestDriver);
  fine.pPortName = const_cast<LPWSTR>(u"nul:");
  // A valid record from a non-administrator is refused with ERROR_ACCESS_DENIED. With level 1 the
  // same caller gets ERROR_INVALID_LEVEL instead, so the level is checked before the identity.
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&fine)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&fine)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(Spooler, AddPrinterDriverChecksItsRecord) {
  set_identity(true);
  const std::u16string folder = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
  const std::u16string driver = folder + u"melvgr.dll", data = folder + u"melv.mdd", config = folder + u"melvui.dll";
  const std::u16string missing = folder + u"missing.dll";
  struct Case {
    DWORD version;
    const char16_t *environment;
    const char16_t *driver_path;
    DWORD error;
  };
  // The x86 environment and version 2 are refused. With a null environment, the errors come from
  // the version or the path, so a null environment does not fail by itself. The lowercase "windows
  // x64" is accepted.
  const Case cases[] = {
      {3, u"Windows NT x86", driver.c_str(), ERROR_INVALID_ENVIRONMENT},
      {2, nullptr, driver.c_str(), ERROR_INVALID_PARAMETER},
      {3, nullptr, missing.c_str(), ERROR_FILE_NOT_FOUND},
      {3, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {3, u"windows x64", driver.c_str(), ERROR_SUCCESS},
  };
  for (const Case &c : cases) {
    DRIVER_INFO_3W info{};
    info.cVersion = c.version;
    info.pName = const_cast<LPWSTR>(u"Second Driver");
    info.pEnvironment = const_cast<LPWSTR>(c.environment);
    info.pDriverPath = const_cast<LPWSTR>(c.driver_path);
    info.pDataFile = const_cast<LPWSTR>(data.c_str());
    info.pConfigFile = const_cast<LPWSTR>(config.c_str());
    // Clearing the last error lets the success case check that it stays ERROR_SUCCESS.
    SetLastError(0);
    EXPECT_EQ(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE, c.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), c.error);
  }
  set_identity(false);
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = const_cast<LPWSTR>(u"Third");
  info.pDriverPath = const_cast<LPWSTR>(driver.c_str());
  info.pDataFile = const_cast<LPWSTR>(data.c_str());
  info.pConfigFile = const_cast<LPWSTR>(config.c_str());
  // A non-administrator cannot add a driver even with a valid record.
  EXPECT_FALSE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  WCHAR folder_text[MAX_PATH];
  DWORD needed = 0;
  // A 10-byte buffer is too small. The size reported in needed is then enough for the retry, and
  // the folder comes back without the version part or a trailing backslash.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder_text), 10, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder_text), needed, &needed));
  EXPECT_EQ(std::u16string(folder_text), u"C:\\Windows\\system32\\spool\\drivers\\x64");
}

// One printer's record that was cut, changed outside the spooler or is no
// record at all is set aside (never deleted) and reported by the printer's
// name; the other printers stay listed and keep their data, and the damaged
// one answers "damaged", never "no such printer", until it is added again.
TEST_F(Spooler, ADamagedPrinterRecordIsSetAsideAndTheOthersStayUsable) {
  set_identity(true);
  // "Kestro B" and "Kestro C" are copies of the fixture's printer under new names.
  for (const char16_t *name : {u"Kestro B", u"Kestro C"}) {
    TestPrinter other = printer_;
    other.name = name;
    ASSERT_TRUE(add_test_printer(other));
  }
  const DWORD kept = 7;
  HANDLE c = open_printer(u"Kestro C", PRINTER_ALL_ACCESS);
  ASSERT_NE(c, nullptr);
  // The value stored on "Kestro C" must survive every damage done to the "Kestro B" record.
  ASSERT_EQ(SetPrinterDataW(c, u"kept", REG_DWORD, reinterpret_cast<const BYTE *>(&kept), 4), 0u);
  const std::filesystem::path folder = melv::test::root() / "spooler/printers";
  // "Kestro B" is stored in a file named KESTRO%0020B.printer under the printers folder.
  const std::filesystem::path file = folder / "KESTRO%0020B.printer";
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string whole = melv::test::read_file(file);
  // Locates the quoted port value "nul:", so the first case can change one byte inside its quotes.
  const size_t value = whole.find("\"nul:\"");
  ASSERT_NE(value, std::string::npos);
  const struct {
    const char *name;
    std::string bytes;
    bool named;  // its lines still name the printer
  } cases[] = {
      {"a byte changed in a value", std::string(whole).replace(value + 1, 1, "N"), true},
      {"cut at a line", whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1), true},
      {"a line that is none", whole + "value \"dangling\n", true},
      {"empty", "", false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    // A "Kestro B" handle is opened before each damage, to check how handles that already exist
    // behave.
    HANDLE b = open_printer(u"Kestro B", PRINTER_ALL_ACCESS);
    ASSERT_NE(b, nullptr);
    melv::test::write_file(std::filesystem::relative(file, melv::test::root()), k.bytes);
    ::testing::internal::CaptureStderr();
    DWORD needed = 0, count = 0;
    std::vector<BYTE> block(8192);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, block.data(), 8192, &needed, &count));
    const std::string report = ::testing::internal::GetCapturedStderr();
    // Only "Kestro A" and "Kestro C" are listed; the damaged printer is left out.
    ASSERT_EQ(count, 2u);
    PRINTER_INFO_4W listed[2];
    std::memcpy(listed, block.data(), sizeof listed);
    EXPECT_EQ(text(listed[0].pPrinterName), u"Kestro A");
    EXPECT_EQ(text(listed[1].pPrinterName), u"Kestro C");
    // When the damaged bytes still name the printer, the report uses its name. For the empty file
    // it names the file's path instead.
    const std::string named = k.named ? "printer \"Kestro B\"" : "the printer in " + file.string();
    EXPECT_NE(report.find(named + " is damaged"), std::string::npos) << report;
    EXPECT_NE(report.find("set aside as " + (folder / "KESTRO%0020B.printer.damaged").string()), std::string::npos)
        << report;
    // Kept whole beside the others, never deleted.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(melv::test::read_file(folder / "KESTRO%0020B.printer.damaged"), k.bytes);
    // The damaged printer says so, by handle and by name.
    EXPECT_FALSE(GetPrinterW(b, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
    EXPECT_EQ(SetPrinterDataW(b, u"x", REG_DWORD, reinterpret_cast<const BYTE *>(&kept), 4),
              static_cast<DWORD>(ERROR_BADDB));
    ClosePrinter(b);
    // By name, the damaged printer answers ERROR_BADDB, while a name that never existed gets
    // ERROR_INVALID_PRINTER_NAME.
    EXPECT_EQ(open_printer(u"Kestro B", PRINTER_READ), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
    EXPECT_EQ(open_printer(u"Kestro D", PRINTER_READ), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // The others keep their data.
    DWORD type = 0, read = 0, size = 0;
    ASSERT_EQ(GetPrinterDataW(c, u"kept", &type, reinterpret_cast<LPBYTE>(&read), 4, &size), 0u);
    EXPECT_EQ(read, kept);
    // The name can be added again; the damaged record stays aside.
    TestPrinter again = printer_;
    again.name = u"Kestro B";
    // Adding "Kestro B" again writes a new record, so the next case can damage it anew.
    ASSERT_TRUE(add_test_printer(again));
    // Moves the set-aside file to a name for each case. This lets the next case's checks see only
    // its own ".damaged" file, and each case keeps its own copy.
    std::filesystem::rename(folder / "KESTRO%0020B.printer.damaged", folder / (std::string(k.name) + ".kept"));
  }
  ClosePrinter(c);
}

// A driver's record that is damaged or no record at all is set aside as a
// printer's is, and named once; the printers of the driver answer
// "damaged" until the driver is installed again, which writes a new one.
TEST_F(Spooler, ADamagedDriverRecordIsSetAsideUntilTheDriverIsInstalledAgain) {
  // The record of the test driver, the driver the fixture's printer uses.
  const std::filesystem::path file = melv::test::root() / "spooler/drivers/KESTRO%0020TEST%0020DRIVER.driver";
  const std::string whole = melv::test::read_file(file);
  ASSERT_FALSE(whole.empty());
  const struct {
    const char *name;
    std::function<bool()> damage;
  } cases[] = {
      {"empty",
       [&] {
         melv::test::write_file(std::filesystem::relative(file, melv::test::root()), "");
         return true;
       }},
      {"cut",
       [&] {
         melv::test::write_file(std::filesystem::relative(file, melv::test::root()), whole.substr(0, 40));
         return true;
       }},
      {"a folder", [&] { return std::filesystem::remove(file) && std::filesystem::create_directory(file); }},
      {"a FIFO", [&] { return std::filesystem::remove(file) && ::mkfifo(file.c_str(), 0600) == 0; }},
      {"larger than a store is read",
       [&] {
         // 65 << 20 is 68,157,440 bytes, with the original contents followed by zeros. Per the
         // case's name, that is larger than a store is read.
         std::filesystem::resize_file(file, std::uintmax_t{65} << 20);
         return true;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.damage());
    // The printer still opens; the damaged driver record shows up only when the driver is queried.
    HANDLE h = open_printer(u"Kestro A", PRINTER_READ);
    ASSERT_NE(h, nullptr);
    DWORD needed = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
    EXPECT_NE(report.find("the spooler's record of "), std::string::npos) << report;
    EXPECT_NE(report.find("set aside as " + file.string() + ".damaged"), std::string::npos) << report;
    // A second query still fails with ERROR_BADDB, because setting the record aside does not
    // repair the driver.
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed)) << "set aside, still damaged";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
    // Installing the driver again writes a new record, and the next driver query succeeds.
    ASSERT_TRUE(melv::test::install_test_driver());
    EXPECT_FALSE(melv::test::driver_info(h, 2).empty()) << "a new record";
    ClosePrinter(h);
    // The set-aside entry is renamed with the case's index, from &c - cases, so the next case's
    // ".damaged" name is free. For "a folder" the entry renamed is a directory.
    std::filesystem::rename(file.string() + ".damaged", file.string() + "." + std::to_string(&c - cases));
  }
}

}  // namespace spooler_test
}  // namespace
