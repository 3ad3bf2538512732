// Feature module 9: lock information, default resets by lock code, and the
// rewrite of the saved presets and quality sets under the locks.
#include "core/setting_locks.hpp"

#include <span>

#include "core/description/resolution_table.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_strings.hpp"
#include "core/setting_predicates.hpp"
#include "core/user_lists.hpp"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

constexpr int kTextChars = 260;    // texts of the saved files
// 72 leaves room for a field name of up to 66 characters plus "Lock" and the terminator, which is
// exactly what KeysOf checks.
constexpr int kKeyChars = 72;      // a field name and "Lock"
constexpr int kNumberChars = 24;
// Caps the entries walked in either list, whatever count the caller passes.
constexpr int kMaxListEntries = kPresetSlotCount;
// The default of a read that tells a missing key from an empty one.
constexpr char16_t kAbsent[] = u"\x01";

// The five work buffers of one rewrite. The file path takes two more
// characters, so that a path cut at 260 is noticed rather than used.
struct WorkTexts {
  char16_t file[kTextChars + 2];
  // value holds the item key's text from the file, backup its Lock key, and side a width or height
  // value moving between its key and its backup.
  char16_t value[kTextChars];
  char16_t backup[kTextChars];
  char16_t side[kTextChars];
  char16_t spare[kTextChars];
};

// An item's key, its backup key and its current value in decimal.
struct ItemKeys {
  char16_t key[kKeyChars];
  char16_t backup[kKeyChars];
  char16_t current[kNumberChars];
};

// Returns false when the field name is missing, empty or too long for the "Lock" suffix; the
// caller then has nothing to rewrite. current is compared as text with the file's values.
bool KeysOf(SettingsContext *context, uint16_t id, ItemKeys *keys) {
  const char16_t *field = CfgGetItemFieldName(context, id);
  if (!field || !field[0] || lstrlenW(field) + 5 >= kKeyChars) return false;
  lstrcpynW(keys->key, field, kKeyChars);
  wsprintfW(keys->backup, u"%sLock", field);
  PerFormatItemNumber(context, CfgFindDescriptor(context, id), keys->current, kNumberChars);
  return true;
}

// A width or height key that follows kdmDstResolutionBoth, with the
// resolution the lock gives it.
struct SideKeys {
  ItemKeys keys;
  // The resolution in decimal, written to the side key while the lock holds.
  char16_t locked[kNumberChars];
};

// One section of one ini file. path points at WorkTexts::file, so it follows whatever ListFile
// last wrote there.
struct SavedFile {
  const char16_t *path;
  const char16_t *section;
  // Only a missing key yields kAbsent, so an empty value still counts as present.
  bool read(const char16_t *key, char16_t *dst) const {
    CfgIniReadString(section, key, kAbsent, dst, kTextChars, path);
    return lstrcmpW(dst, kAbsent) != 0;
  }
  void write(const char16_t *key, const char16_t *text) const { CfgIniWriteString(section, key, text, path); }
  // A null value removes the key.
  void erase(const char16_t *key) const { CfgIniWriteString(section, key, nullptr, path); }
};

// Only paths that start with a letter and a colon pass, so relative paths and paths starting with
// backslashes are refused.
bool HasDriveLetter(const char16_t *path) {
  const char16_t c = path[0];
  return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':';
}

