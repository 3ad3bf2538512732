// The refresh of a connection's client data: when the printer announces a
// client data folder, the shared per-printer ini is brought to the driver's
// settings version by the "NstVersion" it carries.
//
// The refresh opens its contexts with open flag 0x100 (the caller holds the
// named mutex), so it holds the mutex for its whole run: two processes
// refreshing one connection at once never write the same files together.
#include "core/context.hpp"
#include "core/default_section.hpp"
#include "core/devmode.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/system_services.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/install/folder_keys.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/install/install_data_files.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kRefreshOpenFlags = kOpenHoldsTseMutex | kOpenSkipAdminCheck;
constexpr uint32_t kDataFilesRefresh = 0x1000;
constexpr int32_t kNoNstVersion = 0xffff;

struct RefreshTarget {
  HANDLE printer;
  const char16_t *iniPath;
  const char16_t *section;
  const PRINTER_INFO_2W *info;
  const DRIVER_INFO_3W *driver;
};

// The data files refreshed in a context of their own; the lists and the
// default buffer only for a newer minor version.
int RefreshDataFiles(const RefreshTarget &target, bool full) {
  SettingsContext *context = UiOpenContext(target.printer, kRefreshOpenFlags, kModeUi, target.info, target.driver);
  if (!context) return 0;
  UisSyncJobControlAtSetup(context);
  UisInstallDriverDataFiles(context, kDataFilesRefresh);
  if (full) UisRefreshUserLists(target.printer, context);
  UisCopyDriverIniToPrinterIni(target.printer, nullptr, 1, context, kTransferToSharedIni, target.info, target.driver);
  if (full && CfgGetItemValue(context, item::kdmLockInfoLockInfo) &&
      CfgGetItemValue(context, item::kdmLock000InfoBitDefault)) {
    CfgBuildDefaultBuffer(context);
  }
  UiReleaseContextAs(context, kReleaseKeepFonts);
  return 1;
}

// A settings version of another major: the connection is set up again.
int SetUpAgain(const RefreshTarget &target) {
  if (!UisRunSetup(target.printer, nullptr, kSetupConnection, target.info, target.driver)) return 0;
  SettingsContext *context = UiOpenContext(target.printer, kRefreshOpenFlags, kModeUi, target.info, target.driver);
  if (!context) return 0;
  UisSyncJobControlAtSetup(context);
  UiReleaseContextAs(context, kReleaseKeepFonts);
  return 1;
}

}  // namespace

int UisRefreshClientSettings(HANDLE printer, const char16_t *iniPath, const char16_t *section,
                             const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  SetupMutexHold hold;
  char16_t ownPath[kUisPathChars];
  char16_t ownSection[kUisPathChars];
  if (!iniPath) {
    if (!UisGetStampIniPath(printer, kStampShared, info, ownPath)) return 0;
    iniPath = ownPath;
  }
  if (!section) {
    if (!UisGetSetupSection(printer, info, ownSection)) return 0;
    section = ownSection;
  }
  const auto stored = static_cast<int32_t>(CfgIniReadInt(section, kNstVersionKey, kNoNstVersion, iniPath));
  const auto current = static_cast<uint32_t>(CfgGetConstant(nullptr, ConstantSlot::PrivateVersion));
  const int rule = stored == kNoNstVersion ? kVersionDiscard : CfgCompareVersions(static_cast<uint32_t>(stored), current);
  const RefreshTarget target{printer, iniPath, section, info, driver};
  int done = 0;
  if (rule == kVersionKeep) {
    if (UisHasCurrentInstallVersion(iniPath, section)) return 1;
    done = RefreshDataFiles(target, false);
  } else if (rule == kVersionConvert) {
    done = RefreshDataFiles(target, true);
  } else {
    done = SetUpAgain(target);
  }
  if (!done) return 0;
  char16_t version[12];
  UisFormatNumber(version, current);
  CfgIniWriteString(section, kNstVersionKey, version, iniPath);
  UisWriteInstallVersion(iniPath, section);
  UisSetDataFolderRights(printer);
  return 1;
}

int UisCheckClientDataFolder(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  if (!info || !info->pServerName || !info->pServerName[0] || !CfgIsWindows2000OrLater()) return 1;
  char16_t folder[kUisPathChars];
  const int resolved = PerGetSettingsDirFromPrinterDataEx(printer, kClientFolderValue, folder, kUisPathChars, info);
  if (resolved < 0) return 0;
  if (resolved != 1) return 1;
  return UisRefreshClientSettings(printer, nullptr, nullptr, info, driver);
}
