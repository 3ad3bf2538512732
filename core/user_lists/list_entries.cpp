// Presets, quality sets, stamps and the chapter limits of the per-printer
// ini, and the stand-in of a list section for the printer name during a
// settings-file transfer.
#include <initializer_list>

#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/file_names.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Both file paths and values of the printer section are read into at most this many characters,
// terminator included.
constexpr int kValueChars = 260;     // read size of a list entry's file path
constexpr int kLongTextChars = 1025; // the buffer it is read into
// A stamp number that CfgSaveStamp writes without raising StampCount.
constexpr int kStampWithoutCount = 256;

bool Usable(SettingsContext *context) { return context && context->work; }

// Builds the per-printer ini path from the context's copies of the printer and driver records. The
// stamp functions use this path instead of CfgGetPrinterIniPath.
const char16_t *PrinterIniPathOfInfo(SettingsContext *context) {
  const ContextState &state = context->work->context;
  return CfgGetPrinterIniPathFor(context, state.printerInfoCopy, state.driverInfoCopy);
}

// The value of a key of the printer section (at most 259 characters).
void ReadPrinterKey(SettingsContext *context, const char16_t *key, char16_t *dst) {
  const char16_t *section = CfgGetPrinterSection(context);
  // A missing key yields an empty string. dst must hold kValueChars characters.
  CfgIniReadString(section, key, u"", dst, kValueChars, CfgGetPrinterIniPath(context));
}

// Import and Export pass the context's printer and return whatever the registered hook returns.
int Import(SettingsContext *context, const char16_t *path, uint32_t flags) {
  return CfgGetHooks().importSettings(context->printer, path, flags, context);
}

int Export(SettingsContext *context, const char16_t *path, uint32_t flags) {
  return CfgGetHooks().exportSettings(context->printer, path, flags, context);
}

// Builds the quality key for entry n (kind is always 0) and runs action on it, so "QualityList4"
// for n = 4.
void OnQualityEntry(SettingsContext *context, int n, void (*action)(SettingsContext *, const char16_t *)) {
  char16_t key[kListKeyChars];
  CfgFormatQualityKey(key, n, 0);
  action(context, key);
}

}  // namespace

// The printer name is swapped for section during the transfer, so the import or export reads and
// writes that section of iniPath. The original name is restored afterwards whatever the transfer
// returned. save nonzero exports; zero imports.
int CfgTransferListSection(SettingsContext *context, const char16_t *section, uint32_t flags, int save,
                           const char16_t *iniPath) {
  if (!Usable(context) || !section || !iniPath) return 0;
  // A section that would be cut names another section: refuse it.
  if (lstrlenW(section) >= kPrinterNameChars) return 0;
  // The path may be the work area's own ini path, which the transfer may
  // rebuild while it reads it.
  char16_t path[kValueChars];
  lstrcpynW(path, iniPath, kValueChars);
  char16_t *printerName = context->work->context.printerName;
  char16_t *saved = context->work->lists.sectionSave;
  // CfgGetPrinterName runs first, so the value saved and restored is whatever printerName holds
  // after that call.
  CfgGetPrinterName(context);
  lstrcpynW(saved, printerName, kPrinterNameChars);
  lstrcpynW(printerName, section, kPrinterNameChars);
  const int result = save ? Export(context, path, flags) : Import(context, path, flags);
  lstrcpynW(printerName, saved, kPrinterNameChars);
  return result;
}

// --- Presets ---

void CfgFormatPresetKey(char16_t *dst, int n, int kind) {
  // Kind 1 gives "PresetList3Name" and kind 2 "PresetList3Comment" for n = 3. Any other kind gives
  // the bare "PresetList3", the key of the file path.
  wsprintfW(dst, u"PresetList%d%s", n, kind == 1 ? u"Name" : kind == 2 ? u"Comment" : u"");
}

int CfgGetPresetCount(SettingsContext *context) {
  if (!Usable(context)) return 0;
  return static_cast<int>(CfgIniReadInt(CfgGetPrinterSection(context), u"Count", 0, CfgGetPrinterIniPath(context)));
}

// Imports the preset file named by key's value. An empty value falls back to the file of entry 0.
// The buffer is 1025 chars, but only 260 are read. If allocation fails, the import is skipped, yet
// the stamp check, the image cache step and the broadcast still run. The import result is ignored,
// and the broadcast's result is returned.
int CfgApplyPreset(SettingsContext *context, const char16_t *key) {
  if (!Usable(context) || !key) return 0;
  auto *path = static_cast<char16_t *>(CfgAlloc(kLongTextChars * sizeof(char16_t)));
  if (path) {
    ReadPrinterKey(context, key, path);
    // The transfer status is cleared before the import runs.
    CfgSetTransferStatus(context, 0);
    if (!path[0]) {
      char16_t first[kListKeyChars];
      CfgFormatPresetKey(first, 0, 0);
      ReadPrinterKey(context, first, path);
    }
    Import(context, path, kTransferPresetSet);
    CfgFree(path);
  }
  CfgCheckPresetStamp(context);
  CfgPresetImageCache(context, key, kPresetImageStore);
  return CfgBroadcastModuleEvent(context, kEventRevalidateSettings, nullptr);
}

