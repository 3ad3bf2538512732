// The install set-up: the one routine that prepares a printer's stored
// state (printer data, the shared per-printer ini, folders, the driver's
// registry values) from the driver's data files, the batch-install ini and
// the first-run ini. Each step calls the UI service that owns it.
//
// The set-up's context is opened with open flag 0x100 (the caller holds the
// named mutex), so the whole run holds the mutex here: the mutex is
// recursive, and a caller that already holds it only takes it once more.
//
// A local printer's set-up (types 0, 1 and 5) first tests whether the
// caller may write the printer's data, as the device-option fetch does; a
// standard user gets 0 with ERROR_ACCESS_DENIED and nothing is written,
// rather than files without printer data reported as success. The
// connection types (2, 6, 7) go on, their printer-data writes best effort.
#include <cstring>

#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/devmode.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "core/settings_context.hpp"
#include "plat/errors.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/folder_keys.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/install/model_registry.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/settings/user_settings_files.hpp"
#include "ui64/services/install/install_data_files.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kSetupOpenFlags = kOpenHoldsTseMutex | kOpenSkipAdminCheck;
constexpr int kContextKindNewConnection = 3;
constexpr int kContextKindSetup = 1;
// Module events of the set-up that the model's names table does not carry:
// 48 after the lists were repaired, 49 asks whether a connection's model
// registry entry is to be written.
// Request 158 of a connection's set-up: codes 2-5 and 8 written.
constexpr uint32_t kJobConnectionCodes = 0x9E;
constexpr const char16_t *kPackInstallDoneKey = u"PackInstallDone";
constexpr const char16_t *kFontTableCountValue = u"DefFontTableNum";
constexpr uint32_t kSetupFontFlags = 1;  // the description's lists

struct SetupKind {
  int type;
  bool refresh;   // type 6
  bool firstUse;  // type 7
  bool ordinary() const { return type == kSetupDriverDefault || type == kSetupInitialize; }
  bool connection() const { return type == kSetupConnection; }
};

SetupKind KindOf(int type) {
  SetupKind kind{type, type == kSetupUserRefresh, type == kSetupFirstUse};
  if (kind.refresh || kind.firstUse) kind.type = kSetupConnection;
  if (type == kSetupBatchPresets) kind.type = kSetupDriverDefault;
  return kind;
}

bool NamesServer(const PRINTER_INFO_2W *info) { return info && info->pServerName && info->pServerName[0]; }

// Whether the caller may write the printer's data: "BidiFlag" written back
// as read, or, on a printer not yet set up, written with the 0 the set-up
// gives it anyway.
bool CanWriteSetupPrinterData(HANDLE printer) {
  uint32_t flag = 0;
  PerGetPrinterData(printer, &flag, sizeof flag, kBidiFlagValue);
  return PerSetPrinterDataBinary(printer, &flag, sizeof flag, kBidiFlagValue) != 0;
}

void WriteBinaryZero(HANDLE printer, const char16_t *name, uint32_t size) {
  const uint32_t zero = 0;
  PerSetPrinterDataBinary(printer, &zero, size, name);
}

// Step 4: the customisation switches from the description, stored.
void StoreCustomSwitches(SettingsContext *context) {
  CfgSetItemValue(context, item::wdmCustomFunc1, RulGetNodeCurrentValue(item::wdmCustomFunc1, context));
  PerWriteItemsByClass(context->printer, context, StorageArea::Device, WritePassFlags::CustomFuncs);
}

