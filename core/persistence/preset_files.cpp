// Preset files from install lists, the preset-list refresh and the small
// ini functions around them.
#include "core/persistence/preset_files.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/data_folders.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_file_checks.hpp"
#include "core/settings_snapshot.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace {

// Capacity in char16_t of the path buffers here, terminator included, and of the name and comment
// buffers filled by PerReadSetNameAndComment and PerReadIniValueChecked.
constexpr int kFilePathChars = 260;
// Capacity of the name and comment that ReadWorkRecords reads into each work record.
constexpr int kTextChars = 513;
// Default for the NumDeficonfiles read in ReadInstallList, so a missing key comes back as this
// value and the install list does not count as whole.
constexpr uint32_t kNoCount = 0xffff;
// Highest delivered-file number used: ReadInstallList refuses a larger count, and
// PerImportPresetFiles clamps to it.
constexpr uint32_t kMostFiles = 65534;
// The control of kdmPresetNo on the presets page.
constexpr uint32_t kPresetCopy = kFilePresetSet;  // the item set of a copied preset
// Only this many leading characters of the two file names are compared, so "abcdefgh1.nsr" and
// "ABCDEFGH2.nsd" count as the same preset.
constexpr int kComparedChars = 8;

// True for a path such as "C:\x". A null or empty path gives false, and path[1] is read only after
// path[0] is known to be nonzero.
bool HasDriveLetter(const char16_t *path) { return path && path[0] && path[1] == u':'; }

// "Deficonfiles<n>" expanded into path → false when missing or no valid
// file name.
bool ReadDeliveredFile(const char16_t *list, const char16_t *section, uint32_t n, char16_t (&path)[kFilePathChars],
                       SettingsContext *context) {
  // Holds "Deficonfiles" plus any 32-bit decimal number.
  char16_t key[32];
  wsprintfW(key, u"Deficonfiles%u", n);
  // Cleared so that a failed read leaves an empty path behind.
  std::memset(path, 0, sizeof path);
  // A missing or empty key gives false before any expansion is tried.
  if (CfgIniReadString(section, key, u"", path, kFilePathChars, list) == 0) return false;
  return CfgExpandPathIfValid(path, kFilePathChars, context) != 0;
}

// The first characters of a file part, compared without regard to case.
bool SameFilePart(const char16_t *a, const char16_t *b, int chars) {
  // Only ASCII A–Z are folded, by adding 32. Two names that agree up to a shared terminator are
  // equal even when shorter than chars, e.g. "Abc" and "abc" stop at i = 3 with p = q = 0.
  const char16_t *x = CfgFindFileName(a);
  const char16_t *y = CfgFindFileName(b);
  if (!x || !y) return false;
  for (int i = 0; i < chars; ++i) {
    char16_t p = x[i] >= u'A' && x[i] <= u'Z' ? static_cast<char16_t>(x[i] + 32) : x[i];
    char16_t q = y[i] >= u'A' && y[i] <= u'Z' ? static_cast<char16_t>(y[i] + 32) : y[i];
    if (p != q) return false;
    if (!p) return true;
  }
  return true;
}

// Only three-character extensions can match, compared without regard to case, so "x.NSR" matches
// "nsr" but "x.nsrx" (length 4) does not.
bool ExtensionIs(const char16_t *path, const char16_t *wanted) {
  size_t length = 0;
  const char16_t *extension = CfgFindExtension(path, &length);
  return length == 3 && lstrcmpiW(extension, wanted) == 0;
}

// The data-folder copy's header is not of this very version.
bool CopyHeaderRefused(const char16_t *copy, SettingsContext *context) {
  // The section is named from printerInfoCopy. A copy with no NstVersion key reads as 65535 and is
  // compared like any other version.
  const char16_t *section = CfgGetPrinterNameFrom(context, context->work->context.printerInfoCopy);
  const auto version = CfgIniReadInt(section, u"NstVersion", 65535, copy);
  return version != static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::SettingsFileVersion));
}

bool AppliesToModel(const char16_t *file, SettingsContext *context) {
  // The tests short-circuit, so the later ones do not run once one fails.
  return CfgIsFileEnabledForModel(file, context) && CfgEvalFileConditions(file, context) &&
         CfgCheckFileWatermarkOff(file, context);
}

