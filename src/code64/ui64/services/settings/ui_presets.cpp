// Presets, quality sets, stamps and custom sizes of the UI (see
// ui_presets.hpp).
#include "ui64/services/settings/ui_presets.hpp"

#include <cstring>
#include <string>

#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_names.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "core/work/user_list_state.hpp"
#include "plat/format.h"
#include "plat/text.h"
#include "plat/window.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace item = melv::item;

namespace {

// Path buffers hold MAX_PATH characters; preset names and comments are read into 1025-character
// buffers.
constexpr int kListPathChars = MAX_PATH;
constexpr int kLongTextChars = 1025;
// A settings file's "Readonly" mark is read into 16 characters.
constexpr int kReadonlyChars = 16;
// The driver's custom-size list has exactly ten entries; the slot reads, stores and refreshes all
// loop this many times.
constexpr int kDriverFreeSizeCount = 10;
// The dmPaperSize value that selects the user-defined size.
constexpr uint32_t kUserSizePaperSize = 256;

// Every public entry point needs a context together with its work state, and returns without
// acting when it is missing.
bool Usable(SettingsContext *context) { return context && context->work; }

const char16_t *Ini(SettingsContext *context) { return CfgGetPrinterIniPath(context); }

void ReadKey(SettingsContext *context, const char16_t *key, char16_t *dst, int size) {
  // The buffer is zeroed first, so a missing key yields an empty string (the default is "") that
  // stays terminated within size.
  std::memset(dst, 0, sizeof(char16_t) * static_cast<size_t>(size));
  CfgIniReadString(CfgGetPrinterSection(context), key, u"", dst, static_cast<uint32_t>(size), Ini(context));
}

void WriteKey(SettingsContext *context, const char16_t *key, const char16_t *value) {
  CfgIniWriteString(CfgGetPrinterSection(context), key, value, Ini(context));
}

// "<key>Name" / "<key>Comment".
void SuffixKey(char16_t *dst, const char16_t *key, const char16_t *suffix) {
  // Callers pass keys shorter than kListKeyChars (checked by UsableKey, or built into
  // kListKeyChars buffers), and every destination holds 16 characters more for the suffix.
  wsprintfW(dst, u"%s%s", key, suffix);
}

void SetText(SettingsContext *context, uint16_t id, const char16_t *text) {
  CfgWriteItemText(context, CfgFindDescriptor(context, id), text);
}

// Name and comment of the key into the preset's text items (narrowed to
// their sizes by the item write); the name as read into name when given.
void LoadNameAndComment(SettingsContext *context, const char16_t *key, char16_t (*name)[kLongTextChars] = nullptr) {
  char16_t suffixed[kListKeyChars + 16];
  char16_t text[kLongTextChars];
  SuffixKey(suffixed, key, u"Name");
  ReadKey(context, suffixed, text, kLongTextChars);
  SetText(context, item::wdmPresetName, text);
  // One text buffer serves both reads, so the name is copied out before the comment read
  // overwrites it.
  if (name) std::memcpy(*name, text, sizeof text);
  SuffixKey(suffixed, key, u"Comment");
  ReadKey(context, suffixed, text, kLongTextChars);
  SetText(context, item::wdmPresetComment, text);
}

int Import(SettingsContext *context, const char16_t *path, uint32_t flags) {
  // Import and export go through the library's hook table, with the context's printer handle.
  return CfgGetHooks().importSettings(context->printer, path, flags, context);
}

int Export(SettingsContext *context, const char16_t *path, uint32_t flags) {
  return CfgGetHooks().exportSettings(context->printer, path, flags, context);
}

// The settings file of a key: its own value, else that of "PresetList0"
// (the key then names the one the file came from). Empty when neither names
// a file.
void ReadPresetFile(SettingsContext *context, const char16_t *key, char16_t *source, char16_t *path) {
  // source starts as the key itself and becomes the slot-0 key only when the key's own value is
  // empty. It therefore names the key that was read last.
  lstrcpyW(source, key);
  ReadKey(context, key, path, kListPathChars);
  if (path[0]) return;
  CfgFormatPresetKey(source, 0, 0);
  ReadKey(context, source, path, kListPathChars);
}

// Runs one step under a pushed history, the settings put back after.
template <typename Step>
void UnderHistory(SettingsContext *context, Step step) {
  // The history is popped only when the push succeeded; after a failed push, whatever the step
  // changed stays in place.
  const int pushed = CfgPushHistory(context);
  step();
  if (pushed) CfgPopHistory(context, 1);
}

// Narrowed into a 64-byte slot text (63 bytes and the terminator).
void NarrowInto(char (&dst)[kFreeSizeTextBytes], const char16_t *text) {
  std::memset(dst, 0, sizeof dst);
  // At most 63 bytes are converted and the last byte is forced to 0, so an overlong text is cut
  // off but stays terminated.
  WideCharToMultiByte(CP_ACP, 0, text, -1, dst, kFreeSizeTextBytes - 1, nullptr, nullptr);
  dst[kFreeSizeTextBytes - 1] = 0;
}

int32_t ReadSizeInt(SettingsContext *context, const char16_t *ini, const char16_t *section, uint16_t id,
                    const char16_t *fallback, int32_t value) {
  // The item's own field name is the ini key; the literal serves when the context gives none, and
  // a missing value yields the passed default.
  const char16_t *key = CfgGetItemFieldName(context, id);
  if (!key || !key[0]) key = fallback;
  return static_cast<int32_t>(CfgIniReadInt(section, key, value, ini));
}

// "key=value" lines of the printer section for one merged write: every
// write rewrites the whole per-printer ini.
void AddLine(std::u16string &lines, const char16_t *key, const char16_t *value) {
  // Each line ends in a NUL, giving blocks such as "<key>Name=x\0<key>Comment=y\0" for a single
  // merge.
  lines.append(key).append(u"=").append(value).push_back(u'\0');
}

void WriteLines(SettingsContext *context, std::u16string &lines) {
  if (lines.empty()) return;
  // The extra NUL closes the block with a double NUL. An empty block is skipped, and lines is
  // cleared afterwards so the caller can reuse it.
  lines.push_back(u'\0');
  CfgIniMergeSection(CfgGetPrinterSection(context), lines.c_str(), Ini(context));
  lines.clear();
}

// The settings exported into the file a printer-section key names → the
// export's result, 0 when the key names none.
int ExportToKeyFile(SettingsContext *context, const char16_t *key, uint32_t flags) {
  char16_t path[kListPathChars];
  ReadKey(context, key, path, kListPathChars);
  // An empty value means no file is named: nothing is exported and the result is 0.
  return path[0] ? Export(context, path, flags) : 0;
}

bool UsableKey(SettingsContext *context, const char16_t *key) {
  return Usable(context) && key && lstrlenW(key) < kListKeyChars;
}

// The preset's settings file written; its name and comment keys added to
// lines → 1 when the file was written.
int SavePreset(SettingsContext *context, const char16_t *key, std::u16string &lines) {
  // The name and comment lines are queued even when the export failed or no file is named, so the
  // ini texts still follow the current items.
  const int exported = ExportToKeyFile(context, key, kFilePresetSet);
  char16_t suffixed[kListKeyChars + 16];
  char16_t text[kLongTextChars] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmPresetName), text);
  SuffixKey(suffixed, key, u"Name");
  AddLine(lines, suffixed, text);
  std::memset(text, 0, sizeof text);
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmPresetComment), text);
  SuffixKey(suffixed, key, u"Comment");
  AddLine(lines, suffixed, text);
  // The cached preset image is dropped after every save, so the next load reads the file again.
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  return exported ? 1 : 0;
}

}  // namespace

