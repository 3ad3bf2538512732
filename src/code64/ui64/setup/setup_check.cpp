// The set-up check every printer entry point of melvui runs before its
// work: the client-side-rendering correction, a connection's first use or
// version refresh, and the client or per-user refresh.
//
// A connection's first use runs the set-up into the shared per-printer ini;
// two processes using a new connection at once would both run it. The
// check holds the named mutex around the connection steps and reads
// "BatchInstallDone" and "DrvInstVersion" only once it holds it, so the
// second process finds the first one's work done.
#include "ui64/setup/setup_check.hpp"

#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/setup/csr_cleanup.hpp"
#include "ui64/services/install/install_data_files.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_mutex.hpp"
#include "ui64/setup/terminal_server_users.hpp"

namespace {

constexpr uint32_t kVersionRefreshOpenFlags = kOpenSkipAdminCheck;  // takes the mutex as usual
constexpr uint32_t kDataFilesRefresh = 0x1000;
constexpr const char16_t *kTsIniCorrectDoneKey = u"TSIniCorrectDone";
constexpr const char16_t *kPresetCountKey = u"Count";

bool IsConnection(const PRINTER_INFO_2W *info) { return info->pServerName && info->pServerName[0]; }

// The client-side-rendering check and correction of one per-printer ini →
// false on failure. An ini unchanged since a correction found it clean
// (its done mark missing then, and still), or one found done or missing,
// needs nothing, and the look needs no mutex: it is as good as one made a
// moment earlier under it. Anything else is looked at again under the
// mutex.
bool CorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W *info, int target) {
  if (!CfgIsVistaOrLater()) return true;
  char16_t ini[kUisPathChars] = {};
  if (!UisBuildCsrTargetIni(ini, printer, info, target)) return false;
  if (UisCsrIniFoundClean(ini) || UisCheckCsrIniFile(ini) == 0) return true;
  SetupMutexHold hold;
  if (UisCheckCsrIniFile(ini) == 2) UisCorrectCsrIniFile(ini, 1);
  return true;
}

// A set-up connection whose install version changed: its data files and
// lists refreshed, then the new version written.
void RefreshConnectionVersion(HANDLE printer, const char16_t *iniPath, const char16_t *section,
                              const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  SettingsContext *context = UiOpenContext(printer, kVersionRefreshOpenFlags, kModeUi, info, driver);
  if (!context) return;
  UisInstallDriverDataFiles(context, kDataFilesRefresh);
  UisRefreshUserLists(printer, context);
  UisPrepareDataFolder(context);
  UiReleaseContextAs(context, kReleaseKeepFonts);
  UisWriteInstallVersion(iniPath, section);
}

// A connection's first use off a terminal server: the whole set-up, then
// the user's files.
int FirstUseOfConnection(HANDLE printer, const char16_t *iniPath, const char16_t *section,
                         const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  UiSetSetupInProgress(1);
  const int setUp = UisRunSetup(printer, nullptr, kSetupFirstUse, info, driver);
  UiSetSetupInProgress(0);
  // Without a default settings file nothing else marks the connection set
  // up, and every later use would run the whole set-up again.
  if (setUp) CfgIniWriteString(section, kBatchInstallDoneKey, u"1", iniPath);
  UisStampInstall(printer, kInstallTypeSetup, kStampShared, info, driver);
  UisWriteInstallVersion(iniPath, section);
  if (!UisDeployUserSettingFiles(printer)) return 0;
  return UisRefreshUserAndCopyBatch(printer, kUserRefreshNew, info, driver);
}