// The stamp a preset names must exist and be one that is loaded from the
// list; else the stamp is switched off.
void CfgCheckPresetStamp(SettingsContext *context) {
  if (!Usable(context)) return;
  // The stamp is kept only if stamps are switched on and the id lies in 0 to StampCount - 1. For
  // example, with StampCount 2 an id of 2 switches stamps off and zeroes the id.
  const auto stamp = static_cast<int64_t>(CfgGetItemValue(context, item::kdmWmID));
  if (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) && stamp >= 0 && stamp < CfgGetStampCount(context)) {
    const uint64_t kind = CfgGetItemValue(context, item::kdmWmKind);
    // Kinds 1 to 3 reload the stamp from its section. Any other kind leaves the items as they are.
    if (kind >= 1 && kind <= 3) {
      CfgLoadStamp(context, static_cast<int>(stamp));
      CfgSetItemValue(context, item::kdmWmID, static_cast<uint64_t>(stamp));
    }
  } else {
    CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
    CfgSetItemValue(context, item::kdmWmID, 0);
  }
}

int CfgApplyPresetByIndex(SettingsContext *context, int n) {
  // Indexes outside 0 to kPresetSlotCount - 1 return 0 without touching the settings.
  if (n < 0 || n >= kPresetSlotCount) return 0;
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, n, 0);
  return CfgApplyPreset(context, key);
}

// --- Quality sets ---

void CfgFormatQualityKey(char16_t *dst, int n, int) { wsprintfW(dst, u"QualityList%d", n); }

int CfgGetQualityCount(SettingsContext *context) {
  if (!Usable(context)) return 0;
  return static_cast<int>(
      CfgIniReadInt(CfgGetPrinterSection(context), u"QualityCount", 0, CfgGetPrinterIniPath(context)));
}

void CfgLoadQualityName(SettingsContext *context, const char16_t *key) {
  if (!Usable(context) || !key) return;
  // The extra 8 chars leave room for the "Name" suffix, so "QualityList4" becomes
  // "QualityList4Name".
  char16_t nameKey[kListKeyChars + 8];
  wsprintfW(nameKey, u"%sName", key);
  char16_t name[kValueChars] = {};
  ReadPrinterKey(context, nameKey, name);
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmUserSetName), name);
}

void CfgApplyQualityKey(SettingsContext *context, const char16_t *key) {
  // Keys of kListKeyChars or more characters are ignored. The file path is imported as a quality
  // set, then the set's name is loaded into the user-set name item.
  if (!Usable(context) || !key || lstrlenW(key) >= kListKeyChars) return;
  char16_t path[kValueChars] = {};
  ReadPrinterKey(context, key, path);
  Import(context, path, kTransferQualitySet);
  CfgLoadQualityName(context, key);
}

void CfgApplyQualityEntry(SettingsContext *context, int n) { OnQualityEntry(context, n, CfgApplyQualityKey); }

// Exports the current quality set to the file path stored under key.
void CfgSaveQualityKey(SettingsContext *context, const char16_t *key) {
  if (!Usable(context) || !key) return;
  char16_t path[kValueChars] = {};
  ReadPrinterKey(context, key, path);
  Export(context, path, kTransferQualitySet);
}

void CfgSaveQualityEntry(SettingsContext *context, int n) { OnQualityEntry(context, n, CfgSaveQualityKey); }

void CfgLoadQualityFileKey(SettingsContext *context, const char16_t *key) {
  if (!Usable(context) || !key || lstrlenW(key) >= kListKeyChars) return;
  char16_t name[kValueChars] = {};
  // Here the key's value is a name, not a path. The quality file path is derived from it.
  ReadPrinterKey(context, key, name);
  char16_t nsr[kValueChars] = {};
  char16_t nsq[kValueChars] = {};
  // A name that gives no path transfers nothing: the import refuses an
  // empty path.
  if (CfgBuildNsrPath(nsr, name, kValueChars, context)) CfgSetExtNsq(nsq, nsr, kValueChars);
  Import(context, nsq, kTransferQualityFromLanguage);
  CfgLoadQualityName(context, key);
}

void CfgLoadQualityFile(SettingsContext *context, int n) { OnQualityEntry(context, n, CfgLoadQualityFileKey); }

// --- Stamps ---