// --- Presets ---

int UisLoadPresetByKey(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return 0;
  // A cached image for the key returns at once, skipping the file import, the texts, the stamp
  // check and the revalidation event.
  if (const int cached = CfgPresetImageCache(context, key, kPresetImageLoad)) return cached;
  char16_t source[kListKeyChars];
  char16_t path[kListPathChars];
  ReadPresetFile(context, key, source, path);
  uint16_t message = 0;
  // The status is reset before the import, so any other status afterwards can only come from the
  // import refusing the file.
  CfgSetTransferStatus(context, kTransferStatusDone);
  // A slot that names no file, not even through slot 0, holds no preset:
  // nothing is imported and nothing is refused.
  if (path[0]) Import(context, path, kTransferPresetSet);
  if (CfgGetTransferStatus(context) != kTransferStatusDone) {
    message = kPresetUnreadableMessage;
    // The key that named the refused file forgets it, so that one bad file
    // is reported once and not at every later load.
    WriteKey(context, source, u"");
    CfgSetTransferStatus(context, kTransferStatusDone);
    char16_t zeroKey[kListKeyChars];
    char16_t zero[kListPathChars];
    // If source was already the slot-0 key, its value has just been cleared and the fallback reads
    // that same empty key, so nothing more is imported.
    ReadPresetFile(context, source, zeroKey, zero);
    // The fallback file is compared case-insensitively, so the refused file is not imported a
    // second time under different casing.
    if (zero[0] && lstrcmpiW(zero, path) != 0) Import(context, zero, kFilePresetSet);
  }
  char16_t name[kLongTextChars];
  // The name and comment always come from the requested key, whichever file was imported.
  LoadNameAndComment(context, key, &name);
  CfgCheckPresetStamp(context);
  CfgPresetImageCache(context, key, kPresetImageStore);
  CfgPresetImageName(context, key, name, kLongTextChars, kPresetImageStore);
  // The message box is shown after the cache is stored and carries the refused file's path.
  if (message) UiMessageBoxWithInsert(context, nullptr, message, path);
  return CfgBroadcastModuleEvent(context, kEventRevalidateSettings, nullptr);
}