// The list entries of the printer's section with their "nsd" variants.
int ReadWorkRecords(SettingsContext *context, PresetWorkRecord *records) {
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const char16_t *section = CfgGetPrinterSection(context);
  int count = CfgGetPresetCount(context);
  // The count is kept within 0..kPresetListMax, because the caller's records array holds exactly
  // kPresetListMax entries.
  if (count < 0) count = 0;
  if (count > kPresetListMax) count = kPresetListMax;
  for (int i = 0; i < count; ++i) {
    PresetWorkRecord &r = records[i];
    char16_t key[kListKeyChars];
    // Slots 0, 1 and 2 of entry i name the path, name and comment keys.
    CfgFormatPresetKey(key, i, 0);
    CfgIniReadString(section, key, u"", r.path, kFilePathChars, ini);
    CfgFormatPresetKey(key, i, 1);
    CfgIniReadString(section, key, u"", r.name, kTextChars, ini);
    CfgFormatPresetKey(key, i, 2);
    CfgIniReadString(section, key, u"", r.comment, kTextChars, ini);
    // The same path with its extension set to "nsd"; ReadInstallList matches delivered file names
    // against it.
    CfgSetExtNsd(r.nsdPath, r.path, kFilePathChars);
    // Cleared here and set later by PerRefreshPresetListAsking for each entry it will leave out.
    r.drop = 0;
  }
  return count;
}

// The install list read whole: every delivered file present and valid.
// Marks the "nsr" entries whose "nsd" variant it names.
bool ReadInstallList(const char16_t *list, const char16_t *section, SettingsContext *context,
                     PresetWorkRecord *records, int count, bool (&named)[kPresetListMax]) {
  const uint32_t files = CfgIniReadInt(section, u"NumDeficonfiles", static_cast<int32_t>(kNoCount), list);
  // A missing count, or one above kMostFiles, makes the list not whole, so the refresh does
  // nothing.
  if (files == kNoCount || files > kMostFiles) return false;
  for (uint32_t n = 1; n <= files; ++n) {
    char16_t path[kFilePathChars];
    // Unlike PerImportPresetFiles, which skips it, a single unreadable or invalid entry makes the
    // whole list fail.
    if (!ReadDeliveredFile(list, section, n, path, context)) return false;
    for (int i = 0; i < count; ++i) {
      // Only file-name parts are compared, so one delivered file may mark several records. The
      // caller must pass named all false.
      if (lstrcmpiW(CfgFindFileName(path), CfgFindFileName(records[i].nsdPath)) == 0) named[i] = true;
    }
  }
  return true;
}

// One delivered file's steps of PerImportPresetFiles → false when the run
// stops (the list is full).
bool ImportDeliveredFile(const char16_t *delivered, const char16_t *section, uint32_t flags, uint32_t n,
                         SettingsContext *context, int count, PresetWorkRecord *records, int &entries) {
  char16_t copy[kFilePathChars] = {};
  // A copy path that cannot be built, or that comes out empty, skips this file only; the run goes
  // on.
  if (!CfgBuildNsrPath(copy, delivered, kFilePathChars, context) || !copy[0]) return true;
  const bool install = (flags & kPresetsInstall) != 0;
  if (flags & kPresetsAdd) {
    char16_t name[kFilePathChars] = {};
    char16_t comment[kFilePathChars] = {};
    PerReadSetNameAndComment(delivered, section, name, comment);
    bool add = false;
    if (flags & kPresetsTested) {
      if (AppliesToModel(delivered, context)) {
        int index = 0;
        // The copy counts as fresh when no record shares its file name and it is not the first
        // delivered file; file 1 is never fresh.
        const bool fresh = !PerFindPresetByFileName(copy, count, records, &index) && n != 1;
        // With kPresetsInstall every applying file is listed; otherwise only fresh ones are.
        add = install || fresh;
        // Before a fresh copy is listed, it is rewritten from the delivered file when its header
        // version is not the current one.
        if (!install && fresh && CopyHeaderRefused(copy, context)) {
          CfgCopySettingsFile(copy, delivered, kPresetCopy, context);
        }
      }
    } else {
      // Without kPresetsTested, only the "disable" test decides.
      add = CfgIsFileEnabledForModel(delivered, context) != 0;
    }
    if (add) {
      // entries includes the rows present when the run began. The list filling up stops the whole
      // run here, before this file's copy, refresh and delete steps.
      if (entries + 1 > kPresetListMax) return false;
      CfgAddSavedSetEntry(nullptr, copy, name, comment, 0, context);
      ++entries;
    }
    if (flags & kPresetsRewriteCopies) CfgCopySettingsFile(copy, delivered, kPresetCopy, context);
  }
  if (flags & kPresetsRefreshFiles) {
    // An install retries the copy from the driver folder once when the first attempt fails.
    if (!CfgCopyFileFromDriverDir(delivered, nullptr, 0, context) && install) {
      CfgCopyFileFromDriverDir(delivered, nullptr, 0, context);
    }
    // A missing copy is created only during an install, from the driver folder under the delivered
    // file's name, and is rewritten from the delivered file when it has no NstVersion. An existing
    // copy is rewritten unless kPresetsKeepCopies is set.
    if (!CfgFileExists(copy)) {
      if (install) {
        CfgCopyFileFromDriverDir(copy, CfgFindFileName(delivered), kCopyIfMissing, context);
        if (!CfgHasNstVersion(copy, context)) CfgCopySettingsFile(copy, delivered, kPresetCopy, context);
      }
    } else if (!(flags & kPresetsKeepCopies)) {
      CfgCopySettingsFile(copy, delivered, kPresetCopy, context);
    }
  }
  // Deletion comes last, so it also removes a copy made by the steps above.
  if (flags & kPresetsDeleteCopies) CfgDeleteFile(copy);
  return true;
}

}  // namespace