// Step 5: the old default data folder in the root of the system drive goes
// once the printer's data folder lives elsewhere.
void RemoveOldDataFolder(const SetupKind &kind, SettingsContext *context) {
  if (!CfgIsWindows2000OrLater()) return;
  if (!CfgGetItemValue(context, item::wdmCustomFunc1) && !CfgGetItemValue(context, item::kdmHidden2Func7)) return;
  bool moved = false;
  if (kind.connection() && !kind.refresh) {
    char16_t folder[kUisPathChars];
    moved = PerGetSettingsDirFromPrinterData(context->printer, kClientFolderValue, folder, kUisPathChars) == 1;
  } else if (kind.type == kSetupDriverDefault) {
    char16_t folder[kUisPathChars];
    moved = PerReadDriverRegValue(kSharedFolderValue, folder, sizeof folder) != 0;
  }
  if (moved) UisRemoveSystemDriveDataFolder();
}

// Step 14: the data files and everything that follows their install.
void InstallDataAndDefaults(const SetupKind &kind, const PRINTER_INFO_2W *info, bool &packInstall,
                            SettingsContext *context) {
  if (UisInstallDriverDataFiles(context, 0) != 1) return;
  UisSyncJobControlAtSetup(context);
  if (kind.connection()) {
    UisOpenJobControl(context);
    UisRequestJobControlCode512(context, kJobConnectionCodes);
    UisCloseJobControl(context);
  }
  const bool keepOpen = UisBatchIniHasPresetsFor(context) != 0;
  if (keepOpen) UisOpenJobControl(context);
  if (!UisApplyBatchInstallIni(context) || !UisApplyBatchDefaultSettings(0, context, kind.refresh ? 1 : 0)) {
    // The presets and quality sets entered into the printer's lists get
    // their copies in the data folder at once: an entry naming no file
    // would offer a preset that cannot be loaded.
    UisApplyDriverDefaultSettings(kPresetsRewriteCopies, kind.type, context);
    packInstall = false;
  }
  UisCopyDefaultKeys(context, 0, nullptr);
  const char16_t *printerIni = CfgGetPrinterIniPath(context);
  const char16_t *section = CfgGetPrinterSection(context);
  if (packInstall) CfgIniWriteString(section, kPackInstallDoneKey, u"1", printerIni);
  if (kind.connection()) UisWriteInstallVersion(printerIni, section);
  if (kind.ordinary()) {
    if (!NamesServer(info)) UisWriteModelRegistryEntry(context);
  } else {
    int32_t question[2] = {kind.type, 0};  // {type, answer}
    CfgBroadcastModuleEvent(context, kEventSetupModelRegistry, question);
    if (question[1] == 1) UisWriteModelRegistryEntry(context);
  }
  if (keepOpen) UisCloseJobControl(context);
}

// Step 17: what a local printer's set-up leaves in its printer data.
void WriteLocalPrinterData(SettingsContext *context) {
  HANDLE printer = context->printer;
  CfgLoadPrintNotificationFlags(context, 0);
  PerJobControlRequest(context, kJobControlWriteOnce, kJobItemsAll);
  // A remote-configured printer keeps the server's items: only its fonts.
  if (PerGetNrvlnkConnectionState(context) == 1) {
    PerWriteDeviceFonts(printer, context, kSetupFontFlags);
    PerWriteOptionFonts(printer, context, kSetupFontFlags);
    PerWriteFontTables(printer, context, kSetupFontFlags);
  } else {
    UisWriteSettingsAndFontsAtSetup(printer, context);
  }
  if (CfgGetItemValue(context, item::kdmLockInfoLockInfo) && CfgGetItemValue(context, item::kdmLock000InfoBitDefault) &&
      context->work->context.defaultBuffer) {
    std::memcpy(context->work->context.defaultBuffer, context->buffer, kSettingsBufferSize);
    PerWriteLockDefaultData(printer, context);
  }
  UisWriteDriverFileNames(printer, context);
  WriteBinaryZero(printer, kBidiFlagValue, 4);
  WriteBinaryZero(printer, u"BidiExFlag", 4);
  WriteBinaryZero(printer, u"BidiFunc", 1);
  UisWriteCapabilityValue(printer, 1);
}