int UisLoadPresetSlot(SettingsContext *context, int slot) {
  if (!Usable(context)) return 0;
  // An out-of-range slot clears both preset texts before returning 0, so the page shows no stale
  // name.
  if (slot < 0 || slot >= kPresetSlots) {
    SetText(context, item::wdmPresetName, u"");
    SetText(context, item::wdmPresetComment, u"");
    return 0;
  }
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, slot, 0);
  return UisLoadPresetByKey(context, key);
}

void UisLoadPresetSlotTexts(SettingsContext *context, int slot) {
  if (!Usable(context) || slot < 0 || slot >= kPresetSlots) return;
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, slot, 0);
  // Only the name and comment items change here; the settings themselves stay as they are.
  LoadNameAndComment(context, key);
}

int UisLoadPresetFromDeployedCopy(SettingsContext *context, int slot) {
  if (!Usable(context) || slot < 0 || slot >= kPresetSlots) return 0;
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, slot, 0);
  char16_t name[kListPathChars];
  ReadKey(context, key, name, kListPathChars);
  if (!name[0]) return 0;
  char16_t nsr[kListPathChars] = {};
  char16_t copy[kListPathChars] = {};
  // The deployed copy is the path CfgSetExtNsd derives from the ".nsr" path of the slot's file
  // name. A path that cannot be built, or a copy that does not exist, gives 0.
  if (!CfgBuildNsrPath(nsr, name, kListPathChars, context) || !CfgSetExtNsd(copy, nsr, kListPathChars)) return 0;
  if (!CfgFileExists(copy)) return 0;
  // The cache is checked only after the copy is known to exist, so a slot without a copy returns 0
  // even when an image is cached.
  if (const int cached = CfgPresetImageCache(context, key, kPresetImageLoad)) return cached;
  // The copy keeps its settings under the language code.
  CfgTransferListSection(context, CfgGetLanguageSection(context), kTransferPresetSet, 0, copy);
  LoadNameAndComment(context, key);
  CfgCheckPresetStamp(context);
  CfgPresetImageCache(context, key, kPresetImageStore);
  return CfgBroadcastModuleEvent(context, kEventRevalidateSettings, nullptr);
}

int UisSavePresetToFile(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return 0;
  std::u16string lines;
  const int exported = SavePreset(context, key, lines);
  // The queued name and comment are merged even when the export failed.
  WriteLines(context, lines);
  return exported;
}

int UisSavePresetSlot(SettingsContext *context, const char16_t *key) { return UisSavePresetToFile(context, key); }

char *UisGetPresetNameText(SettingsContext *context) {
  if (!Usable(context)) return nullptr;
  // This returns the address of the text item's storage inside the settings, not a copy of the
  // text.
  return reinterpret_cast<char *>(CfgGetItemAddress(context, CfgFindDescriptor(context, item::wdmPresetName)));
}

char *UisGetPresetCommentText(SettingsContext *context) {
  if (!Usable(context)) return nullptr;
  return reinterpret_cast<char *>(CfgGetItemAddress(context, CfgFindDescriptor(context, item::wdmPresetComment)));
}

int UisExportSettingsToKeyFile(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return 0;
  return ExportToKeyFile(context, key, kFileQualitySet);
}

int UisSaveSettingsToConfiguredFile(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return 0;
  // Unlike SavePreset, this writes no name or comment keys; it only drops the cached image.
  const int exported = ExportToKeyFile(context, key, kFilePresetSet);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  return exported;
}

