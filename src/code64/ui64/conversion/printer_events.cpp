// DrvUpgradePrinter and DrvPrinterEvent: a printer's driver files replaced,
// a connection added or removed, a printer initialised or deleted. The
// steps run as the spooler itself where the spooler's own rights are
// needed (the client's identity back afterwards), the set-up steps under
// the set-up mutex.
#include "core/context.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/conversion/conversion_steps.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/setup/csr_cleanup.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"
#include "ui64/setup/terminal_server_users.hpp"

namespace item = melv::item;

namespace {

// The job-control calls that forget a removed connection's job values,
// and those of a deleted printer's driver values.
constexpr uint32_t kDeleteConnectionCalls[] = {2, 3, 4, 5, 8, 9, 10};
// Each array is handed whole to RunJobControlCalls, which issues every code in the array's order.
constexpr uint32_t kDeletePrinterCalls[] = {256, 257, 258};

// The spooler's identity for a scope, the client's back at its end.
class SpoolerIdentity {
 public:
  // Reverting at construction and impersonating at destruction bracket the scope. Copying is
  // deleted, so the token is given back once only.
  SpoolerIdentity() : token_(UiRevertToPrinterSelf()) {}
  ~SpoolerIdentity() { UiImpersonatePrinterClient(token_); }
  SpoolerIdentity(const SpoolerIdentity &) = delete;
  SpoolerIdentity &operator=(const SpoolerIdentity &) = delete;

 private:
  HANDLE token_;
};

// Does nothing before Vista. From Vista on, the clean-up runs with the set-up mutex held for the
// whole call.
void RunCleanupUnderMutex(const UiOpenedPrinter &printer, int type) {
  if (!CfgIsVistaOrLater()) return;
  SetupMutexHold hold;
  UisRunPrinterCleanup(printer.handle(), printer.printer_info(), 0, type);
}

// Opens a sheet context and wraps the calls between opening and closing job control; a context
// that fails to open skips everything. When asked, the user-code item is emptied before the calls.
// With resetInstall, the batch-install mark and the ini's install-version value are cleared after
// job control is closed. The ini write happens only when the ini path is non-empty and the section
// is non-null.
template <size_t N>
void RunJobControlCalls(HANDLE printer, const uint32_t (&codes)[N], bool emptyUserCode, bool resetInstall) {
  SettingsContext *context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
  if (!context) return;
  UisOpenJobControl(context);
  if (emptyUserCode) {
    if (ItemDescriptor *code = CfgFindDescriptor(context, item::kdmUserCode)) CfgWriteItemText(context, code, u"");
  }
  for (uint32_t code : codes) UisJobControlCall(context, code);
  UisCloseJobControl(context);
  if (resetInstall) {
    const char16_t *ini = CfgGetPrinterIniPath(context);
    const char16_t *section = CfgGetPrinterSection(context);
    UisResetBatchInstallDone(ini, section, 0);
    if (ini && ini[0] && section) CfgIniWriteString(section, kDrvInstVersionKey, u"", ini);
  }
  UiReleaseContext(context);
}

// Each wrapper has the shape of a slot in UiAddConnectionSteps. The table can therefore hold these
// real steps or others written in through UiAddConnectionStepTable.
int RunConnectionSetup(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisRunSetup(printer, nullptr, kSetupConnection, info, driver);
}
int StampConnection(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisStampInstall(printer, kInstallTypeSetup, kStampShared, info, driver);
}
int DeployConnectionUserFiles(HANDLE printer, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) {
  return UisDeployUserSettingFiles(printer);
}
int InstallConnectionUserFiles(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisInstallUserFiles(printer, kInstallTypeSetup, info, driver);
}
// The copy answers 0 when it went well (or had nothing to copy).
int CopyConnectionBatchFiles(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisCopyBatchSettingsFiles(printer, info, driver) == 0 ? 1 : 0;
}

constexpr UiAddConnectionSteps kRealAddConnectionSteps = {RunConnectionSetup, StampConnection,
                                                          DeployConnectionUserFiles, InstallConnectionUserFiles,
                                                          CopyConnectionBatchFiles};
// The live table starts as a copy of the real steps; constinit makes it initialised statically,
// before any event can run.
constinit UiAddConnectionSteps g_addConnectionSteps = kRealAddConnectionSteps;

// The new connection's set-up and stamp, then (each only after the one
// before succeeded) its users' files → 1.
int AddConnection(const char16_t *printerName) {
  UiOpenedPrinter printer(printerName, kRightsAddConnection);
  // A printer that fails to open gives 0 with no step run. The records are fetched without
  // checking, so a null info or driver reaches the steps as it is.
  if (!printer.handle()) return 0;
  printer.fetch_records();
  HANDLE handle = printer.handle();
  const PRINTER_INFO_2W *info = printer.printer_info();
  const DRIVER_INFO_3W *driver = printer.driver_info();
  const UiAddConnectionSteps &steps = g_addConnectionSteps;
  int setUp = 0;
  {
    // Only the set-up itself runs under both the in-progress flag and the mutex. Both end at the
    // closing brace, before the stamp.
    UiSetupInProgress inProgress;
    SetupMutexHold hold;
    setUp = steps.setUp(handle, info, driver);
  }
  // The stamp runs even when the set-up failed, but its result counts only together with it. The
  // && short-circuit runs deploy, install and copy only while every step before returned nonzero.
  const int stamped = steps.stamp(handle, info, driver);
  const int result = setUp && stamped && steps.deploy(handle, info, driver) && steps.install(handle, info, driver) &&
                     steps.copy(handle, info, driver);
  // The clean-up runs whatever the steps returned.
  RunCleanupUnderMutex(printer, kCleanupAfterAddConnection);
  return result ? 1 : 0;
}

void DeleteConnection(const char16_t *printerName) {
  UiOpenedPrinter printer(printerName, kRightsDelete);
  if (!printer.handle()) return;
  // Unlike a deleted printer, a removed connection also has its user code emptied and its install
  // marks reset.
  RunJobControlCalls(printer.handle(), kDeleteConnectionCalls, true, true);
}

// The set-up of a printer not yet batch-installed and its stamp → 1.
int SetUpInitialisedPrinter(const UiOpenedPrinter &printer) {
  HANDLE handle = printer.handle();
  const int setUp = UisRunSetup(handle, nullptr, kSetupInitialize, printer.printer_info(), printer.driver_info());
  if (!setUp) return 0;
  // The stamp is written only after a successful set-up; its answer becomes the result.
  return UisStampInstall(handle, kInstallTypeSetup, kStampShared, printer.printer_info(), printer.driver_info());
}

int InitialisePrinter(const char16_t *printerName) {
  UiOpenedPrinter printer(printerName, kRightsAll);
  if (!printer.handle()) return 0;
  printer.fetch_records();
  // The spooler identity is taken before the in-progress flag, so the flag ends first, and the
  // client's identity comes back last.
  SpoolerIdentity spooler;
  UiSetupInProgress inProgress;
  int result = 1;
  // A printer already batch-installed gets no set-up and counts as success.
  if (!UisIsBatchInstallDone(printer.handle())) {
    if (!CfgIsWindows2000OrLater()) {
      result = SetUpInitialisedPrinter(printer);
    } else if (!UisSystemIniHasBatchPresets(printer.handle(), printer.printer_info())) {
      SetupMutexHold hold;
      result = SetUpInitialisedPrinter(printer);
    }
  }
  RunCleanupUnderMutex(printer, kCleanupAfterInitialize);
  return result ? 1 : 0;
}

void DeletePrinter(const char16_t *printerName) {
  UiOpenedPrinter printer(printerName, kRightsDelete);
  if (!printer.handle()) return;
  // Here the printer takes the spooler identity itself, whereas a removed connection gets it from
  // UiPrinterEvent. No user code is emptied and no install mark is reset.
  SpoolerIdentity spooler;
  RunJobControlCalls(printer.handle(), kDeletePrinterCalls, false, false);
}

}  // namespace

