// The spooler's calls of the built melvui outside the sheets: the job
// check, the upgrade of a printer's driver files and the printer events,
// with the job-control library's record of calls and the identity each
// step runs under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/profile.h"
#include "plat/security.h"
#include "plat/testing.h"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

using melv::test::Bytes;
using melv::test::narrow;

// Goes through a plain function pointer type so the FARPROC from GetProcAddress can be cast to any
// exported function's type; a missing export comes back as null.
template <typename Function>
Function Export(HMODULE module, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

class SpoolerCalls : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    query_ = Export<PFN_DevQueryPrintEx>(module_, "DevQueryPrintEx");
    upgrade_ = Export<PFN_DrvUpgradePrinter>(module_, "DrvUpgradePrinter");
    event_ = Export<PFN_DrvPrinterEvent>(module_, "DrvPrinterEvent");
    // One assertion covers all three pointers, so no test can go on to call through a null export.
    ASSERT_TRUE(query_ && upgrade_ && event_);
    melv::test::install_companion(driver_folder() + u"NRVJC64.DLL", melv::test::StandIn::JobControl,
                                  melv::test::CompanionMode::Working);
  }
  void TearDown() override {
    // Some tests switch the simulated spooler event on and leave it on, so it is switched off here
    // before the base teardown runs.
    PlatTestSpoolerEvent(FALSE);
    UiDriverFixture::TearDown();
  }
  // A connection to the same driver on a print server (added through the
  // spooler: melvspool would install the driver files over the loaded
  // library).
  std::u16string add_connection() {
    PRINTER_INFO_2W info{};
    info.pServerName = const_cast<LPWSTR>(u"\\\\PS1");
    info.pPrinterName = const_cast<LPWSTR>(u"\\\\PS1\\Kestro C");
    info.pDriverName = const_cast<LPWSTR>(u"Kestro MELV Driver");
    info.pPortName = const_cast<LPWSTR>(u"nul:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(added, nullptr) << GetLastError();
    if (added) ClosePrinter(added);
    // The name comes from the filled record, not from the handle, so it is returned even when
    // AddPrinterW failed; the EXPECT above has already recorded that failure.
    return info.pPrinterName;
  }
  BOOL event(const std::u16string &printer, int code) {
    // The last two arguments of DrvPrinterEvent, the flags and the lParam, are always zero here.
    return event_(const_cast<LPWSTR>(printer.c_str()), code, 0, 0);
  }
  // The job-control library's calls since the last look, without results.
  static std::vector<std::string> job_calls() {
    std::vector<std::string> out;
    for (const std::string &line : melv::test::companion_calls("nrvjc64.dll"))
      out.push_back(line.substr(0, line.find(" ->")));
    // Clearing the record means each call returns only the newer calls, which is why tests call
    // this alone to throw away earlier calls.
    melv::test::forget_companion_calls("nrvjc64.dll");
    return out;
  }
  static std::vector<std::string> only_calls(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
      if (line.rfind("Call ", 0) == 0) out.push_back(line);
    return out;
  }
  // The thread's user name.
  static std::string user() {
    char16_t name[64] = {};
    DWORD size = 64;
    return GetUserNameW(name, &size) ? narrow(name) : "<none>";
  }
  std::string printer_data_text(const char16_t *name) {
    char16_t value[300] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value), sizeof value,
                        &needed) != ERROR_SUCCESS)
      return "<missing>";
    return narrow(value);
  }

  PFN_DevQueryPrintEx query_ = nullptr;
  PFN_DrvUpgradePrinter upgrade_ = nullptr;
  PFN_DrvPrinterEvent event_ = nullptr;
};

TEST_F(SpoolerCalls, TheJobCheckLetsJobsThroughAndFailsOnlyWhenItCannotLookAtThem) {
  // A null info pointer is refused.
  EXPECT_FALSE(query_(nullptr));
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.hPrinter = printer_;
  // With no device mode set, pDevMode is still null from value-initialisation.
  EXPECT_TRUE(query_(&info)) << "a job without a device mode";
  Bytes devmode = melv::test::devmode_with_copies(printer_devmode(), 2, DMORIENT_LANDSCAPE);
  info.pDevMode = reinterpret_cast<PDEVMODEW>(devmode.data());
  // "unset" fills six of the eight characters, so any write by the check into the error buffer
  // would change the string.
  char16_t error[8] = u"unset";
  info.pszErrorStr = error;
  info.cchErrorStr = 8;
  EXPECT_TRUE(query_(&info));
  EXPECT_EQ(std::u16string(error), u"unset") << "the check writes no error text";

  // Any allocation of the check may fail: it answers either way and keeps
  // nothing; a merge that cannot copy the job's device mode refuses it.
  const LONG before = PlatTestAllocationCount();
  ASSERT_TRUE(query_(&info));
  const LONG total = PlatTestAllocationCount() - before;
  bool refused = false;
  for (LONG n = 1; n <= total; ++n) {
    PlatTestFailAllocation(n, FALSE);
    refused |= query_(&info) == FALSE;
    // Each armed failure is reset before the next one, so a failure set for one n carries over
    // into neither the next check nor the assertions.
    PlatTestFailAllocation(0, FALSE);
  }
  // At least one failed allocation has to turn into a refusal; every other failure must still let
  // the job through.
  EXPECT_TRUE(refused);
}