int UisIsPresetSlotWritable(SettingsContext *context, int slot) {
  if (!Usable(context) || slot < 0 || slot >= kPresetSlots) return 0;
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, slot, 0);
  char16_t path[kListPathChars];
  ReadKey(context, key, path, kListPathChars);
  return UisIsSettingsFileWritable(context, path);
}

int UisGetPresetSlotFileForSave(SettingsContext *context, int slot, char16_t *buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!Usable(context) || slot < 0 || slot >= kPresetSlots) return 0;
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, slot, 0);
  ReadKey(context, key, buffer, kListPathChars);
  const int length = lstrlenW(buffer);
  // A ".nsr" file is the driver's: a save goes to a file of the user's.
  const bool readOnly = length >= 3 && (buffer[length - 1] == u'R' || buffer[length - 1] == u'r');
  // A named, writable file is returned as it is. An empty slot or a read-only file gets a newly
  // allocated user file name instead.
  if (length && !readOnly) return 1;
  char16_t fresh[kUserSettingsNameChars] = {};
  // If the allocation fails or the new name does not fit in the buffer, the buffer is left empty
  // and 0 is returned.
  if (!UisAllocUserSettingsFileName(context, fresh) || lstrlenW(fresh) >= kListPathChars) {
    buffer[0] = 0;
    return 0;
  }
  lstrcpynW(buffer, fresh, kListPathChars);
  // The new name is stored under the slot's key, so later saves and loads use the user's file.
  WriteKey(context, key, buffer);
  return 1;
}

// --- Quality sets ---

int UisSaveQualityEntry(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return 0;
  const int exported = ExportToKeyFile(context, key, kFileQualitySet);
  char16_t name[kLongTextChars] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmUserSetName), name);
  char16_t suffixed[kListKeyChars + 16];
  SuffixKey(suffixed, key, u"Name");
  // The name is written to the ini directly, even when the export failed.
  WriteKey(context, suffixed, name);
  return exported ? 1 : 0;
}

int UisSaveQualitySlot(SettingsContext *context, const char16_t *key) { return UisSaveQualityEntry(context, key); }

void UisLoadQualityNameFromCopy(SettingsContext *context, const char16_t *key) {
  if (!UsableKey(context, key)) return;
  char16_t name[kListPathChars];
  ReadKey(context, key, name, kListPathChars);
  char16_t nsr[kListPathChars] = {};
  char16_t nsq[kListPathChars] = {};
  // The ".nsq" path is derived from the ".nsr" path of the key's file name; if either cannot be
  // built, the name item is left untouched.
  if (!CfgBuildNsrPath(nsr, name, kListPathChars, context) || !CfgSetExtNsq(nsq, nsr, kListPathChars)) return;
  char16_t text[kListPathChars] = {};
  // "qualityname" is read from the section named by the language code, and an absent value clears
  // the item.
  CfgIniReadString(CfgGetLanguageSection(context), u"qualityname", u"", text, kListPathChars, nsq);
  SetText(context, item::wdmUserSetName, text);
}

// --- The refresh after install or upgrade ---

void UisRefreshPresets(SettingsContext *context) {
  // The names and comments go into the ini in one write at the end.
  std::u16string lines;
  UnderHistory(context, [context, &lines] {
    const int count = CfgGetPresetCount(context);
    // No more than kPresetSlots slots are refreshed, even when the stored count is larger.
    for (int n = 0; n < count && n < kPresetSlots; ++n) {
      char16_t key[kListKeyChars];
      CfgFormatPresetKey(key, n, 0);
      char16_t path[kListPathChars];
      ReadKey(context, key, path, kListPathChars);
      char16_t readOnly[kReadonlyChars] = {};
      const bool named = path[0] != 0;
      if (named) {
        // The mark is read before the export below rewrites the file.
        CfgIniReadString(CfgGetPrinterSection(context), u"Readonly", u"", readOnly, kReadonlyChars, path);
      }
      // The deployed copy is loaded first and the slot's own file on top of it. SavePreset then
      // writes the resulting settings back into the slot's file.
      UisLoadPresetFromDeployedCopy(context, n);
      UisLoadPresetSlot(context, n);
      SavePreset(context, key, lines);
      // The export rewrites the file: its read-only mark is kept.
      if (named && readOnly[0]) CfgIniWriteString(CfgGetPrinterSection(context), u"Readonly", readOnly, path);
    }
  });
  // The queued lines are merged after the history has been popped, in a single rewrite of the
  // per-printer ini.
  WriteLines(context, lines);
}

