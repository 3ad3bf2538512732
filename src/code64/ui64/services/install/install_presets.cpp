// Install presets, quality files and the preset refreshes of the UI (see
// install_presets.hpp).
#include "ui64/services/install/install_presets.hpp"

#include <cstring>

#include "core/devmode_merge.hpp"
#include "core/dialog_ids.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_names.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_file_checks.hpp"
#include "core/system_services.hpp"
#include "plat/format.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace item = melv::item;

namespace {

// Path and list values from the default settings file are read into buffers of this many
// characters.
constexpr int kListPathChars = MAX_PATH;
// Default of the count read, so a missing "NumDefqualityfiles" key reads as this value and counts
// as no files.
constexpr uint32_t kNoCount = 0xffff;
constexpr uint32_t kMostFiles = 65534;
constexpr uint16_t kIconInformation = 0x40;  // MB_ICONINFORMATION
constexpr uint16_t kIconExclamation = 0x30;  // MB_ICONEXCLAMATION
constexpr int kAnswerOk = 1;                 // IDOK
constexpr uint32_t kRefreshPresetFlags = kPresetsAdd | kPresetsTested | kPresetsOnlyNew;
// The printer-level items a default settings file carries.
constexpr uint16_t kPrinterItemsFirst = 10001;
constexpr uint16_t kPrinterItemsLast = 10434;
constexpr uint16_t kDeviceTextItemsFirst = 1453;
constexpr uint16_t kDeviceTextItemsLast = 1543;

// True for "C:\x"; false for a UNC path, a relative name or an empty one.
bool HasDriveLetter(const char16_t *path) { return path && path[0] && path[1] == u':'; }

// One quality file's steps → its copy result under bit 2 (1 when the
// target was missing or kept), 1 without bit 2.
int ImportQualityFile(const char16_t *source, const char16_t *section, uint32_t flags, SettingsContext *context) {
  char16_t target[kListPathChars] = {};
  // The target copy is named from the source by CfgBuildNsrPath; without a name nothing is done
  // and the file answers 0.
  if (!CfgBuildNsrPath(target, source, kListPathChars, context) || !target[0]) return 0;
  const bool install = (flags & kQualityInstall) != 0;
  if (flags & kQualityAdd) {
    char16_t name[kListPathChars] = {};
    UisReadQualityName(source, section, name);
    // Under the add flag the set's name, read from the source, is appended to the list
    // UisImportQualityFiles cleared.
    UisAppendQualityListEntry(context, target, name);
    if (flags & kQualityRewriteCopies) CfgCopySettingsFile(target, source, kFileQualitySet, context);
  }
  int result = 1;
  if (flags & kQualityRefreshFiles) {
    result = CfgCopyFileFromDriverDir(source, nullptr, 2, context);
    // Under the install flag a failed refresh from the driver folder is tried once more.
    if (!result && install) result = CfgCopyFileFromDriverDir(source, nullptr, 2, context);
    // A missing target is created only under the install flag, filled with settings when it
    // carries no version, and counts as 1 whatever happened.
    if (!CfgFileExists(target)) {
      if (install) {
        CfgCopyFileFromDriverDir(target, CfgFindFileName(source), kCopyIfMissing, context);
        if (!CfgHasNstVersion(target, context)) CfgCopySettingsFile(target, source, kFileQualitySet, context);
      }
      result = 1;
    } else if (!(flags & kQualityKeepCopies)) {
      CfgCopySettingsFile(target, source, kFileQualitySet, context);
    }
  }
  if (flags & kQualityDeleteCopies) CfgDeleteFile(target);
  return result;
}

// Asks before presets are dropped.
int ConfirmDrop(SettingsContext *context) {
  return UiMessageBoxStyled(context, nullptr, kPresetDropMessage, kIconExclamation, kUiButtonsOkCancel) ==
         kAnswerOk;
}

void WritePresetRefreshDone(SettingsContext *context) {
  // The done mark goes to the printer's ini section, which UisRunFirstUsePresetRefresh checks, and
  // also into binary printer data.
  CfgIniWriteString(CfgGetPrinterSection(context), u"PresetRefresh", u"1", CfgGetPrinterIniPath(context));
  DWORD one = 1;
  // SetPrinterDataW takes a non-const name pointer, hence the cast.
  SetPrinterDataW(context->printer, const_cast<LPWSTR>(u"PresetRefresh"), REG_BINARY, reinterpret_cast<LPBYTE>(&one),
                  sizeof one);
}

}  // namespace

