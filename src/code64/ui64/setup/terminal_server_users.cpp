// Per-user settings on a terminal server: the install-state check, the
// deployment of the user's files, the per-user refresh, the copy of the
// batch-install settings and the correction of entries that still point
// into the shared data folder.
//
// Every step that reads or writes the two per-printer inis holds the named
// mutex for its duration; the contexts opened here pass open flag 0x100,
// opened only while this thread holds it.
#include "ui64/setup/terminal_server_users.hpp"

#include "core/context.hpp"
#include "core/default_section.hpp"
#include "core/devmode.hpp"
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/ini_sections.hpp"
#include "ui64/services/install/install_data_files.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/printer_record.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"
#include "ui64/setup/user_ini_lists.hpp"

namespace item = melv::item;

namespace {

// The batch open adds bit 1 to the refresh flags; both include the flag that says this thread
// already holds the named mutex.
constexpr uint32_t kRefreshOpenFlags = kOpenHoldsTseMutex | kOpenSkipAdminCheck;  // 768
constexpr uint32_t kBatchOpenFlags = kRefreshOpenFlags | 1;                        // 769
constexpr uint32_t kDataFilesRefresh = 0x1000;
// This is the default for both "NstVersion" reads, so a copy that lacks the key yields this value
// and the rule becomes -1.
constexpr int32_t kNoNstVersion = 0xffff;
// This key is written as "1" only after a whole correction succeeds, and the check looks for it
// before anything else, so a finished correction does not run again.
constexpr const char16_t *kTsDoneKey = u"TSIniCorrectDone";

// A stamp or other short value of a section.
void ReadValue(const char16_t *section, const char16_t *key, const char16_t *ini, char16_t *value) {
  UisReadIniText(section, key, u"", value, kUisPathChars, ini);
}

// An empty value counts as absent, the same as a missing key.
bool HasValue(const char16_t *section, const char16_t *key, const char16_t *ini) {
  char16_t value[kUisPathChars];
  ReadValue(section, key, ini, value);
  return value[0] != 0;
}

// Each list entry's companion file (".nsd" / ".nsq") into the user's folder.
void DeployCompanions(const UserIniPaths &paths, const UserListKind &kind) {
  const uint32_t count = UisListCount(kind, paths.section, paths.sharedIni);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t key[64], value[kUisPathChars], source[kUisPathChars], target[kUisPathChars];
    UisListKey(key, kind, n);
    ReadValue(paths.section, key, paths.sharedIni, value);
    // An entry with no safe file part, or whose new extension or target path does not fit, is
    // skipped and the walk goes on.
    if (!UisWithExtension(source, value, kind.companionExt) || !UisPathInFolder(target, paths.userFolder, source))
      continue;
    // The source keeps the entry's own folder, so the companion is copied from beside the listed
    // file into the user's folder under the same file name.
    UisCopyFileIfNeeded(target, source, 2);
  }
}

// The refresh rule of a re-stamped shared copy: the version rule of the two
// copies' "NstVersion", or -1 when either is missing.
int RuleOfReStampedCopy(SettingsContext *context, const UserIniPaths &paths) {
  // Callers already hold the mutex here; the mutex is recursive for its thread, so this hold nests
  // inside theirs.
  SetupMutexHold hold;
  const char16_t *language = CfgGetLanguageSection(context);
  const auto user = static_cast<int32_t>(CfgIniReadInt(language, kNstVersionKey, kNoNstVersion, paths.userIni));
  const auto shared = static_cast<int32_t>(CfgIniReadInt(language, kNstVersionKey, kNoNstVersion, paths.sharedIni));
  // Example: if the user copy has "NstVersion" and the shared copy lacks it, the rule is -1, and
  // the refresh ends with 1 and does nothing.
  if (user == kNoNstVersion || shared == kNoNstVersion) return -1;
  return CfgCompareVersions(static_cast<uint32_t>(user), static_cast<uint32_t>(shared));
}

