// The preset list's entries in the per-printer ini: reading, swapping,
// renaming and removing entries, and the name look-ups.
#include "ui64/features/presets/preset_list.hpp"

#include <cstring>

#include "core/dialog_ids.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/dialog.h"
#include "plat/format.h"
#include "plat/window.h"
#include "ui64/dialogs/used_settings_files.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

constexpr int kNameCompareChars = 261;  // names compared are read to 260 characters
constexpr int kEntryPathChars = 261;

enum KeyKind { kFileKey = 0, kNameKey = 1, kCommentKey = 2 };

struct PresetIni {
  const char16_t *file;
  const char16_t *section;
};

bool Open(SettingsContext *context, PresetIni &ini) {
  if (!context) return false;
  ini.file = CfgGetPrinterIniPath(context);
  ini.section = CfgGetPrinterSection(context);
  return ini.file && *ini.file && ini.section;
}

void Read(const PresetIni &ini, int position, int kind, char16_t *buffer, int length) {
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, position, kind);
  CfgIniReadString(ini.section, key, u"", buffer, static_cast<uint32_t>(length), ini.file);
}

void Write(const PresetIni &ini, int position, int kind, const char16_t *value) {
  char16_t key[kListKeyChars];
  CfgFormatPresetKey(key, position, kind);
  CfgIniWriteString(ini.section, key, value ? value : u"", ini.file);
}

bool SameText(const char16_t *a, const char16_t *b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A settings file of the ".nst" kind, whatever the case of its end.
bool EndsInNst(const char16_t *path) {
  size_t n = 0;
  while (path[n]) ++n;
  if (n < 3) return false;
  const char16_t *end = path + n - 3;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return lower(end[0]) == u'n' && lower(end[1]) == u's' && lower(end[2]) == u't';
}

// The slots that hold entries. A removed entry leaves its keys behind with
// empty values, so slots past "Count" are never compared: two removed
// entries would otherwise count as a duplicate name.
int ListedSlots(SettingsContext *context) {
  const int count = CfgGetPresetCount(context);
  return count < 0 ? 0 : count > kPresetSlotCount ? kPresetSlotCount : count;
}

}  // namespace

void PgSwapPresetIniValues(SettingsContext *context, const char16_t *section, const char16_t *keyA,
                           const char16_t *keyB) {
  PresetIni ini{};
  if (!Open(context, ini) || !section || !keyA || !keyB) return;
  char16_t a[kPresetTextLength];
  char16_t b[kPresetTextLength];
  CfgIniReadString(section, keyA, u"", a, kPresetTextLength, ini.file);
  CfgIniReadString(section, keyB, u"", b, kPresetTextLength, ini.file);
  CfgIniWriteString(section, keyA, b, ini.file);
  CfgIniWriteString(section, keyB, a, ini.file);
}

void PgSwapPresetEntries(SettingsContext *context, int, int positionA, int positionB) {
  PresetIni ini{};
  if (!Open(context, ini) || positionA < 0 || positionB < 0) return;
  for (int kind = kFileKey; kind <= kCommentKey; ++kind) {
    char16_t a[kListKeyChars];
    char16_t b[kListKeyChars];
    CfgFormatPresetKey(a, positionA, kind);
    CfgFormatPresetKey(b, positionB, kind);
    PgSwapPresetIniValues(context, ini.section, a, b);
  }
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
}

void PgWritePresetEntry(SettingsContext *context, int, int position, const char16_t *name,
                        const char16_t *comment) {
  PresetIni ini{};
  if (!Open(context, ini) || position < 0) return;
  Write(ini, position, kNameKey, name);
  Write(ini, position, kCommentKey, comment);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
}

void PgDeletePresetEntry(SettingsContext *context, int, int position) {
  PresetIni ini{};
  if (!Open(context, ini) || position < 0) return;
  char16_t path[kEntryPathChars];
  Read(ini, position, kFileKey, path, kEntryPathChars);
  Write(ini, position, kFileKey, u"");
  // The file stays on disk as it is. Only a user file the driver made in
  // its own folder for a new preset, when no other entry names it, gives up
  // the printer's section, so the next new preset takes it again instead of
  // one more file for every preset saved and removed; a file the user chose
  // (one loaded from elsewhere) keeps its settings.
  if (path[0] && EndsInNst(path) && UisIsSettingsFileWritable(context, path) &&
      !UiMarkUsedSettingsFiles(context, path) && UisIsOwnUserSettingsFile(context, path))
    CfgIniWriteString(ini.section, nullptr, nullptr, path);
  Write(ini, position, kNameKey, u"");
  Write(ini, position, kCommentKey, u"");
  const int count = CfgGetPresetCount(context);
  char16_t text[16];
  wsprintfW(text, u"%d", count > 0 ? count - 1 : 0);
  CfgIniWriteString(ini.section, u"Count", text, ini.file);
  CfgPresetImageCache(context, nullptr, kPresetImageFree);
}

void PgReadPresetEntryText(SettingsContext *context, int, int position, int kind, char16_t *buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  PresetIni ini{};
  if (!Open(context, ini) || position < 0) return;
  if (kind != kPresetEntryName && kind != kPresetEntryComment) return;
  Read(ini, position, kind, buffer, kPresetTextLength);
}

int PgFindPresetSlotByName(SettingsContext *context, const char16_t *name, int preferredSlot) {
  PresetIni ini{};
  if (!name || !Open(context, ini)) return -1;
  int first = -1;
  char16_t stored[kNameCompareChars];
  const int count = ListedSlots(context);
  for (int slot = 0; slot < count; ++slot) {
    Read(ini, slot, kNameKey, stored, kNameCompareChars);
    if (!SameText(name, stored)) continue;
    if (slot == preferredSlot) return slot;
    if (first < 0) first = slot;
  }
  return first;
}

int PgFindDuplicatePresetName(SettingsContext *context, HWND window, int slot) {
  PresetIni ini{};
  if (!Open(context, ini) || slot >= kPresetSlotCount) return -1;
  const bool one = slot >= 0;
  char16_t tested[kNameCompareChars];
  char16_t other[kNameCompareChars];
  const int count = ListedSlots(context);
  for (int i = one ? slot : 0; i < count; ++i) {
    if (one) {
      tested[0] = 0;
      if (HWND edit = window ? GetDlgItem(window, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME) : nullptr)
        GetWindowTextW(edit, tested, kNameCompareChars - 1);
    } else {
      Read(ini, i, kNameKey, tested, kNameCompareChars);
    }
    for (int j = one ? 0 : i + 1; j < count; ++j) {
      if (j == i) continue;
      Read(ini, j, kNameKey, other, kNameCompareChars);
      if (!SameText(tested, other)) continue;
      return (one && slot > 0) || j == 0 ? i : j;
    }
    if (one) break;
  }
  return -1;
}

int PgNotifyDuplicatePresetName(SettingsContext *context, HWND window, int slot) {
  const int found = PgFindDuplicatePresetName(context, window, slot);
  if (found >= 0 && window) PostMessageW(window, kPresetDuplicateMessage, static_cast<WPARAM>(found), 0);
  return found;
}