// List entry n's file into dst when it may be rewritten.
bool ListFile(SettingsContext *context, const char16_t *ini, bool quality, int n, char16_t *dst) {
  char16_t key[kListKeyChars];
  if (quality) CfgFormatQualityKey(key, n, 0);
  else CfgFormatPresetKey(key, n, 0);
  // The buffer is 262 characters wide, so a path of 260 or more is read far enough to be measured
  // and refused rather than silently cut.
  CfgIniReadString(CfgGetPrinterSection(context), key, u"", dst, kTextChars + 2, ini);
  if (lstrlenW(dst) >= kTextChars || !HasDriveLetter(dst)) return false;
  const DWORD attributes = GetFileAttributesW(dst);
  // A missing file or a directory is not rewritten.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One file under the lock. A file without the item's key is left alone
// (false); with `strict` nothing is touched then.
bool RewriteFile(const SavedFile &file, const ItemKeys &k, bool lockOn, bool strict, std::span<SideKeys> sides,
                 WorkTexts &w) {
  const bool hasKey = file.read(k.key, w.value);
  if (strict && !hasKey) return false;
  const bool hasBackup = file.read(k.backup, w.backup);
  // On the first lock the file's own value is saved under <field>Lock before it is overwritten.
  // For example, MediaType=3 with the item now 5 gives MediaTypeLock=3 and MediaType=5.
  if (lockOn) {
    if (!hasKey) return false;
    const bool changed = lstrcmpW(w.value, k.current) != 0;
    if (!hasBackup) {
      file.write(k.backup, w.value);
      for (SideKeys &side : sides) {
        // Side keys are backed up and forced only when the main value actually changes and the
        // file has that side key.
        if (!changed || !file.read(side.keys.key, w.side)) continue;
        file.write(side.keys.backup, w.side);
        file.write(side.keys.key, side.locked);
      }
    } else if (changed) {
      for (SideKeys &side : sides) file.write(side.keys.key, side.locked);
    }
    if (changed) file.write(k.key, k.current);
    return true;
  }
  if (hasBackup) {
    // On unlock the saved value is restored only if it differs from the current one. In the
    // example above, 3 against 5 writes MediaType=3 back.
    if (lstrcmpW(w.backup, k.current) != 0) {
      file.write(k.key, w.backup);
      for (SideKeys &side : sides) {
        if (!file.read(side.keys.backup, w.side)) continue;
        file.write(side.keys.key, w.side);
        file.erase(side.keys.backup);
      }
    }
    // The backup key is removed in both cases, so a later lock takes a fresh backup.
    file.erase(k.backup);
  }
  // A file without the item's key counts as not held.
  return hasKey;
}

// The walk over one list → 1 done, 0 stopped (strict) or without buffers.
int WalkList(SettingsContext *context, uint16_t id, bool lockOn, int count, const char16_t *ini, bool quality,
             bool strict, std::span<SideKeys> sides) {
  ItemKeys keys;
  // With no context, no ini or no usable keys there is nothing to rewrite, so 1. Only an
  // allocation failure or a strict stop gives 0.
  if (!context || !ini || !KeysOf(context, id, &keys)) return 1;
  auto *w = static_cast<WorkTexts *>(CfgAlloc(sizeof(WorkTexts)));
  if (!w) return 0;
  // The section is the printer's name.
  const SavedFile file{w->file, CfgGetPrinterName(context)};
  int result = 1;
  // A count of zero or less walks nothing and returns 1.
  for (int n = 0; n < count && n < kMaxListEntries; ++n) {
    const bool usable = ListFile(context, ini, quality, n, w->file);
    const bool held = usable && RewriteFile(file, keys, lockOn, strict, sides, *w);
    // In strict mode an unusable file, or one without the key, stops the walk; entries already
    // rewritten stay rewritten.
    if (strict && !held) {
      result = 0;
      break;
    }
  }
  CfgFree(w);
  return result;
}

// The keys of items 38 and 39 with the resolution of the code in item 152;
// none when the code has no resolution.
size_t ResolutionSides(SettingsContext *context, SideKeys (&sides)[2]) {
  // The row is looked up by the current value of kdmDstResolutionBoth.
  const ResolutionRow *row = RulFindResolution(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmDstResolutionBoth)));
  if (!row || !KeysOf(context, item::kdmDstResolutionW, &sides[0].keys) ||
      !KeysOf(context, item::kdmDstResolutionH, &sides[1].keys))
    return 0;
  // The row's x goes to the width key and its y to the height key.
  wsprintfW(sides[0].locked, u"%u", static_cast<unsigned>(row->x));
  wsprintfW(sides[1].locked, u"%u", static_cast<unsigned>(row->y));
  return 2;
}

struct PresetLock {
  // Nonzero when the lock is on; it becomes the walk's lockOn.
  int (*locked)(SettingsContext *);
  uint16_t id;
};
// One predicate can guard several items: the N-up lock covers three, the duplex lock two.
constexpr PresetLock kPresetLocks[] = {
    {CfgIsTrayLocked, item::dmDefaultSource},      {CfgIsMediaLocked, item::kdmMediaType},
    {CfgIsNupKindLocked, item::kdmFuncSelectNup},  {CfgIsNupKindLocked, item::kdmNUPPOSTKind},
    {CfgIsNupKindLocked, item::kdmNUPType},        {CfgIsDuplexLocked, item::kdmFuncSelectDuplex},
    {CfgIsDuplexLocked, item::kdmDuplexType},      {CfgIsPrintTypeLocked, item::kdmPrnMethod},
    {CfgIsColorLocked, item::dmColor},
};

}  // namespace