// The work of a refresh rule in the user's context → false when the
// set-up of the user's copy failed.
bool RunRefreshRule(int rule, HANDLE printer, SettingsContext *context, const PRINTER_INFO_2W *info,
                    const DRIVER_INFO_3W *driver) {
  // This is the rule for types 1 and 3: the user's copy is set up again and the driver ini is
  // copied into the context's ini. A failed set-up makes the refresh answer 0.
  if (rule == kVersionDiscard) {
    if (!UisRunSetup(printer, nullptr, kSetupUserRefresh, info, driver)) return false;
    UisCopyDriverIniToPrinterIni(printer, nullptr, 0, context, kTransferToContextIni, info, driver);
    return true;
  }
  // Every other rule keeps the user's copy: the driver's data files are installed with the refresh
  // flag and the driver ini goes to the shared ini.
  UisInstallDriverDataFiles(context, kDataFilesRefresh);
  if (rule == kVersionConvert) UisRefreshUserLists(printer, context);
  UisCopyDriverIniToPrinterIni(printer, nullptr, 1, context, kTransferToSharedIni, info, driver);
  // The default buffer is rebuilt only under the convert rule, and only when both lock items are
  // nonzero.
  if (rule == kVersionConvert && CfgGetItemValue(context, item::kdmLockInfoLockInfo) &&
      CfgGetItemValue(context, item::kdmLock000InfoBitDefault)) {
    CfgBuildDefaultBuffer(context);
  }
  return true;
}

// One list of the shared copy into the user's copy, each file's sections
// into the user's folder.
void CopyBatchList(const UserIniPaths &paths, const UserListKind &kind) {
  char16_t count[kUisPathChars];
  // The count is copied as its stored text before the walk, while the walk itself visits at most
  // kMostListEntries entries.
  ReadValue(paths.section, kind.countKey, paths.sharedIni, count);
  CfgIniWriteString(paths.section, kind.countKey, count, paths.userIni);
  const uint32_t entries = UisListCount(kind, paths.section, paths.sharedIni);
  for (uint32_t n = 0; n < entries; ++n) {
    char16_t key[64], source[kUisPathChars], target[kUisPathChars];
    UisListKey(key, kind, n);
    ReadValue(paths.section, key, paths.sharedIni, source);
    if (!UisPathInFolder(target, paths.userFolder, source)) continue;
    // The user's entry is re-pointed into the user's folder, and the listed file's sections are
    // copied there under the same file name.
    CfgIniWriteString(paths.section, key, target, paths.userIni);
    UisCopySettingsFileSections(source, target, paths.section, kind.hasCondition, kind.hasCondition,
                                kLongSectionCopyChars);
    UisListKey(key, kind, n, u"Name");
    // Name and, for presets, Comment are copied only when the key exists in the shared copy; a
    // present but empty value is still copied.
    UisCopyKeyIfPresent(paths.section, key, paths.sharedIni, paths.section, paths.userIni);
    if (kind.hasComment) {
      UisListKey(key, kind, n, u"Comment");
      UisCopyKeyIfPresent(paths.section, key, paths.sharedIni, paths.section, paths.userIni);
    }
  }
}

// One list of the user's copy re-pointed from the shared folder into the
// user's → false when an entry or its name is missing.
bool RepointList(const UserIniPaths &paths, const UserListKind &kind) {
  const uint32_t count = UisListCount(kind, paths.section, paths.userIni);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t key[64], value[kUisPathChars], target[kUisPathChars];
    UisListKey(key, kind, n);
    ReadValue(paths.section, key, paths.userIni, value);
    bool hasSlash = false;
    for (const char16_t *p = value; *p; ++p) hasSlash = hasSlash || *p == u'\\';
    // Entries must be full paths. Example: "set.nsd" has no backslash and ends the whole
    // correction as incomplete.
    if (!hasSlash) return false;
    // Only entries whose folder is exactly the shared folder move. Example: "<shared>\set.nsd"
    // becomes "<user>\set.nsd" with its sections copied over, while an entry in a subfolder or
    // elsewhere stays as it is.
    if (UisLiesInFolder(value, paths.sharedFolder) && UisPathInFolder(target, paths.userFolder, value)) {
      CfgIniWriteString(paths.section, key, target, paths.userIni);
      UisCopySettingsFileSections(value, target, paths.section, kind.hasCondition, kind.hasCondition,
                                  kLongSectionCopyChars);
    }
    UisListKey(key, kind, n, u"Name");
    // Every entry, moved or not, needs a non-empty Name.
    if (!HasValue(paths.section, key, paths.userIni)) return false;
  }
  return true;
}

}  // namespace