// Step 22: a connection's lock groups from the server's printer data,
// applied.
void ApplyServerLocks(SettingsContext *context) {
  PerReadLockBitGroups(context->printer, context);
  PerApplyLockData(context->printer, context);
  CfgBroadcastModuleEvent(context, kEventApplyResolutionLocks, nullptr);
  CfgBroadcastModuleEvent(context, kEventApplySettingLocks, nullptr);
}

int RunSetupSteps(HANDLE printer, uint8_t *devmodeOut, int type, const PRINTER_INFO_2W *info,
                  const DRIVER_INFO_3W *driver) {
  const SetupKind kind = KindOf(type);
  const int contextKind = type == kSetupInitialize ? kContextKindNewConnection : kContextKindSetup;
  uint32_t flags = static_cast<uint32_t>(contextKind) | kSetupOpenFlags;
  if (type == kSetupBatchPresets) flags |= kOpenReadStored;
  SettingsContext *context = UiOpenContext(printer, flags, kModeUi, info, driver);
  if (!context) return 0;
  const char16_t *name = CfgGetPrinterNamePlain(context);
  UisApplyDriverIniFolderKeys(printer, name, context, info);
  UisApplyBatchIniFolderKeys(printer, name, info);
  if (CfgIsWindows2000OrLater()) UisCreateSharedDataFolderOf(context);
  StoreCustomSwitches(context);
  RemoveOldDataFolder(kind, context);
  bool packInstall = UisBatchIniHasPresetsFor(context) != 0;
  UisRunInstallPrograms(context);
  CfgSetItemValue(context, item::kdmOSKind, CfgIsWindows2000OrLater() ? 2 : 1);
  if (kind.ordinary()) UisWriteHelpFileName(context);
  UisApplyFirstRunDefaults(context);
  UisCopyDriverIniToPrinterIni(printer, nullptr, 0, context, kTransferToSharedIni, info, driver);
  if (kind.ordinary()) {
    UisWritePrinterNameValue(printer, info);
    UisWriteDriverNameValue(printer, info);
    uint16_t tables = 0;
    if (!PerGetPrinterData(printer, &tables, sizeof tables, kFontTableCountValue)) {
      UisWriteDefaultFontTablesOnce(printer, context);
    }
  }
  PerDeleteBidiIniSection(context);
  InstallDataAndDefaults(kind, info, packInstall, context);
  UisRepairUserLists(context);
  CfgBroadcastModuleEvent(context, kEventSetupListsRepaired, nullptr);
  if (kind.ordinary()) WriteLocalPrinterData(context);
  if (!kind.refresh) UisWriteLogFileName(kind.ordinary() ? 1 : 0, context);
  if (kind.type == kSetupDriverDefault && devmodeOut) {
    UisRefreshContextFlags(context);
    std::memcpy(devmodeOut, context->buffer, kSetupDevmodeBytes);
  }
  UisPrepareDataFolder(context);
  if (!kind.refresh) {
    if (type == kSetupInitialize) {
      UisSyncRemoteConfig(context);
    } else if (kind.connection() && !kind.firstUse && PerGetNrvlnkConnectionState(context) == 1) {
      UisClearServerInformation(context);
    }
  }
  if (kind.connection() && !kind.refresh && NamesServer(info)) {
    ApplyServerLocks(context);
  }
  UiReleaseContextAs(context, kReleaseKeepFonts);
  return 1;
}

}  // namespace

int UisRunSetup(HANDLE printer, uint8_t *devmodeOut, int type, const PRINTER_INFO_2W *info,
                const DRIVER_INFO_3W *driver) {
  SetupMutexHold hold;
  PRINTER_INFO_2W *fetched = info ? nullptr : static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  if (fetched) info = fetched;
  const bool local = type == kSetupDriverDefault || type == kSetupInitialize || type == kSetupBatchPresets;
  if (local && !CanWriteSetupPrinterData(printer)) {
    CfgFree(fetched);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const int result = RunSetupSteps(printer, devmodeOut, type, info, driver);
  CfgFree(fetched);
  return result;
}