void RulCopyLockInfo(SettingsContext *context) {
  const struct {
    uint16_t info, from;
  } copies[] = {{item::wdmLock1Info, item::dmDefaultSource}, {item::wdmLock2Info, item::kdmMediaType},
                {item::wdmLock3Info, item::kdmNUPPOSTKind},  {item::wdmLock6Info, item::kdmPrnMethod},
                {item::wdmLock7Info, item::kdmLockDstResolutionBoth}, {item::wdmLock8Info, item::dmColor}};
  // Each info item receives the current value of the item paired with it.
  for (const auto &c : copies) CfgSetItemValue(context, c.info, CfgGetItemValue(context, c.from));
}

int RulResetLockedItem(SettingsContext *context, uint16_t code) {
  // The table ends at a zero code, and only the first matching pair is reset.
  for (const LockCodePair *pair = CfgGetLockPairTable(); pair && pair->code; ++pair) {
    if (pair->code != code) continue;
    CfgSetItemValue(context, pair->item, CfgGetDefaultItemValue(context, pair->item));
    return 1;
  }
  return 0;
}

int RulWriteLockedPresetValue(SettingsContext *context, uint16_t id, int lockOn, int count, const char16_t *iniPath) {
  // Preset list, not strict, no side keys.
  return WalkList(context, id, lockOn != 0, count, iniPath, false, false, {});
}

int RulWriteLockedQualityValue(SettingsContext *context, uint16_t id, int lockOn, int count,
                               const char16_t *iniPath) {
  if (id != item::kdmDstResolutionBoth) return WalkList(context, id, lockOn != 0, count, iniPath, true, false, {});
  SideKeys sides[2] = {};
  // n can be 0; the strict walk still runs, just without side keys.
  const size_t n = context ? ResolutionSides(context, sides) : 0;
  return WalkList(context, id, lockOn != 0, count, iniPath, true, true, std::span<SideKeys>(sides, n));
}

void RulApplySettingLocks(SettingsContext *context) {
  const int count = CfgGetPresetCount(context);
  const char16_t *ini = CfgGetPrinterIniPath(context);
  // Every item uses the same list count and ini, with its own predicate's result.
  for (const PresetLock &lock : kPresetLocks) RulWriteLockedPresetValue(context, lock.id, lock.locked(context), count, ini);
}

void RulApplyResolutionLocks(SettingsContext *context) {
  const int count = CfgGetQualityCount(context);
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const int locked = CfgIsResolutionLocked(context);
  // When the combined item's strict walk stops, width and height are walked one at a time instead,
  // each non-strict.
  if (RulWriteLockedQualityValue(context, item::kdmDstResolutionBoth, locked, count, ini)) return;
  RulWriteLockedQualityValue(context, item::kdmDstResolutionW, locked, count, ini);
  RulWriteLockedQualityValue(context, item::kdmDstResolutionH, locked, count, ini);
}

uint32_t RulLockOnCommand(SettingsContext *context, uint16_t command, void *) {
  if (command == kCommandApplyLockData) {
    RulCopyLockInfo(context);
    return 1;
  }
  // Lock codes outside the range, or while the default is not locked, are not claimed (0).
  if (command < kCommandFirstLockCode || command > kCommandLastLockCode || !CfgIsDefaultLocked(context)) return 0;
  // 0 when no pair in the table carries this code.
  return RulResetLockedItem(context, command) ? 1 : 0;
}

uint32_t RulLockOnEvent(SettingsContext *context, uint32_t event, void *, void *) {
  // Both handled events return 1; every other event returns 0.
  if (event == kEventApplySettingLocks) {
    RulApplySettingLocks(context);
    return 1;
  }
  if (event == kEventApplyResolutionLocks) {
    RulApplyResolutionLocks(context);
    return 1;
  }
  return 0;
}