// The live table, open for writing: a step put in here is used by every later AddConnection.
UiAddConnectionSteps &UiAddConnectionStepTable() { return g_addConnectionSteps; }

// The real steps, from which the live table can be set back.
const UiAddConnectionSteps &UiRealAddConnectionSteps() { return kRealAddConnectionSteps; }

BOOL UiUpgradePrinter(DWORD level, const uint8_t *upgradeInfo) {
  const auto *info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1 *>(upgradeInfo);
  // Only level 1 with a non-null info names a printer. Anything else opens with a null name, which
  // fails and gives ERROR_INVALID_PARAMETER.
  UiOpenedPrinter printer(level == 1 && info ? info->pPrinterName : nullptr, kRightsAll);
  if (!printer.handle()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  printer.fetch_records();
  HANDLE handle = printer.handle();
  int result = 0;
  // Driver file names are written only when the set-up check answers exactly 1. Any other answer,
  // or a context that won't open, leaves the result 0; the clean-up runs either way.
  if (UisEnsureSetupDone(handle, kSetupAllowConnectionSetup, printer.printer_info(), printer.driver_info()) == 1) {
    SettingsContext *context =
        UiOpenContextWithInfo(handle, kUiModeSheet, printer.printer_info(), printer.driver_info());
    if (context) {
      result = UisWriteDriverFileNames(handle, context);
      UiReleaseContext(context);
    }
  }
  RunCleanupUnderMutex(printer, kCleanupUpgrade);
  return result ? TRUE : FALSE;
}

BOOL UiPrinterEvent(const char16_t *printerName, int event, DWORD, LPARAM) {
  // The two connection events run as the spooler here, while initialise takes the identity inside
  // InitialisePrinter and delete inside DeletePrinter. Both delete events answer TRUE even when
  // the printer didn't open, and unknown events answer TRUE.
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
      SpoolerIdentity spooler;
      return AddConnection(printerName) ? TRUE : FALSE;
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
      SpoolerIdentity spooler;
      DeleteConnection(printerName);
      return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
      return InitialisePrinter(printerName) ? TRUE : FALSE;
    case PRINTER_EVENT_DELETE:
      DeletePrinter(printerName);
      return TRUE;
    default:
      return TRUE;
  }
}
