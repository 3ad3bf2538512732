// The spooler's calls of the built melvui outside the sheets: the job
// check, the upgrade of a printer's driver files and the printer events,
// with the job-control library's record of calls and the identity each
// step runs under.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "file_helpers.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/conversion/conversion_steps.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/user_ini_lists.hpp"

namespace {

using melv::test::Bytes;
using melv::test::narrow;

class SpoolerCalls : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    query_ = melv::test::UiExport<PFN_DevQueryPrintEx>(module_, "DevQueryPrintEx");
    upgrade_ = melv::test::UiExport<PFN_DrvUpgradePrinter>(module_, "DrvUpgradePrinter");
    event_ = melv::test::UiExport<PFN_DrvPrinterEvent>(module_, "DrvPrinterEvent");
    ASSERT_TRUE(query_ && upgrade_ && event_);
    melv::test::install_companion(driver_folder() + u"NRVJC64.DLL", melv::test::StandIn::JobControl,
                                  melv::test::CompanionMode::Working);
  }
  void TearDown() override {
    TearDownHandles();
    PlatTestSpoolerEvent(FALSE);
    UiDriverFixture::TearDown();
  }
  // A connection to the same driver on a print server (added through the
  // spooler: melvspool would install the driver files over the loaded
  // library).
  std::u16string add_connection(DEVMODEW *devmode = nullptr) {
    PRINTER_INFO_2W info{};
    info.pDevMode = devmode;
    info.pServerName = const_cast<LPWSTR>(u"\\\\PS1");
    info.pPrinterName = const_cast<LPWSTR>(u"\\\\PS1\\Kestro C");
    info.pDriverName = const_cast<LPWSTR>(u"Kestro MELV Driver");
    info.pPortName = const_cast<LPWSTR>(u"nul:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(added, nullptr) << GetLastError();
    if (added) ClosePrinter(added);
    return info.pPrinterName;
  }
  BOOL event(const std::u16string &printer, int code) {
    return event_(const_cast<LPWSTR>(printer.c_str()), code, 0, 0);
  }
  // The job-control library's calls since the last look, without results.
  static std::vector<std::string> job_calls() {
    std::vector<std::string> out;
    for (const std::string &line : melv::test::companion_calls("nrvjc64.dll"))
      out.push_back(line.substr(0, line.find(" ->")));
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

  // A handle on a printer of the test, closed after it.
  HANDLE opened(const std::u16string &name) {
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle, nullptr)) << narrow(name);
    if (handle) handles_.push_back(handle);
    return handle;
  }
  void TearDownHandles() {
    for (HANDLE handle : handles_) ClosePrinter(handle);
    handles_.clear();
  }
  // The user code of a context of the printer built now (none parked).
  static std::string built_user_code(HANDLE printer) {
    SettingsContext *context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
    if (!context) return "<no context>";
    const std::string code = user_code(context);
    UiReleaseContextAs(context, kReleaseDestroy);
    return code;
  }
  static std::string user_code(SettingsContext *context) {
    char16_t code[16] = {};
    CfgReadItemText(context, CfgFindDescriptor(context, melv::item::kdmUserCode), code);
    return narrow(code);
  }

  std::vector<HANDLE> handles_;
  PFN_DevQueryPrintEx query_ = nullptr;
  PFN_DrvUpgradePrinter upgrade_ = nullptr;
  PFN_DrvPrinterEvent event_ = nullptr;
};

TEST_F(SpoolerCalls, TheJobCheckLetsJobsThroughAndFailsOnlyWhenItCannotLookAtThem) {
  EXPECT_FALSE(query_(nullptr));
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.hPrinter = printer_;
  EXPECT_TRUE(query_(&info)) << "a job without a device mode";
  Bytes devmode = melv::test::devmode_with_copies(printer_devmode(), 2, DMORIENT_LANDSCAPE);
  info.pDevMode = reinterpret_cast<PDEVMODEW>(devmode.data());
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
    PlatTestFailAllocation(0, FALSE);
  }
  EXPECT_TRUE(refused);
}