int UisCompareInstallStamps(HANDLE printer, int *state, const PRINTER_INFO_2W *info) {
  int ignored = 0;
  // A null state is allowed; the answer then only reports whether the paths could be built.
  if (!state) state = &ignored;
  *state = kUserStateCurrent;
  UserIniPaths paths;
  // Only the user path is needed at first; a failure answers 0 with the state already set to
  // current.
  if (!UisBuildUserIniPaths(printer, info, kNeedUser, &paths)) return 0;
  // A missing user ini is reported as missing without building the shared path or taking the
  // mutex.
  if (!CfgFileExists(paths.userIni)) {
    *state = kUserStateMissing;
    return 1;
  }
  if (!UisBuildUserIniPaths(printer, info, kNeedUser | kNeedShared, &paths)) return 0;
  SetupMutexHold hold;
  char16_t user[kUisPathChars], firstShared[kUisPathChars];
  ReadValue(paths.section, kDrvInstTimeKey, paths.userIni, user);
  ReadValue(paths.section, kDrvFirstInstTimeKey, paths.sharedIni, firstShared);
  *state = kUserStateMissing;
  if (user[0] && UisCompareInstallTimes(user, firstShared) >= 0) {
    char16_t shared[kUisPathChars];
    ReadValue(paths.section, kDrvInstTimeKey, paths.sharedIni, shared);
    *state = kUserStateCurrent;
    // Equal stamps stay current; only a shared install stamp later than the user's asks for a
    // refresh.
    if (shared[0] && UisCompareInstallTimes(shared, user) > 0) {
      uint32_t adminChange = 0;
      // The printer's "AdminChange" data chooses state 3 over state 2; a failed read counts as no
      // change.
      const bool changed = PerGetPrinterData(printer, &adminChange, sizeof adminChange, u"AdminChange") &&
                           adminChange != 0;
      *state = changed ? kUserStateAdminChanged : kUserStateReStamped;
    }
  }
  return 1;
}

int UisGetUserInstallState(HANDLE printer, int *state, const PRINTER_INFO_2W *info) {
  return UisCompareInstallStamps(printer, state, info);
}

int UisDeployUserSettingFiles(HANDLE printer) {
  UisPrinterRecord record(printer, nullptr);
  UserIniPaths paths;
  // The user's data folder and its missing parents are created before any companion is copied; any
  // failure answers 0.
  if (!record.get() || !UisBuildUserIniPaths(printer, record.get(), kNeedUser | kNeedShared, &paths) ||
      !UisCreateFolderLevels(paths.userFolder)) {
    return 0;
  }
  SetupMutexHold hold;
  DeployCompanions(paths, kPresetList);
  DeployCompanions(paths, kQualityList);
  return 1;
}

int UisRefreshUserSettings(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  // The mutex is taken before the context opens, because the refresh open flags declare that this
  // thread holds it.
  SetupMutexHold hold;
  SettingsContext *context = UiOpenContext(printer, kRefreshOpenFlags, kModeUi, info, driver);
  if (!context) return 0;
  int rule = kVersionDiscard;
  // Only type 2 compares versions; types 1 and 3 keep the discard rule.
  if (type == kUserRefreshReStamped) {
    UserIniPaths paths;
    if (!UisBuildUserIniPaths(printer, info, kNeedUser | kNeedShared, &paths)) {
      // Every return after the open releases the context with the same release kind.
      UiReleaseContextAs(context, kReleaseKeepFonts);
      return 0;
    }
    rule = RuleOfReStampedCopy(context, paths);
    // A negative rule ends the refresh with 1, with no work done and no new stamp.
    if (rule < 0) {
      UiReleaseContextAs(context, kReleaseKeepFonts);
      return 1;
    }
  }
  // Job control and notification flags are loaded into the context before any rule runs.
  UisSyncJobControlAtSetup(context);
  CfgLoadPrintNotificationFlags(context, 1);
  int result = 0;
  if (RunRefreshRule(rule, printer, context, info, driver)) {
    UisSetUserDefaultFolders(printer);
    // The user's stamp is written only after the rule succeeded, and the data folder is prepared
    // only when the stamp is written.
    if (UisStampInstall(printer, kInstallTypeSetup, kStampUser, info, driver)) {
      UisPrepareDataFolder(context);
      result = 1;
    }
  }
  UiReleaseContextAs(context, kReleaseKeepFonts);
  return result;
}