// Linear search in which the first match wins. *index is left unchanged when nothing matches, and
// null path or records gives 0.
int PerFindPresetByFileName(const char16_t *path, int count, const PresetWorkRecord *records, int *index) {
  if (!path || !records) return 0;
  for (int i = 0; i < count; ++i) {
    if (SameFilePart(path, records[i].path, kComparedChars)) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

void PerReadSetNameAndComment(const char16_t *file, const char16_t *section, char16_t *name, char16_t *comment) {
  // Both reads assume buffers of kFilePathChars. A missing key gives an empty string.
  if (name) CfgIniReadString(section, u"setname", u"", name, kFilePathChars, file);
  if (comment) CfgIniReadString(section, u"setcomment", u"", comment, kFilePathChars, file);
}

int PerReadIniValueChecked(const char16_t *file, const char16_t *section, const char16_t *key, char16_t *buffer) {
  // Returns the characters read, or 0 for any null argument or a missing key.
  if (!file || !section || !key || !buffer) return 0;
  return static_cast<int>(CfgIniReadString(section, key, u"", buffer, kFilePathChars, file));
}

int PerWriteIniInt(const char16_t *file, const char16_t *section, int value, const char16_t *key) {
  // Sixteen characters hold any 32-bit int in decimal, sign included. The function returns 1
  // whatever the write does.
  char16_t text[16];
  wsprintfW(text, u"%d", value);
  CfgIniWriteString(section, key, text, file);
  return 1;
}

int PerGetBatchInstallSettingsFile(SettingsContext *context) {
  if (!context || !context->work) return 0;
  char16_t folder[kFilePathChars] = {};
  // Returns 1 only when the shared data folder is found, the joined path fits, and BatchInstNst in
  // the printer section is not empty.
  if (CfgGetSharedDataDir(folder, kFilePathChars, context) <= 0) return 0;
  char16_t ini[kFilePathChars] = {};
  const char16_t *name = CfgGetConstantText(context, ConstantSlot::PrinterIniName);
  // The folder, one backslash and the name must leave room for the terminator. A 250-character
  // folder and a 9-character name give 260 and are refused.
  if (!name || lstrlenW(folder) + 1 + lstrlenW(name) >= kFilePathChars) return 0;
  wsprintfW(ini, u"%s\\%s", folder, name);
  char16_t value[kFilePathChars] = {};
  return CfgIniReadString(CfgGetPrinterSection(context), u"BatchInstNst", u"", value, kFilePathChars, ini) > 0 ? 1 : 0;
}

int PerTryPresetFile(const char16_t *path, SettingsContext *context) {
  SettingsSnapshot snapshot;
  // When no snapshot can be taken, the file is kept untried, because importing without one could
  // not be undone.
  if (!CfgTakeSettingsSnapshot(context, &snapshot)) return 1;
  int keep = 1;
  PerImportSettings(context->printer, path, kTransferPresetSet, context);
  const uint32_t status = CfgGetTransferStatus(context);
  // Unreadable gives 0. A refused header or a locked file keeps the entry without the alert test.
  if (status == kTransferStatusUnreadable) {
    keep = 0;  // the file is gone (or cannot be read): the entry names nothing
  } else if (status != kTransferStatusHeaderRefused && status != kTransferStatusLocked) {
    ControlDescriptor *control = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_PRESET), ControlId::MVX_IDC_PRESET_ICONLIST);
    DescriptionNode *node = control ? RulGetControlNode(context, control) : nullptr;
    // Any other outcome drops the entry when the preset icon list's node has an alert firing. The
    // int16_t cast makes values with bit 15 set count as no alert.
    if (node && static_cast<int16_t>(RulFindFiringAlert(node, context)) > 0) keep = 0;
  }
  // Restoring the snapshot undoes the trial import. The snapshot is freed only after it has been
  // restored.
  CfgRestoreSettingsSnapshot(context, &snapshot);
  CfgFreeSettingsSnapshot(&snapshot);
  return keep;
}