// Step 3: a connection's first use or version refresh → 0 on failure.
int CheckConnection(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  char16_t section[kUisPathChars];
  char16_t iniPath[kUisPathChars];
  if (!UisGetSetupSection(printer, info, section) || !UisGetStampIniPath(printer, kStampShared, info, iniPath)) return 1;
  SetupMutexHold hold;
  if (CfgIniReadInt(section, kBatchInstallDoneKey, 0, iniPath) != 0) {
    if (!UisHasCurrentInstallVersion(iniPath, section)) RefreshConnectionVersion(printer, iniPath, section, info, driver);
    return 1;
  }
  if (CfgIsTerminalServerCachedFor(printer, driver)) {
    CfgIniWriteString(section, kBatchInstallDoneKey, u"1", iniPath);
    UisWriteInstallVersion(iniPath, section);
    return 1;
  }
  return FirstUseOfConnection(printer, iniPath, section, info, driver);
}

// A fresh deployment without presets ("Count" missing or empty) would be
// taken by the terminal-server check as incomplete and deployed again, with
// a whole set-up, at every call; it holds no entries of the shared folder,
// so its correction is marked done. A copy with presets is left to the
// correction, which marks itself at the next check.
void MarkFreshDeployment(HANDLE printer, const PRINTER_INFO_2W *info) {
  char16_t section[kUisPathChars];
  char16_t userIni[kUisPathChars];
  if (!UisGetSetupSection(printer, info, section) || !UisGetStampIniPath(printer, kStampUser, info, userIni)) return;
  char16_t count[kUisPathChars];
  if (UisReadIniText(section, kPresetCountKey, u"", count, kUisPathChars, userIni) == 0) {
    CfgIniWriteString(section, kTsIniCorrectDoneKey, u"1", userIni);
  }
}

// Steps 5 and 6: a terminal-server user's copy corrected, deployed or
// refreshed → 0 on failure.
int CheckTerminalServerUser(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  char16_t profile[kUisPathChars];
  if (!CfgGetUserProfileDirFor(profile, static_cast<int>(kUisPathChars), printer, info, 0)) return 1;
  // One hold over the user's steps: each would take the mutex in turn, and
  // the per-user refresh's contexts rely on it being held.
  SetupMutexHold hold;
  if (!CorrectCsrIni(printer, info, kCsrTargetUser)) return 0;
  if (CfgIsVistaOrLater() && !UisCorrectLocalLowIni(printer, info)) return 0;
  int answer = UisCheckTsIniCorrection(printer, info);
  if (answer == kTsCorrectionNeeded) answer = UisCorrectTsIni(printer, info);
  if (answer == kTsCorrectionFailed) return 0;
  int state = kUserStateCurrent;
  if (!UisGetUserInstallState(printer, &state, info)) return 0;
  if (answer == kTsCorrectionIncomplete) state = kUserStateMissing;
  switch (state) {
    case kUserStateMissing:
      if (!UisDeployUserSettingFiles(printer)) return 0;
      if (!UisRefreshUserAndCopyBatch(printer, kUserRefreshNew, info, driver)) return 0;
      MarkFreshDeployment(printer, info);
      return 1;
    case kUserStateReStamped:
    case kUserStateAdminChanged:
      return UisRefreshUserAndCopyBatch(printer, state, info, driver);
    default:
      return 1;
  }
}

int CheckWithRecords(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  if (info) {
    if (!CorrectCsrIni(printer, info, kCsrTargetShared)) return 0;
    if ((flags & kSetupAllowConnectionSetup) && IsConnection(info) && !CheckConnection(printer, info, driver)) return 0;
  }
  if (!CfgIsTerminalServerCachedFor(printer, driver)) return UisCheckClientDataFolder(printer, info, driver);
  return CheckTerminalServerUser(printer, info, driver);
}

}  // namespace

int UisEnsureSetupDone(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  PRINTER_INFO_2W *ownInfo = info ? nullptr : static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  DRIVER_INFO_3W *ownDriver = driver ? nullptr : static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer, 3));
  const int result = CheckWithRecords(printer, flags, info ? info : ownInfo, driver ? driver : ownDriver);
  CfgFree(ownDriver);
  CfgFree(ownInfo);
  return result;
}