TEST_F(SpoolerCalls, TheUpgradeWritesTheDriversFileNamesForLevelOneOnly) {
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(melv::test::kUiPrinter), nullptr};
  const struct {
    const char *name;
    DWORD level;
    DRIVER_UPGRADE_INFO_1 *record;
  } refused[] = {{"level 2", 2, &info}, {"no record", 1, nullptr}, {"level 0", 0, &info}};
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    // The last error is cleared first, so the comparison sees only the code set by this call.
    SetLastError(0);
    EXPECT_FALSE(upgrade_(c.level, reinterpret_cast<LPBYTE>(c.record)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DRIVER_UPGRADE_INFO_1 unknown{const_cast<LPWSTR>(u"No such printer"), nullptr};
  // A record naming an unknown printer is refused with the same code as a malformed call.
  EXPECT_FALSE(upgrade_(1, reinterpret_cast<LPBYTE>(&unknown)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  for (const char16_t *name : {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName",
                               u"DriverEDFileName"}) {
    // The four values are deleted first so that their presence afterwards can only come from the
    // upgrade; the delete results are ignored because a value may not exist yet.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
  }
  ASSERT_TRUE(upgrade_(1, reinterpret_cast<LPBYTE>(&info)));
  for (const char16_t *name : {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName",
                               u"DriverEDFileName"}) {
    EXPECT_NE(printer_data_text(name), "<missing>") << narrow(name);
  }
}

TEST_F(SpoolerCalls, EventsTheDriverDoesNotHandleAnswerTrueAndDoNothing) {
  // Codes outside the handled set, including zero and negative ones, answer TRUE without touching
  // the job-control library.
  for (int code : {0, 5, 6, 100, -1}) {
    EXPECT_TRUE(event(melv::test::kUiPrinter, code)) << code;
  }
  EXPECT_TRUE(job_calls().empty());
  // For an unknown printer, adding a connection and initialising fail, while both kinds of delete
  // still answer TRUE.
  EXPECT_FALSE(event(u"No such printer", PRINTER_EVENT_ADD_CONNECTION));
  EXPECT_FALSE(event(u"No such printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_TRUE(event(u"No such printer", PRINTER_EVENT_DELETE_CONNECTION));
  EXPECT_TRUE(event(u"No such printer", PRINTER_EVENT_DELETE));
}

TEST_F(SpoolerCalls, DeletingAConnectionForgetsItsJobValuesAndItsInstall) {
  const std::u16string connection = add_connection();
  PlatTestSpoolerEvent(TRUE);
  ASSERT_TRUE(event(connection, PRINTER_EVENT_ADD_CONNECTION));
  // Throws away the calls made while adding the connection, so the comparison below covers only
  // the delete.
  job_calls();
  ASSERT_TRUE(event(connection, PRINTER_EVENT_DELETE_CONNECTION));
  EXPECT_EQ(only_calls(job_calls()),
            (std::vector<std::string>{"Call 2", "Call 3", "Call 4", "Call 5", "Call 8", "Call 9", "Call 10"}));
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(connection.c_str()), &handle, nullptr));
  char16_t ini[260] = {}, section[260] = {}, value[16] = {};
  // The delete event leaves the spooler's printer in place, so it can be opened again to find the
  // shared stamp ini and the set-up section.
  ASSERT_EQ(UisGetStampIniPath(handle, kStampShared, nullptr, ini), 1);
  ASSERT_EQ(UisGetSetupSection(handle, nullptr, section), 1);
  ClosePrinter(handle);
  GetPrivateProfileStringW(section, u"BatchInstallDone", u"<missing>", value, 16, ini);
  EXPECT_EQ(narrow(value), "0");
  GetPrivateProfileStringW(section, u"DrvInstVersion", u"<missing>", value, 16, ini);
  // An empty result rather than "<missing>" shows the key still exists but its value was cleared.
  EXPECT_EQ(narrow(value), "");
}

TEST_F(SpoolerCalls, DeletingAPrinterForgetsItsDriverValues) {
  PlatTestSpoolerEvent(TRUE);
  ASSERT_TRUE(event(melv::test::kUiPrinter, PRINTER_EVENT_DELETE));
  // A local printer's delete makes three calls, in this order.
  EXPECT_EQ(only_calls(job_calls()), (std::vector<std::string>{"Call 256", "Call 257", "Call 258"}));
}

TEST_F(SpoolerCalls, TheSpoolerStepsRunAsTheSpoolerAndTheClientComesBack) {
  const std::u16string connection = add_connection();
  // The platform ini makes the client the non-administrator user "alice"; the spooler identity is
  // then reached only by reverting.
  melv::test::write_platform_ini("[clock]\nmode = manual\n[identity]\nuser_name = alice\nadministrator = 0\n");
  PlatTestSpoolerEvent(TRUE);
  const struct {
    const char *name;
    std::u16string printer;
    int code;
    BOOL answer;
    size_t calls;  // job-control calls made
  } cases[] = {
      // A standard user may not open the printer with all rights: only
      // the spooler's identity gets that far.
      {"add connection", connection, PRINTER_EVENT_ADD_CONNECTION, TRUE, 0},
      {"delete connection", connection, PRINTER_EVENT_DELETE_CONNECTION, TRUE, 7},
      // Opened by the client, who may only use it; then reverted.
      {"printer delete", melv::test::kUiPrinter, PRINTER_EVENT_DELETE, TRUE, 3},
      {"printer initialise", melv::test::kUiPrinter, PRINTER_EVENT_INITIALIZE, FALSE, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier calls are discarded so the count covers only this event.
    job_calls();
    EXPECT_EQ(event(c.printer, c.code), c.answer);
    EXPECT_EQ(only_calls(job_calls()).size(), c.calls);
    EXPECT_EQ(user(), "alice");
    // Not left reverted: the thread can revert once more.
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    // While reverted, the thread runs as SYSTEM; impersonating the returned token gives "alice"
    // back for the next case.
    EXPECT_EQ(user(), "SYSTEM");
    EXPECT_TRUE(ImpersonatePrinterClient(token));
  }
}

}  // namespace
