// The pull of a terminal-server user's lists from the last full sync's
// copies in the printer folder (see remote_config_sync.hpp): the markers
// that decide it, the user lists copied into the user's per-printer ini
// with their files re-pointed, the presets and quality sets imported and
// kept, and the bidi ini copy applied.
#include <cstring>

#include "core/data_folders.hpp"
#include "core/feature_modules.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/text.h"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/services/settings/user_settings_files.hpp"
#include "ui64/setup/remote_config_session.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/terminal_server_users.hpp"

namespace item = melv::item;
using melv::ui::JoinText;
using melv::ui::remote::kNrvlnkConnection;
using melv::ui::remote::kNrvlnkIni;
using melv::ui::remote::kPresetEntries;
using melv::ui::remote::kQualityEntries;
using melv::ui::remote::RemoteUse;

namespace {

// Install states after which the pull may run (with the set-up check for
// the ones that are not 0).
constexpr int kStateCurrent = 0;
constexpr int kStateDeploy = 1;
constexpr int kStateFive = 5;

// A preset imported from the server is kept as its preset image.
void StorePresetImage(SettingsContext *context, const char16_t *key) {
  CfgPresetImageCache(context, key, kPresetImageStore);
}

// A quality set has no image: it is saved, as the UI saves one, into the
// file its entry names, under the name the server gave it. Without this the
// import would be undone by the history and leave nothing behind.
void StoreQualitySet(SettingsContext *context, const char16_t *key) {
  char16_t nameKey[64], name[kPathChars] = {};
  if (!JoinText(nameKey, 64, {key, u"Name"})) return;
  CfgIniReadString(CfgGetPrinterSection(context), nameKey, u"", name, kPathChars, CfgGetPrinterIniPath(context));
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmUserSetName), name);
  UisSaveQualityEntry(context, key);
}

// One list of the per-printer ini: "<count key>" and per entry the file
// key "<list><n>" with its text keys; how an imported entry is kept.
struct ListKeys {
  const char16_t *countKey;
  const char16_t *list;
  const char16_t *const *textKeys;
  size_t textKeyCount;
  uint32_t limit;
  uint32_t importFlags;
  void (*store)(SettingsContext *context, const char16_t *key);
};

constexpr const char16_t *kPresetTexts[] = {u"Name", u"Comment"};
constexpr const char16_t *kQualityTexts[] = {u"Name"};
constexpr ListKeys kLists[] = {
    {u"Count", u"PresetList", kPresetTexts, 2, kPresetEntries, kTransferPresetSet, StorePresetImage},
    {u"QualityCount", u"QualityList", kQualityTexts, 1, kQualityEntries, kTransferQualitySet, StoreQualitySet},
};

// The paths the copy works between, copied out of the work area.
struct PullPaths {
  char16_t copy[kPathChars] = {};     // the printer folder's copy of the per-printer ini
  char16_t folder[kPathChars] = {};   // the printer folder
  char16_t shared[kPathChars] = {};   // the shared data folder
  char16_t target[kPathChars] = {};   // the context's per-printer ini
  char16_t section[kPathChars] = {};  // the local printer's section
};

bool PathsOf(SettingsContext *context, PullPaths &paths) {
  char16_t iniName[kPathChars];
  const char16_t *target = CfgGetPrinterIniPath(context);
  if (!target || !JoinText(paths.target, kPathChars, {target}) || !paths.target[0]) return false;
  const char16_t *section = CfgGetPrinterSection(context);
  if (!section || !JoinText(paths.section, kPathChars, {section})) return false;
  return melv::ui::remote::PrinterIniName(context, iniName) &&
         melv::ui::remote::PrinterFolder(context, paths.folder, false) &&
         JoinText(paths.copy, kPathChars, {paths.folder, u"\\", iniName}) &&
         CfgGetSharedDataDir(paths.shared, kPathChars, context) > 0;
}

// The shared per-printer ini is the one the pull must leave alone.
bool IsSharedIni(const PullPaths &paths) {
  char16_t shared[kPathChars];
  return JoinText(shared, kPathChars, {paths.shared, u"\\", CfgFindFileName(paths.target)}) &&
         melv::ui::EqualNoCase(shared, paths.target);
}

void KeyOf(char16_t (&key)[64], const char16_t *list, uint32_t n, const char16_t *suffix) {
  char16_t digits[12];
  wsprintfW(digits, u"%u", n);
  JoinText(key, 64, {list, digits, suffix});
}