int PerImportPresetFiles(const char16_t *listIni, const char16_t *section, uint32_t flags, SettingsContext *context,
                         int count, PresetWorkRecord *records) {
  if (!context || !context->work || !listIni || !section) return 0;
  // When adding every file rather than only new ones, the list is emptied first, except in a run
  // that both installs and tests, which appends to the existing rows.
  if ((flags & kPresetsAdd) && !(flags & kPresetsOnlyNew) &&
      (!(flags & kPresetsInstall) || !(flags & kPresetsTested))) {
    RulClearPresetList(context);
  }
  // Starts at the current length, so the kPresetListMax cap also counts rows already listed.
  int entries = CfgGetPresetCount(context);
  const uint32_t files = CfgIniReadInt(section, u"NumDeficonfiles", 0, listIni);
  // An empty list succeeds before the drive check.
  if (files == 0) return 1;
  // The printer ini path must start with a drive letter, or the run fails.
  if (!HasDriveLetter(CfgGetPrinterIniPath(context))) return 0;
  const uint32_t last = files > kMostFiles ? kMostFiles : files;
  for (uint32_t n = 1; n <= last; ++n) {
    char16_t delivered[kFilePathChars];
    // Unreadable entries are skipped here, unlike in ReadInstallList.
    if (!ReadDeliveredFile(listIni, section, n, delivered, context)) continue;
    if (!ImportDeliveredFile(delivered, section, flags, n, context, count, records, entries)) break;
  }
  // Written even when the loop stopped early on a full list.
  if (flags & kPresetsInstall) CfgIniWriteString(section, u"DrvInstPresetDone", u"1", listIni);
  return 1;
}

// With no callback, entries are dropped without asking.
int PerRefreshPresetList(SettingsContext *context) { return PerRefreshPresetListAsking(context, nullptr); }

int PerRefreshPresetListAsking(SettingsContext *context, int (*confirmDrop)(SettingsContext *)) {
  if (!context || !context->work) return 0;
  // Heap-allocated because kPresetListMax records with their path and text buffers are large. It
  // is freed on every return below.
  auto *records = static_cast<PresetWorkRecord *>(CfgAlloc(sizeof(PresetWorkRecord) * kPresetListMax));
  if (!records) return 0;
  const int count = ReadWorkRecords(context, records);
  char16_t list[kFilePathChars] = {};
  bool named[kPresetListMax] = {};
  int result = 0;
  const char16_t *language = CfgGetLanguageSection(context);
  // The install list is used only when it is found, is not empty, and every delivered entry reads
  // back valid.
  const bool whole = CfgGetDefaultNstFile(list, context) && list[0] &&
                     ReadInstallList(list, language, context, records, count, named);
  if (whole) {
    for (int i = 0; i < count; ++i) {
      PresetWorkRecord &r = records[i];
      size_t length = 0;
      CfgFindExtension(r.path, &length);
      // Entries with no extension are kept as they stand.
      if (length == 0) continue;
      if (ExtensionIs(r.path, u"nsr")) {
        // An "nsr" entry is dropped only when the install list names its "nsd" variant and it
        // fails the condition or watermark test; "disable" is not checked. Entries with other
        // extensions are trial-imported instead.
        if (named[i] && !(CfgEvalFileConditions(r.path, context) && CfgCheckFileWatermarkOff(r.path, context))) {
          r.drop = 1;
        }
      } else if (!PerTryPresetFile(r.path, context)) {
        r.drop = 1;
      }
    }
    const bool dropping = std::any_of(records, records + count, [](const PresetWorkRecord &r) { return r.drop != 0; });
    // A callback that returns 0 cancels the refresh: the list is left untouched and the result is
    // 0.
    if (dropping && confirmDrop && !confirmDrop(context)) {
      CfgFree(records);
      return 0;
    }
    // The list is rebuilt from the kept records, in their original order.
    RulClearPresetList(context);
    for (int i = 0; i < count; ++i) {
      if (!records[i].drop) RulAppendPresetListEntry(context, records[i].path, records[i].name, records[i].comment);
    }
    // New delivered files are then appended. records still holds the dropped entries, so their
    // files are found by name, are not fresh, and are not added back.
    result = PerImportPresetFiles(list, language, kPresetsAdd | kPresetsTested | kPresetsOnlyNew, context, count,
                                  records);
  }
  // result stays 0 when the install list was not whole.
  CfgFree(records);
  return result;
}