void CfgFormatStampSection(char16_t *dst, int n, int, SettingsContext *context) {
  // For n = 2 this yields "Stamp2" followed by the language code.
  wsprintfW(dst, u"Stamp%d%s", n, CfgGetLanguageCode(context));
}

int CfgGetStampCount(SettingsContext *context) {
  if (!Usable(context)) return 0;
  // StampCount lives in the language section of the ini built from the record copies, not in the
  // printer section.
  return static_cast<int>(
      CfgIniReadInt(CfgGetLanguageSection(context), u"StampCount", 0, PrinterIniPathOfInfo(context)));
}

void CfgSetStampCount(SettingsContext *context, int n) {
  if (!Usable(context)) return;
  char16_t text[16];
  wsprintfW(text, u"%d", n);
  CfgIniWriteString(CfgGetLanguageSection(context), u"StampCount", text, PrinterIniPathOfInfo(context));
}

int CfgLoadStampSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context)) return 0;
  // Loads the named section (save = 0) through the printer-name swap of CfgTransferListSection.
  return CfgTransferListSection(context, section, kTransferStampSet, 0, PrinterIniPathOfInfo(context));
}

int CfgSaveStampSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context)) return 0;
  const int result = CfgTransferListSection(context, section, kTransferStampSet, 1, PrinterIniPathOfInfo(context));
  // The stamp set is part of every preset image.
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  return result;
}

// Stamp numbers are never negative: such a number names no stamp.
int CfgLoadStamp(SettingsContext *context, int n) {
  // After the section is loaded, the stamp number is stored as the kdmWmID option. The load result
  // is ignored and 1 is returned.
  if (!Usable(context) || n < 0) return 0;
  char16_t section[kListKeyChars];
  CfgFormatStampSection(section, n, 0, context);
  CfgLoadStampSection(context, section);
  CfgSetItemOption(context, item::kdmWmID, static_cast<uint32_t>(n));
  return 1;
}

int CfgSaveStamp(SettingsContext *context, int n) {
  if (!Usable(context) || n < 0) return 0;
  // The count grows to n + 1 when n reaches past it: with StampCount 3, saving stamp 5 makes it 6.
  // Stamp 256 never changes the count.
  if (n != kStampWithoutCount && n >= CfgGetStampCount(context)) CfgSetStampCount(context, n + 1);
  char16_t section[kListKeyChars];
  CfgFormatStampSection(section, n, 0, context);
  // The stamp id item is set before the section is written.
  CfgSetItemValue(context, item::kdmWmID, static_cast<uint64_t>(n));
  return CfgSaveStampSection(context, section);
}

int CfgReloadCurrentStamp(SettingsContext *context) {
  if (!Usable(context)) return 0;
  if (!CfgGetItemValue(context, item::kdmFuncSelectWaterMark)) return 0;
  // A reload happens only when stamps are on and the current kind is in kdmWmKind's value list.
  // Otherwise it returns 0.
  if (!CfgIsInValueList(item::kdmWmKind, static_cast<uint32_t>(CfgGetItemValue(context, item::kdmWmKind)))) return 0;
  return CfgLoadStamp(context, static_cast<int>(CfgGetItemValue(context, item::kdmWmID)));
}

void CfgGetDefaultStampFont(SettingsContext *context, char16_t *dst, int size) {
  // A font name that does not fit in size characters gives an empty string rather than a truncated
  // name.
  if (!dst || size <= 0) return;
  const char16_t *font = CfgIsJapaneseResourceDll(context) ? u"ＭＳ Ｐゴシック" : u"Arial";
  if (lstrlenW(font) >= size) {
    dst[0] = 0;
    return;
  }
  lstrcpynW(dst, font, size);
}

// --- Chapter limits ---

void CfgLoadChapterLimits(SettingsContext *context) {
  if (!Usable(context)) return;
  const char16_t *ini = CfgGetPrinterIniPath(context);
  // Each limit item is read from the printer section under its descriptor's own key, with a
  // default of 0. Items without a descriptor or key are skipped.
  for (uint16_t id : {item::wdmChapterMax, item::wdmChapterTrayMax}) {
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
    if (!descriptor || !descriptor->key) continue;
    CfgSetItemValue(context, id, CfgIniReadInt(CfgGetPrinterSection(context), descriptor->key, 0, ini));
  }
}

uint32_t CfgEnsureChapterData(SettingsContext *context) {
  if (!Usable(context)) return 0;
  // record[0] starts at 1. The broadcast lets modules change it, and its value after the broadcast
  // is returned, whatever the broadcast itself returned.
  uint32_t record[4] = {1, 0, 0, 0};
  CfgBroadcastModuleEvent(context, kEventEnsureChapterData, record);
  return record[0];
}