int UisInstallUserFiles(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisRefreshUserSettings(printer, type, info, driver);
}

int UisCopyBatchSettingsToUser(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  UserIniPaths paths;
  if (!UisBuildUserIniPaths(printer, info, kNeedUser | kNeedShared, &paths)) return 1;
  SetupMutexHold hold;
  char16_t batchFile[kUisPathChars];
  // Without "DefaultNst" in the shared copy, nothing is copied and the answer is 0.
  if (!HasValue(paths.section, u"DefaultNst", paths.sharedIni)) return 0;
  UisCopyKeyIfPresent(paths.section, u"DefaultNst", paths.sharedIni, paths.section, paths.userIni);
  ReadValue(paths.section, u"BatchInstNst", paths.sharedIni, batchFile);
  // If "BatchInstNst" is empty, "DefaultNst" has still been copied and the answer is 0.
  if (!batchFile[0]) return 0;
  CfgIniWriteString(paths.section, u"BatchInstNst", batchFile, paths.userIni);
  SettingsContext *context = UiOpenContext(printer, kBatchOpenFlags, kModeUi, info, driver);
  // If the context cannot open, the answer is 1, with both keys already written to the user's
  // copy.
  if (!context) return 1;
  // The file's settings, custom sizes and stamps, read from its language
  // section as the batch install reads them.
  const char16_t *language = CfgGetLanguageSection(context);
  // With no language section, the imports and the item write are skipped, but the lists are still
  // copied.
  if (language && language[0]) {
    UisImportBatchSettingsFile(batchFile, language, context);
    UisImportBatchFreeSizes(batchFile, language, context);
    UisImportBatchStamps(batchFile, language, context);
    // After all three imports, the imported items of the extended area are written back for the
    // printer.
    PerWriteItemsByClass(printer, context, StorageArea::Extended, WritePassFlags::None);
  }
  CopyBatchList(paths, kPresetList);
  CopyBatchList(paths, kQualityList);
  UiReleaseContextAs(context, kReleaseKeepFonts);
  return 0;
}

int UisCopyBatchSettingsFiles(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisCopyBatchSettingsToUser(printer, info, driver);
}

int UisRefreshUserAndCopyBatch(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  if (!UisRefreshUserSettings(printer, type, info, driver)) return 0;
  // The batch copy's answer is inverted: its 1 (failure) becomes 0 and its 0 becomes 1.
  return UisCopyBatchSettingsToUser(printer, info, driver) == 1 ? 0 : 1;
}

int UisCheckTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W *info) {
  if (!info) return kTsCorrectionDone;
  UserIniPaths paths;
  if (!UisBuildUserIniPaths(printer, info, kNeedUser, &paths)) return kTsCorrectionFailed;
  if (!CfgFileExists(paths.userIni)) return kTsCorrectionIncomplete;
  // The done key is checked before the preset count, so a finished user copy is not checked
  // further.
  if (HasValue(paths.section, kTsDoneKey, paths.userIni)) return kTsCorrectionDone;
  return HasValue(paths.section, kPresetList.countKey, paths.userIni) ? kTsCorrectionNeeded
                                                                       : kTsCorrectionIncomplete;
}

int UisCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W *info) {
  UserIniPaths paths;
  if (!UisBuildUserIniPaths(printer, info, kNeedUser | kNeedShared, &paths)) return kTsCorrectionFailed;
  SetupMutexHold hold;
  // If either list fails, or the default folders cannot be set, the done key stays unwritten, so
  // the check can ask for the correction again.
  if (!RepointList(paths, kPresetList) || !RepointList(paths, kQualityList)) return kTsCorrectionIncomplete;
  if (!UisSetUserDefaultFolders(printer)) return kTsCorrectionIncomplete;
  CfgIniWriteString(paths.section, kTsDoneKey, u"1", paths.userIni);
  return kTsCorrectionDone;
}
