// DrvConvertDevMode: the conversion proper (UisConvertDevmode), and around
// it the point where a newly installed or upgraded printer first gets its
// stored settings: the driver default runs the install set-up, a converted
// device mode of an older driver is brought to this driver's settings.
//
// The contexts opened here pass open flag 0x100 (the caller holds the
// set-up mutex), so each is opened and used while this thread holds it.
//
// The caller's output block is *pcbNeeded bytes as the call gave it: the
// whole 1236-byte device mode of a context is copied into it only when it
// holds that much (a conversion into a smaller block keeps what the
// conversion wrote), and a private part read from the input never past its
// dmSize + dmDriverExtra.
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/default_section.hpp"
#include "core/feature_modules.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/remote_config.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/conversion/conversion_steps.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/install_data_files.hpp"
#include "ui64/services/install/model_registry.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/setup/csr_cleanup.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kDefaultContextFlags = 0x1B00;
constexpr uint32_t kSetupContextFlags = 0x300;
constexpr uint32_t kRemoteConfigFeature = 7;
constexpr uint32_t kImportDefaultFlags = 0x1000;
constexpr size_t kDevmodeBytes = static_cast<size_t>(kUiDevmodeBytes);

// What one call works on; the clean-up of every path runs when it goes.
struct ConversionCall {
  const char16_t *printerName;
  const uint8_t *input;
  uint8_t *output;
  size_t outputCapacity;  // bytes of the caller's output block
};

void CopyContextDevmode(SettingsContext *context, const ConversionCall &call) {
  if (call.output && call.outputCapacity >= kDevmodeBytes) std::memcpy(call.output, context->buffer, kDevmodeBytes);
}

// The clean-up after the work on a printer opened here, then the context
// released; the printer and records go with their own object afterwards.
class ConversionCleanup {
 public:
  ConversionCleanup(UiOpenedPrinter &printer, UiHeldContext &context) : printer_(printer), context_(context) {}
  ~ConversionCleanup() {
    HANDLE handle = printer_.handle();
    if (handle) {
      if (UisHasNoDsSpoolerName(handle)) {
        SetupMutexHold hold;
        UisRunPrinterCleanup(handle, printer_.printer_info(), 0, kCleanupDriverDefault);
      } else if (UisIsCsrPrinterName(handle, printer_.printer_info())) {
        UisRunCleanupType5(handle, printer_.printer_info());
      }
    }
    context_.release();
    UiSetSetupInProgress(0);
  }
  ConversionCleanup(const ConversionCleanup &) = delete;
  ConversionCleanup &operator=(const ConversionCleanup &) = delete;

 private:
  UiOpenedPrinter &printer_;
  UiHeldContext &context_;
};

// The server's device mode of a remote-configured printer, brought into
// the output → the server type it reported (0 when none was fetched).
uint8_t TakeServerDevmode(const UiOpenedPrinter &printer, const ConversionCall &call, bool &contextFailed) {
  uint8_t serverType = 0;
  SetupMutexHold hold;
  auto *block = static_cast<uint8_t *>(CfgAlloc(kDevmodeBytes));
  UiHeldContext context(block ? UiOpenContext(printer.handle(), kSetupContextFlags, kUiModeSheet,
                                              printer.printer_info(), printer.driver_info())
                              : nullptr);
  if (!context.get()) {
    CfgFree(block);
    contextFailed = true;
    return 0;
  }
  if (UisFetchServerDevmode(context.get(), block, &serverType)) {
    switch (CfgCheckPrivateVersion(block)) {
      case 1: {
        uint32_t size = static_cast<uint32_t>(kDevmodeBytes);
        if (UisConvertDevmode(call.printerName, block, context.get()->buffer, &size, CDM_CONVERT) == 1) {
          CfgUpgradePrivateDevmode(block, context.get());
          UisMergeIncomingDevmode(context.get(), nullptr, kMergeFromStoredSettings);
          CopyContextDevmode(context.get(), call);
        }
        break;
      }
      case 0:
      case -1:
        if (call.output) std::memcpy(call.output, block, kDevmodeBytes);
        break;
      default:
        break;
    }
  }
  context.release();
  CfgFree(block);
  return serverType;
}

// The driver default after the conversion proper sized the output → 1.
int BuildDriverDefault(const ConversionCall &call) {
  UiOpenedPrinter printer(call.printerName, kRightsReadOnly);
  std::optional<SetupMutexHold> hold;
  UiHeldContext context;
  ConversionCleanup cleanup(printer, context);
  if (!printer.handle() || !printer.fetch_records()) return 0;
  const bool remote = CfgInfoIsRemoteConnection(printer.printer_info()) != 0;
  if (!remote && (!printer.reopen(call.printerName, kRightsAll) || !printer.fetch_records())) return 0;
  UiSetSetupInProgress(1);
  HANDLE handle = printer.handle();
  if (remote || (UisIsBatchInstallDone(handle) && UisHasDevmode(handle))) {
    // Its open flags say the caller holds the set-up mutex: it does.
    hold.emplace();
    context.reset(UiOpenContext(handle, kDefaultContextFlags, kUiModeSheet, printer.printer_info(),
                                printer.driver_info()));
    if (!context.get()) return 0;
    CfgRefreshPrivateState(context.get());
    CopyContextDevmode(context.get(), call);
    return 1;
  }
  {
    SetupMutexHold setupHold;
    if (!UisRunSetup(handle, call.output, kSetupDriverDefault, printer.printer_info(), printer.driver_info())) return 0;
  }
  UiSetSetupInProgress(0);
  uint8_t serverType = 0;
  if (CfgIsBuildFeatureOn(kRemoteConfigFeature)) {
    bool contextFailed = false;
    serverType = TakeServerDevmode(printer, call, contextFailed);
    if (contextFailed) return 0;
  }
  const int mode = UiDriverDefaultStampMode(call.printerName, serverType);
  return UisStampInstall(handle, kInstallTypeSetup, mode, printer.printer_info(), printer.driver_info()) ? 1 : 0;
}