void UisRefreshQualitySets(SettingsContext *context) {
  UnderHistory(context, [context] {
    const int count = CfgGetQualityCount(context);
    for (int n = 0; n < count; ++n) {
      char16_t key[kListKeyChars];
      CfgFormatQualityKey(key, n, 0);
      // Each entry's file is loaded and applied, then exported again, and its name key is
      // rewritten from the name item.
      CfgLoadQualityFile(context, n);
      CfgApplyQualityEntry(context, n);
      UisSaveQualityEntry(context, key);
    }
  });
}

void UisRefreshStamps(SettingsContext *context) {
  UnderHistory(context, [context] {
    const int count = CfgGetStampCount(context);
    for (int n = 0; n < count; ++n) {
      // Each stamp is loaded and saved under the same index.
      CfgLoadStamp(context, n);
      CfgSaveStamp(context, n);
    }
  });
}

void UisRefreshFreeSizes(SettingsContext *context) {
  UnderHistory(context, [context] {
    for (int n = 0; n < kDriverFreeSizeCount; ++n) {
      // All ten custom-size entries are re-saved, whatever count the driver ini states.
      CfgLoadFreeSizeEntry(context, n);
      CfgSaveFreeSizeEntry(context, n);
    }
  });
}

int UisRefreshUserLists(HANDLE printer, SettingsContext *context) {
  // The refresh reports 1 even when it had nothing to work on.
  if (!Usable(context)) return 1;
  // Default font tables are loaded only for printers that are not client-side.
  if (!CfgIsClientSidePrinter(context)) UisLoadDefaultFontTables(printer, context);
  // The default keys are refreshed before the lists, which then load and save under the pushed
  // history.
  UisRefreshDefaultKeys(context);
  UisRefreshPresets(context);
  UisRefreshQualitySets(context);
  UisRefreshStamps(context);
  UisRefreshFreeSizes(context);
  return 1;
}

int UisStoreDefaultsForPrinter(HANDLE printer, SettingsContext *context) {
  if (!Usable(context)) return 0;
  // Settings and fonts are written before the user lists are refreshed, and again only for
  // printers that are not client-side.
  if (!CfgIsClientSidePrinter(context)) UisWriteSettingsAndFonts(printer, context);
  return UisRefreshUserLists(printer, context);
}

// --- Stamps ---

int UisDeleteStamp(SettingsContext *context, int n) {
  if (!Usable(context)) return 0;
  const int count = CfgGetStampCount(context);
  if (n < 0 || n >= count) return 0;
  UnderHistory(context, [context, n, count] {
    // While the count is 0, each entry above n moves down one place; the count is then set to
    // count - 1. For example, with count 4 and n 1, 2 goes to 1 and 3 goes to 2, and the count
    // becomes 3.
    CfgSetStampCount(context, 0);
    for (int m = n + 1; m < count; ++m) {
      CfgLoadStamp(context, m);
      CfgSaveStamp(context, m - 1);
    }
  });
  CfgSetStampCount(context, count - 1);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
  return 1;
}

int UisGetDriverStampCount(SettingsContext *context) {
  if (!Usable(context)) return 0;
  return static_cast<int>(
      CfgIniReadInt(CfgGetLanguageSection(context), u"StampCount", 0, CfgGetDriverIniPath(context)));
}

int UisGetDriverFreeSizeCount(SettingsContext *context) {
  if (!Usable(context)) return 0;
  const auto count = CfgIniReadInt(CfgGetLanguageSection(context), u"FreeSizeCount", 0, CfgGetDriverIniPath(context));
  // Any count other than exactly ten reads as 0, so a driver ini stating another number offers no
  // sizes.
  return count == kDriverFreeSizeCount ? kDriverFreeSizeCount : 0;
}

int UisLoadDriverStampSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context) || !section) return 0;
  return CfgTransferListSection(context, section, kTransferStampSet, 0, CfgGetDriverIniPath(context));
}

int UisLoadFreeSizeSection(SettingsContext *context, const char16_t *section) {
  if (!Usable(context) || !section) return 0;
  // Width, length and tray are zeroed first, so values missing from the section come out as 0
  // rather than the previous ones.
  CfgSetItemValue(context, item::wdmFreeSizeWidth, 0);
  CfgSetItemValue(context, item::wdmFreeSizeLength, 0);
  CfgSetItemValue(context, item::wdmFreeSizeTray, 0);
  return CfgTransferListSection(context, section, kTransferFreeSize, 0, CfgGetDriverIniPath(context));
}