int UisImportQualityFiles(const char16_t *file, const char16_t *section, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work || !file || !section) return 0;
  // The add flag starts the quality list empty, so it ends up holding only this file's entries.
  if (flags & kQualityAdd) UisClearQualityList(context);
  const uint32_t count = CfgIniReadInt(section, u"NumDefqualityfiles", static_cast<int32_t>(kNoCount), file);
  if (count == kNoCount || count == 0) return 1;
  if (!HasDriveLetter(CfgGetPrinterIniPath(context))) return 0;
  // Counts above 65534 are cut; keys run from "Defqualityfiles1" up to the last number.
  const uint32_t last = count > kMostFiles ? kMostFiles : count;
  int result = 1;
  for (uint32_t n = 1; n <= last; ++n) {
    char16_t key[32];
    wsprintfW(key, u"Defqualityfiles%u", n);
    char16_t source[kListPathChars] = {};
    // An empty or missing entry, or one whose path cannot be expanded, is skipped without changing
    // the result.
    if (CfgIniReadString(section, key, u"", source, kListPathChars, file) == 0) continue;
    if (!CfgExpandPathIfValid(source, kListPathChars, context)) continue;
    const int copied = ImportQualityFile(source, section, flags, context);
    // Only the refresh flag makes the answer follow the copies, and then it is the last handled
    // file's, not a combination.
    if (flags & kQualityRefreshFiles) result = copied;
  }
  // The done mark is written into the default settings file itself, only under the install flag
  // and a non-zero last result.
  if ((flags & kQualityInstall) && result) CfgIniWriteString(section, u"DrvInstQualityDone", u"1", file);
  return result;
}

int UisImportInstallPresets(const char16_t *file, const char16_t *section, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work || !file || !section) return 0;
  PerTransferItemRange(file, kFileImport, context, section, nullptr, kPrinterItemsFirst, kPrinterItemsLast);
  PerTransferItemRange(file, kFileImport, context, section, nullptr, kDeviceTextItemsFirst, kDeviceTextItemsLast);
  const int presets = PerImportPresetFiles(file, section, flags | kPresetsAdd, context, 0, nullptr);
  const int qualities = UisImportQualityFiles(file, section, flags | kQualityAdd, context);
  // Both imports run even when the first one fails.
  return presets && qualities ? 1 : 0;
}

int UisRefreshInstallPresets(SettingsContext *context, int ask) {
  if (!context || !context->work) return 0;
  static_assert(kRefreshPresetFlags == 193);
  // The refresh itself is PerRefreshPresetListAsking's; ConfirmDrop is passed as its question only
  // when ask is set.
  return PerRefreshPresetListAsking(context, ask ? ConfirmDrop : nullptr);
}

int UisRefreshPresetList(SettingsContext *context, int ask) { return UisRefreshInstallPresets(context, ask); }

int UisRunFirstUsePresetRefresh(SettingsContext *context, int kind) {
  if (!context || !context->work) return 0;
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *section = CfgGetPrinterSection(context);
  const bool packInstalled = CfgIniReadInt(section, u"PackInstallDone", 0, ini) == 1;
  // From the printer sheet the refresh is skipped after a pack install or when the no-permission
  // or bi-direct item is set.
  if (kind == kFirstUsePrinterSheet) {
    if (packInstalled) return 1;
    if (CfgGetItemValue(context, item::kdmNoPermission) || CfgGetItemValue(context, item::kdmBiDirect)) return 1;
  }
  // A document sheet on a bi-direct or pack-installed printer runs as the printer-applied kind: no
  // message, no dialog, no terminal-server check.
  if (kind == kFirstUseDocumentSheet && (CfgGetItemValue(context, item::kdmBiDirect) || packInstalled)) {
    kind = kFirstUsePrinterApplied;
  }
  // A refresh already done for this printer ends here; only the ini mark is read, not the printer
  // data.
  if (CfgIniReadInt(section, u"PresetRefresh", 0, ini) != 0) return 1;
  const bool terminalServer = CfgIsTerminalServer(context->printer) != 0;
  // Sheets on a terminal server end without refreshing and without the mark, so they stop here
  // every time; the printer-applied kind goes on.
  if (kind == kFirstUsePrinterSheet) {
    if (terminalServer) return 1;
    UiMessageBoxStyled(context, nullptr, kFirstUseRefreshMessage, kIconInformation, kUiButtonsOk);
  } else if (kind == kFirstUseDocumentSheet) {
    if (terminalServer) return 1;
    UiMessageBoxStyled(context, nullptr, kFirstUseRefreshMessage, kIconInformation, kUiButtonsOk);
    // Not confirmed: the next document sheet asks again. The dialog offers
    // no Cancel meanwhile.
    context->work->pages.optionCancelHidden = 1;
    const int confirmed = UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_OPTION, GetActiveWindow());
    context->work->pages.optionCancelHidden = 0;
    if (!confirmed) return 1;
    // The device items are written only after the option dialog was confirmed, before the refresh.
    PerWriteItemsByClass(context->printer, context, StorageArea::Device, WritePassFlags::None);
  }
  // The refresh runs without asking, and the mark is written whatever it answered.
  UisRefreshInstallPresets(context, 0);
  WritePresetRefreshDone(context);
  return 1;
}