// wdmCustomFunc1 from its description node, and the class-2 items stored.
void StoreCustomSwitches(HANDLE printer, SettingsContext *context) {
  CfgSetItemValue(context, item::wdmCustomFunc1, RulGetNodeCurrentValue(item::wdmCustomFunc1, context));
  PerWriteItemsByClass(printer, context, StorageArea::Device, WritePassFlags::CustomFuncs | WritePassFlags::Unchanged);
}

// An older convertible private part brought to this driver's settings.
void ReloadConvertedSettings(const UiOpenedPrinter &printer, const ConversionCall &call, SettingsContext *context) {
  HANDLE handle = printer.handle();
  if (!CfgIsClientSidePrinter(context)) UisSyncModelRegistry(context);
  if (call.output && call.outputCapacity >= kDevmodeBytes) std::memcpy(context->buffer, call.output, kDevmodeBytes);
  UisImportDefaultFiles(context, kImportDefaultFlags);
  CfgEnsureChapterData(context);
  StoreCustomSwitches(handle, context);
  CfgUpgradePrivateDevmode(call.input, context);
  CfgLoadPrintNotificationFlags(context, 1);
  UisMergeIncomingDevmode(context, nullptr, kMergeFromStoredSettings);
  UisStoreDefaultsForPrinter(handle, context);
  CopyContextDevmode(context, call);
  UisApplyDriverIniDefaults(handle, context, printer.printer_info(), printer.driver_info());
  UisPrepareDataFolder(context);
  if (UisIsLockInfoOn(context) && CfgIsDefaultLocked(context)) CfgBuildDefaultBuffer(context);
}

// The work after a done conversion → 1.
int SetUpConvertedPrinter(const ConversionCall &call) {
  const int version = CfgCheckPrivateVersion(call.input);
  const DWORD *rights = UiIsPrinterOnServer(call.printerName) ? kRightsReadOnly : kRightsAll;
  UiOpenedPrinter printer(call.printerName, rights);
  std::optional<SetupMutexHold> hold;
  UiHeldContext context;
  ConversionCleanup cleanup(printer, context);
  if (!printer.handle() || !printer.fetch_records()) return 0;
  HANDLE handle = printer.handle();
  char16_t iniPath[kUisPathChars] = {};
  // A printer whose settings were never stored has nothing to bring along.
  if (UisGetStampIniPath(handle, kStampShared, printer.printer_info(), iniPath) &&
      GetFileAttributesW(iniPath) == INVALID_FILE_ATTRIBUTES) {
    return 1;
  }
  UiSetSetupInProgress(1);
  hold.emplace();
  SettingsContext *opened =
      UiOpenContext(handle, kSetupContextFlags, kUiModeSheet, printer.printer_info(), printer.driver_info());
  if (!opened) return 0;
  context.reset(opened);
  UisLoadJobControlValues(opened);
  UisWritePrinterNameValue(handle, printer.printer_info());
  int installType = kInstallTypeReloaded;
  if (UisBatchIniPresetsPrinter(call.printerName) || UisDriverIniHasBatchPresets(call.printerName, opened)) {
    if (!UisRunSetup(handle, call.output, kSetupBatchPresets, printer.printer_info(), printer.driver_info()))
      return 0;
    installType = kInstallTypeBatchPreset;
  } else if (version == 1) {
    ReloadConvertedSettings(printer, call, opened);
  } else if (version == 2) {
    if (!UisRunSetup(handle, call.output, kSetupInitialize, printer.printer_info(), printer.driver_info())) return 0;
    if (call.output) {
      CfgRefreshPrivateState(opened);
      CfgLoadPrintNotificationFlags(opened, 0);
      CopyContextDevmode(opened, call);
    }
    installType = kInstallTypeSetup;
  } else {
    if (!CfgIsClientSidePrinter(opened)) UisSyncModelRegistry(opened);
    UisImportDefaultFiles(opened, kImportDefaultFlags);
    UisApplyDriverIniDefaults(handle, opened, printer.printer_info(), printer.driver_info());
    StoreCustomSwitches(handle, opened);
    UisPrepareDataFolder(opened);
  }
  UiSetSetupInProgress(0);
  return UisStampInstall(handle, installType, kStampShared, printer.printer_info(), printer.driver_info()) ? 1 : 0;
}

}  // namespace

BOOL UiConvertDevMode(const char16_t *printerName, const DEVMODEW *input, DEVMODEW *output, LONG *needed,
                      DWORD mode) {
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint32_t capacity = *needed > 0 ? static_cast<uint32_t>(*needed) : 0;
  uint32_t size = capacity;
  const auto *in = reinterpret_cast<const uint8_t *>(input);
  auto *out = reinterpret_cast<uint8_t *>(output);
  const int converted = UisConvertDevmode(printerName, in, out, &size, mode);
  *needed = static_cast<LONG>(size);
  const ConversionCall call{printerName, in, out, capacity};
  if (mode == CDM_DRIVER_DEFAULT && converted == 2) return BuildDriverDefault(call) ? TRUE : FALSE;
  if (mode == CDM_CONVERT && converted == 1) return SetUpConvertedPrinter(call) ? TRUE : FALSE;
  return converted == 1 ? TRUE : FALSE;
}