int UisGetStampCountOf(const char16_t *iniFile, const char16_t *section) {
  if (!iniFile || !section) return 0;
  return static_cast<int>(CfgIniReadInt(section, u"StampCount", 0, iniFile));
}

int UisImportStampSectionFrom(const char16_t *file, int n, SettingsContext *context) {
  if (!Usable(context) || !file || n < 0) return 0;
  char16_t section[kListKeyChars];
  // Section n is named for the context's language, and the stamp is read from that section of the
  // given file.
  CfgFormatStampSection(section, n, 0, context);
  return CfgTransferListSection(context, section, kTransferStampSet, 0, file);
}

// --- Custom-size slots ---

namespace {

// The ten slots read from the "FreeSize<n><lang>" sections of an ini, a
// missing value as A4 portrait on tray 4, each with its display texts.
int ReadFreeSizeSlots(SettingsContext *context, const char16_t *ini) {
  if (!ini) return 0;
  for (int n = 0; n < kDriverFreeSizeCount; ++n) {
    // This writes straight into the context's work lists; the callers have already checked the
    // work state exists.
    FreeSizeSlot &slot = context->work->lists.freeSizes[n];
    char16_t section[kListKeyChars];
    CfgFormatFreeSizeSection(section, n, 0, context);
    slot.width = ReadSizeInt(context, ini, section, item::wdmFreeSizeWidth, u"wdmFreeSizeWidth", kDefaultFreeSizeWidth);
    slot.length =
        ReadSizeInt(context, ini, section, item::wdmFreeSizeLength, u"wdmFreeSizeLength", kDefaultFreeSizeLength);
    slot.tray = static_cast<int16_t>(
        ReadSizeInt(context, ini, section, item::wdmFreeSizeTray, u"wdmFreeSizeTray", kDefaultFreeSizeTray));
    slot.orientation = static_cast<int16_t>(ReadSizeInt(context, ini, section, item::wdmFreeSizeOrient,
                                                        u"wdmFreeSizeOrient", kDefaultFreeSizeOrientation));
    // The string as it is names the slot; completed, it names the slot
    // with the size just read.
    char16_t text[kFreeSizeTextBytes * 2] = {};
    // The string loaded with the last argument 0 names the slot; the one loaded with 1 fills both
    // display texts.
    CfgLoadString(context, kFreeSizeNameString + static_cast<uint32_t>(n), text, kFreeSizeTextBytes * 2, 0);
    NarrowInto(slot.name, text);
    CfgLoadString(context, kFreeSizeNameString + static_cast<uint32_t>(n), text, kFreeSizeTextBytes * 2, 1);
    NarrowInto(slot.displayTextA, text);
    NarrowInto(slot.displayTextB, text);
  }
  // Once an ini is given, the result is always 1, whatever values were found.
  return 1;
}

}  // namespace

// The driver's own sizes seed the slots; the user's stored sizes (where
// the list's OK saves them) are what a Cancel or the default button goes
// back to.
int UisInitFreeSizeSlots(SettingsContext *context) {
  // The slots are seeded from the driver ini.
  return Usable(context) ? ReadFreeSizeSlots(context, CfgGetDriverIniPath(context)) : 0;
}

int UisReloadFreeSizeSlots(SettingsContext *context) {
  // The slots are read back from the per-printer ini, where stored user sizes are kept.
  return Usable(context) ? ReadFreeSizeSlots(context, CfgGetPrinterIniPath(context)) : 0;
}

int UisStoreFreeSizeSlots(SettingsContext *context) {
  if (!Usable(context)) return 0;
  int stored = 1;
  UnderHistory(context, [context, &stored] {
    for (int n = 0; n < kDriverFreeSizeCount; ++n) {
      // Each slot is copied into the items and then saved. A failed save makes the result 0, but
      // the remaining slots are still saved.
      CfgFreeSizeSlotToItems(context, n);
      if (!CfgSaveFreeSizeEntry(context, n)) stored = 0;
    }
  });
  return stored;
}

int UisSaveFreeSizeTable(SettingsContext *context) { return UisStoreFreeSizeSlots(context); }

int UisIsMetricUserSize(SettingsContext *context) {
  if (!Usable(context)) return 0;
  // The result is 1 only when the display unit is metric and the paper is the user size.
  return CfgIsMetricDisplayUnit(context) && CfgGetItemValue(context, item::dmPaperSize) == kUserSizePaperSize ? 1 : 0;
}
