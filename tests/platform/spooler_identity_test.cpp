// A printer's directory-service state (SetPrinterW and GetPrinterW level 7)
// and the identity of a spooler event: RevertToPrinterSelf makes the thread
// the spooler's administrator until ImpersonatePrinterClient gives it back.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

// Views the start of a GetPrinterW level 7 block as its struct, so the block must hold at least
// one PRINTER_INFO_7W; the loop checks the block's size before it reads through this view.
const PRINTER_INFO_7W &info7(const std::vector<BYTE> &block) {
  return *reinterpret_cast<const PRINTER_INFO_7W *>(block.data());
}

// Opens the test printer with the asked access and no data type or device mode. Returns null on
// failure, leaving OpenPrinterW's last error for the caller to check.
HANDLE open_printer(DWORD access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(u"Kestro A", &h, &defaults) ? h : nullptr;
}

// Sends one directory action through SetPrinterW level 7. The object GUID is left null and only
// dwAction is set; the command argument is 0.
BOOL act(HANDLE printer, DWORD action) {
  PRINTER_INFO_7W info{nullptr, action};
  return SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info), 0);
}

// Reads the calling thread's identity fresh on each call, so it follows impersonation and
// reverting. Gives "<error>" when GetUserNameW fails, which matches no expected name.
std::u16string user_name() {
  WCHAR name[300];
  DWORD size = 300;
  return GetUserNameW(name, &size) ? std::u16string(name) : u"<error>";
}

// Every test starts from the default TestPrinter, "Kestro A", which is the name open_printer
// opens.
class SpoolerIdentity : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(melv::test::add_test_printer({})); }
};

TEST_F(SpoolerIdentity, DirectoryActionsAreRecordedForAnAdministeringHandle) {
  HANDLE user = open_printer(PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  // A handle opened only for use may not change the directory state, even to update it.
  EXPECT_FALSE(act(user, DSPRINT_UPDATE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Administrator mode is on only around the open. The handle keeps the rights it was opened with,
  // so the SetPrinterW calls below still succeed after the mode is off.
  PlatSpoolerActAsAdministrator(TRUE);
  HANDLE admin = open_printer(PRINTER_ALL_ACCESS);
  PlatSpoolerActAsAdministrator(FALSE);
  ASSERT_NE(admin, nullptr);
  struct Step {
    DWORD action;
    DWORD reported;  // GetPrinterW level 7's dwAction afterwards
    bool attribute;  // PRINTER_ATTRIBUTE_PUBLISHED afterwards
  };
  // The steps run in order, each from the state the previous one left. An update on an unpublished
  // printer reports unpublish, while the same update after a publish keeps publish.
  const Step steps[] = {
      {DSPRINT_UPDATE, DSPRINT_UNPUBLISH, false},
      {DSPRINT_PUBLISH, DSPRINT_PUBLISH, true},
      {DSPRINT_UPDATE, DSPRINT_PUBLISH, true},
      {DSPRINT_UNPUBLISH, DSPRINT_UNPUBLISH, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.action);
    ASSERT_TRUE(act(admin, step.action));
    // Reads back through the use-only handle, so the state belongs to the printer and not to the
    // handle that set it.
    const std::vector<BYTE> seven = melv::test::printer_info(user, 7);
    // An unpublished printer's block is the struct alone. A published one adds 2 * 39 bytes for
    // the object GUID text, which is 39 two-byte characters.
    ASSERT_EQ(seven.size(), step.reported == DSPRINT_PUBLISH ? 16u + 2 * 39 : 16u);
    EXPECT_EQ(info7(seven).dwAction, step.reported);
    EXPECT_EQ(info7(seven).pszObjectGUID != nullptr, step.reported == DSPRINT_PUBLISH);
    const std::vector<BYTE> two = melv::test::printer_info(user, 2);
    EXPECT_EQ((reinterpret_cast<const PRINTER_INFO_2W *>(two.data())->Attributes & PRINTER_ATTRIBUTE_PUBLISHED) != 0,
              step.attribute);
  }
  // Zero, pending, and publish combined with update are each refused as an invalid parameter.
  for (DWORD bad : {DWORD{0}, DSPRINT_PENDING, DSPRINT_PUBLISH | DSPRINT_UPDATE}) {
    EXPECT_FALSE(act(admin, bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  // A level 7 struct sent as level 2 is refused for its level, before its content matters.
  EXPECT_FALSE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(admin);
  ClosePrinter(user);
}

TEST_F(SpoolerIdentity, OutsideASpoolerEventNeitherCallChangesAnything) {
  // Outside a spooler event there is nothing to revert, so the call gives null and
  // ERROR_INVALID_FUNCTION.
  EXPECT_EQ(RevertToPrinterSelf(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  HANDLE token = nullptr;
  // Makes a real token of the caller by impersonating self and opening the thread token.
  // RevertToSelf then drops the impersonation, so the thread is itself again before the refused
  // call.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &token));
  RevertToSelf();
  EXPECT_FALSE(ImpersonatePrinterClient(token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(CloseHandle(token)) << "the token stays the caller's";
  EXPECT_EQ(user_name(), u"user");
}

TEST_F(SpoolerIdentity, RevertingInAnEventGivesTheSpoolersRightsUntilTheClientIsBack) {
  // Makes the thread act inside a spooler event whose client is a standard user, until the
  // matching FALSE at the end.
  PlatTestSpoolerEvent(TRUE);
  EXPECT_EQ(open_printer(PRINTER_ALL_ACCESS), nullptr) << "the client is a standard user";
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  // After the first revert, no client token is left to hand out.
  EXPECT_EQ(RevertToPrinterSelf(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));

  // The spooler's own identity: administering rights, HKLM writes, its name.
  HANDLE admin = open_printer(PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  EXPECT_TRUE(act(admin, DSPRINT_UPDATE));
  ClosePrinter(admin);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVE\\MelvDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(user_name(), u"SYSTEM");
  // Only this thread reverted.
  std::thread([] { EXPECT_EQ(user_name(), u"user"); }).join();

  // A handle that is no token is refused and the thread stays reverted.
  EXPECT_FALSE(ImpersonatePrinterClient(reinterpret_cast<HANDLE>(0x40)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(user_name(), u"SYSTEM");

  // Gives the client back. This consumes the token, so closing it afterwards fails.
  ASSERT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_FALSE(CloseHandle(token)) << "the token was closed";
  EXPECT_EQ(user_name(), u"user");
  EXPECT_EQ(open_printer(PRINTER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  PlatTestSpoolerEvent(FALSE);
}

}  // namespace