// A terminal-server user whose own copy of the printer's files cannot be
// deployed (a file stands where its folder goes): the set-up check fails
// at every call, so the job goes through without a context of the
// printer (none parked afterwards); once the folder can be made the check
// looks at the job in one.
TEST_F(SpoolerCalls, TheJobCheckLetsAJobThroughUnseenWhileThePrintersSetUpIsIncomplete) {
  Bytes devmode = melv::test::devmode_with_copies(printer_devmode(), 2, DMORIENT_LANDSCAPE);
  use_platform_ini(
      "[identity]\nuser_name = alice\nadministrator = 1\n[system]\nversion = 10.0\nproduct_type = 3\n"
      "terminal_server = 1\n");
  melv::test::install_companion(driver_folder() + u"nrvtsehl.dll", melv::test::StandIn::NrvTsehl,
                                melv::test::CompanionMode::Working);
  auto *record = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer_, 2));
  ASSERT_NE(record, nullptr);
  UserIniPaths paths;
  const bool built = UisBuildUserIniPaths(printer_, record, kNeedUser, &paths);
  CfgFree(record);
  ASSERT_TRUE(built);
  std::u16string parent(paths.userFolder);
  parent.resize(parent.rfind(u'\\'));
  ASSERT_TRUE(UisCreateFolderLevels(parent.c_str()));
  ASSERT_TRUE(melv::test::put_file(paths.userFolder, "in the way"));

  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.hPrinter = printer_;
  info.pDevMode = reinterpret_cast<PDEVMODEW>(devmode.data());
  const struct {
    const char *name;
    bool blocked;
    int setupAnswer;
    int contexts;  // parked by the check
  } cases[] = {{"user folder blocked", true, 0, 0}, {"user folder free", false, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.blocked) {
      ASSERT_TRUE(DeleteFileW(paths.userFolder));
    }
    CfgPurgeContextCache(1);
    EXPECT_TRUE(UiDevQueryPrintEx(&info));
    EXPECT_EQ(CfgPurgeContextCache(1), c.contexts);
    ASSERT_EQ(UisEnsureSetupDone(printer_, kSetupAllowConnectionSetup, nullptr, nullptr), c.setupAnswer);
  }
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
    SetLastError(0);
    EXPECT_FALSE(upgrade_(c.level, reinterpret_cast<LPBYTE>(c.record)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DRIVER_UPGRADE_INFO_1 unknown{const_cast<LPWSTR>(u"No such printer"), nullptr};
  EXPECT_FALSE(upgrade_(1, reinterpret_cast<LPBYTE>(&unknown)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  for (const char16_t *name : {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName",
                               u"DriverEDFileName"}) {
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
  }
  ASSERT_TRUE(upgrade_(1, reinterpret_cast<LPBYTE>(&info)));
  for (const char16_t *name : {u"SPLUserModePrinterDriver", u"DriverIniFileName", u"DriverGRFileName",
                               u"DriverEDFileName"}) {
    EXPECT_NE(printer_data_text(name), "<missing>") << narrow(name);
  }
}

TEST_F(SpoolerCalls, EventsTheDriverDoesNotHandleAnswerTrueAndDoNothing) {
  for (int code : {0, 5, 6, 100, -1}) {
    EXPECT_TRUE(event(melv::test::kUiPrinter, code)) << code;
  }
  EXPECT_TRUE(job_calls().empty());
  EXPECT_FALSE(event(u"No such printer", PRINTER_EVENT_ADD_CONNECTION));
  EXPECT_FALSE(event(u"No such printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_TRUE(event(u"No such printer", PRINTER_EVENT_DELETE_CONNECTION));
  EXPECT_TRUE(event(u"No such printer", PRINTER_EVENT_DELETE));
}

TEST_F(SpoolerCalls, DeletingAConnectionForgetsItsJobValuesAndItsInstall) {
  const std::u16string connection = add_connection();
  PlatTestSpoolerEvent(TRUE);
  ASSERT_TRUE(event(connection, PRINTER_EVENT_ADD_CONNECTION));
  job_calls();
  ASSERT_TRUE(event(connection, PRINTER_EVENT_DELETE_CONNECTION));
  EXPECT_EQ(only_calls(job_calls()),
            (std::vector<std::string>{"Call 2", "Call 3", "Call 4", "Call 5", "Call 8", "Call 9", "Call 10"}));
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(connection.c_str()), &handle, nullptr));
  char16_t ini[260] = {}, section[260] = {}, value[16] = {};
  ASSERT_EQ(UisGetStampIniPath(handle, kStampShared, nullptr, ini), 1);
  ASSERT_EQ(UisGetSetupSection(handle, nullptr, section), 1);
  ClosePrinter(handle);
  GetPrivateProfileStringW(section, u"BatchInstallDone", u"<missing>", value, 16, ini);
  EXPECT_EQ(narrow(value), "0");
  GetPrivateProfileStringW(section, u"DrvInstVersion", u"<missing>", value, 16, ini);
  EXPECT_EQ(narrow(value), "");
}

TEST_F(SpoolerCalls, DeletingAPrinterForgetsItsDriverValues) {
  PlatTestSpoolerEvent(TRUE);
  ASSERT_TRUE(event(melv::test::kUiPrinter, PRINTER_EVENT_DELETE));
  EXPECT_EQ(only_calls(job_calls()), (std::vector<std::string>{"Call 256", "Call 257", "Call 258"}));
}

TEST_F(SpoolerCalls, TheSpoolerStepsRunAsTheSpoolerAndTheClientComesBack) {
  const std::u16string connection = add_connection();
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
    job_calls();
    EXPECT_EQ(event(c.printer, c.code), c.answer);
    EXPECT_EQ(only_calls(job_calls()).size(), c.calls);
    EXPECT_EQ(user(), "alice");
    // Not left reverted: the thread can revert once more.
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(user(), "SYSTEM");
    EXPECT_TRUE(ImpersonatePrinterClient(token));
  }
}

// The add-connection steps, each recorded and run for real unless it is
// the one made to fail.
constexpr const char *kStepNames[] = {"set-up", "stamp", "deploy", "install", "copy"};
std::vector<std::string> g_stepsRan;
int g_failingStep = -1;

using AddConnectionStep = int (*)(HANDLE, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *);

AddConnectionStep RealStep(int n) {
  const UiAddConnectionSteps &real = UiRealAddConnectionSteps();
  const AddConnectionStep steps[] = {real.setUp, real.stamp, real.deploy, real.install, real.copy};
  return steps[n];
}

template <int N>
int RecordedStep(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  g_stepsRan.push_back(kStepNames[N]);
  return N == g_failingStep ? 0 : RealStep(N)(printer, info, driver);
}

// The recorded steps in the add-connection event for a scope.
class RecordedAddConnection {
 public:
  RecordedAddConnection() {
    UiAddConnectionStepTable() = {RecordedStep<0>, RecordedStep<1>, RecordedStep<2>, RecordedStep<3>,
                                  RecordedStep<4>};
  }
  ~RecordedAddConnection() { UiAddConnectionStepTable() = UiRealAddConnectionSteps(); }
  RecordedAddConnection(const RecordedAddConnection &) = delete;
  RecordedAddConnection &operator=(const RecordedAddConnection &) = delete;
};

TEST_F(SpoolerCalls, AddingAConnectionStopsAtTheFirstFailingStepButAlwaysStamps) {
  const std::u16string connection = add_connection();
  PlatTestSpoolerEvent(TRUE);
  RecordedAddConnection recorded;
  using Ran = std::vector<std::string>;
  const struct {
    int failing;  // -1: none
    BOOL answer;
    Ran ran;
  } cases[] = {
      {-1, TRUE, {"set-up", "stamp", "deploy", "install", "copy"}},
      // The stamp runs after a failed set-up; nothing of the user's does.
      {0, FALSE, {"set-up", "stamp"}},
      {1, FALSE, {"set-up", "stamp"}},
      {2, FALSE, {"set-up", "stamp", "deploy"}},
      {3, FALSE, {"set-up", "stamp", "deploy", "install"}},
      {4, FALSE, {"set-up", "stamp", "deploy", "install", "copy"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.failing < 0 ? "none fails" : kStepNames[c.failing]);
    g_stepsRan.clear();
    g_failingStep = c.failing;
    EXPECT_EQ(UiPrinterEvent(connection.c_str(), PRINTER_EVENT_ADD_CONNECTION, 0, 0), c.answer);
    EXPECT_EQ(g_stepsRan, c.ran);
  }
  g_failingStep = -1;
}

TEST_F(SpoolerCalls, DeletingAConnectionLeavesItsContextWithoutTheUserCode) {
  // The connection's device mode carries a user code, so every context
  // built for it starts with one.
  Bytes devmode(melv::test::kUiDevmodeBytes);
  {
    SettingsContext *context = UiOpenContextForPrinter(printer_, kUiModeSheet, nullptr);
    ASSERT_NE(context, nullptr);
    CfgWriteItemText(context, CfgFindDescriptor(context, melv::item::kdmUserCode), u"4711");
    std::copy_n(context->buffer, devmode.size(), devmode.begin());
    UiReleaseContextAs(context, kReleaseDestroy);
  }
  const std::u16string connection = add_connection(reinterpret_cast<DEVMODEW *>(devmode.data()));
  PlatTestSpoolerEvent(TRUE);
  ASSERT_TRUE(event(connection, PRINTER_EVENT_ADD_CONNECTION));
  HANDLE handle = opened(connection);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(built_user_code(handle), "4711");

  // The event's context is parked when it is done; the next user of the
  // connection within the parking time is handed it.
  ASSERT_TRUE(UiPrinterEvent(connection.c_str(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
  SettingsContext *left = UiOpenContext(handle, kOpenAdoptHandle | kOpenMayReuse, kUiModeSheet, nullptr, nullptr);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(user_code(left), "");
  UiReleaseContextAs(left, kReleaseDestroy);
}

}  // namespace