// The entries of one list, server printer's section of the copy to the
// local printer's section; the files re-pointed to the shared data folder
// (a server path naming no safe file part leaves the entry empty).
uint32_t CopyListEntries(const ListKeys &list, const char16_t *serverSection, const PullPaths &paths) {
  uint32_t count = CfgIniReadInt(serverSection, list.countKey, 0, paths.copy);
  if (count > list.limit) count = list.limit;
  char16_t text[kPathChars];
  wsprintfW(text, u"%u", count);
  CfgIniWriteString(paths.section, list.countKey, text, paths.target);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t key[64], local[kPathChars] = {};
    KeyOf(key, list.list, n, u"");
    CfgIniReadString(serverSection, key, u"", text, kPathChars, paths.copy);
    if (!melv::ui::remote::LocalFileOfServerPath(text, paths.shared, local)) local[0] = 0;
    CfgIniWriteString(paths.section, key, local, paths.target);
    for (size_t k = 0; k < list.textKeyCount; ++k) {
      KeyOf(key, list.list, n, list.textKeys[k]);
      CfgIniReadString(serverSection, key, u"", text, kPathChars, paths.copy);
      CfgIniWriteString(paths.section, key, text, paths.target);
    }
  }
  return count;
}

// Each entry's file, as the full sync copied it into the printer folder,
// imported from the server printer's section and kept. The settings come
// back as they were.
void ImportListFiles(SettingsContext *context, const ListKeys &list, uint32_t count, const char16_t *serverSection,
                     const PullPaths &paths) {
  CfgPushHistory(context);
  for (uint32_t n = 0; n < count; ++n) {
    char16_t key[64], server[kPathChars], local[kPathChars];
    KeyOf(key, list.list, n, u"");
    if (CfgIniReadString(serverSection, key, u"", server, kPathChars, paths.copy) == 0) continue;
    if (!melv::ui::remote::LocalFileOfServerPath(server, paths.folder, local)) continue;
    CfgTransferListSection(context, serverSection, list.importFlags, 0, local);
    list.store(context, key);
  }
  CfgPopHistory(context, 1);
}

void CopyServerUserLists(RemoteUse &use) {
  SettingsContext *context = use.context();
  PullPaths paths;
  if (!PathsOf(context, paths) || IsSharedIni(paths)) return;
  char16_t serverSection[kPathChars];
  if (!JoinText(serverSection, kPathChars, {use.api()->serverPrinterName}) || !serverSection[0]) return;
  UisCopyFreeSizeAndStampLists(paths.target, paths.copy, context);
  uint32_t counts[std::size(kLists)];
  for (size_t i = 0; i < std::size(kLists); ++i) counts[i] = CopyListEntries(kLists[i], serverSection, paths);
  for (size_t i = 0; i < std::size(kLists); ++i) ImportListFiles(context, kLists[i], counts[i], serverSection, paths);
}

// The user's install state allows the pull: current, or deployed now and
// the set-up check then done.
bool PullAllowed(SettingsContext *context, const PRINTER_INFO_2W *printerInfo, const DRIVER_INFO_3W *driverInfo) {
  int state = 0;
  if (!UisGetUserInstallState(context->printer, &state, printerInfo)) return false;
  if (state == kStateCurrent) return true;
  return (state == kStateDeploy || state == kStateFive) &&
         UisEnsureSetupDone(context->printer, 0, printerInfo, driverInfo) != 0;
}

}  // namespace

namespace melv::ui::remote {

int PullFromCopies(RemoteUse &use) {
  SettingsContext *context = use.context();
  const uint32_t marker = ReadMarker(context);
  uint32_t value = 0;
  if (!ReadPrinterWord(context, kNrvlnkConnection, value) || value != 1) {
    if (marker != 0) {
      WritePrinterWord(context, kNrvlnkConnection, 1);
      WritePrinterWord(context, kNrvlnkIni, marker);
    }
    if (marker != 1) return 0;
  }
  if ((!ReadPrinterWord(context, kNrvlnkIni, value) || value == 0) && marker != 0)
    WritePrinterWord(context, kNrvlnkIni, marker);
  if (marker != 1) return 0;
  if (!use.open(Binding::Full) || !use.api()->serverPrinterName[0]) return 0;
  CopyServerUserLists(use);
  char16_t bidiCopy[kPathChars];
  if (PrinterFolderFile(context, kBidiIniName, bidiCopy)) PerApplyServerBidiIni(bidiCopy, use.api(), context);
  WritePrinterWord(context, kNrvlnkIni, 2);
  WriteMarker(context, 2);
  return 1;
}

}  // namespace melv::ui::remote

int UisPullServerSettings(SettingsContext *context, const PRINTER_INFO_2W *printerInfo,
                          const DRIVER_INFO_3W *driverInfo) {
  // Enabled first: its tests change nothing, while the install-state
  // condition may run the set-up check.
  if (!context || !context->work || !UisCanUseRemoteMgmt(context) || !PullAllowed(context, printerInfo, driverInfo))
    return 0;
  RemoteUse use(context);
  return melv::ui::remote::PullFromCopies(use);
}
