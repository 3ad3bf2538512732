// The stamps' lock sets in the per-printer ini, the package files' lock
// markers and the limitation settings' reset: what module 9's commands and
// events write.
#include <initializer_list>

#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_devmode.hpp"
#include "core/setting_predicates.hpp"
#include "core/user_lists.hpp"
#include "plat/profile.h"
#include "plat/text.h"
#include "ui64/features/options/lock_module.hpp"
#include "ui64/services/settings/settings_packages.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"

namespace item = melv::item;

namespace {

// Writes the per-printer ini and the package files for module 9. A lock set section is named by
// appending "Lock" to a stamp's section name, and the whole name must fit in 64 characters.
// PgApplyLockSet reads a lock set back, PgStoreLockSets writes each stamp's values into its
// section between a history push and pop, and PgRemoveLockSets deletes the sections.
// PgRemovePackageLockMarkers turns a package path into each slot's preset or quality file name and
// deletes the "<field>Lock" keys of the guarded items of the locks in force.
// PgResetLimitationSettings reloads the settings from the printer but keeps kdmBiDirect and
// kdmBidiFunc.
constexpr const char16_t *kLockSuffix = u"Lock";
constexpr int kSectionChars = 64;
constexpr int kSlotCharacters = 36;  // '0'-'9', then 'A'-'Z'

// "<stamp section of n>Lock" → false when it does not fit.
bool LockSetSection(SettingsContext *context, int n, char16_t (&section)[kSectionChars]) {
  // Twice the section size, so a stamp name too long for the section can still be formed and then
  // be rejected by the length check.
  char16_t stamp[kSectionChars * 2] = {};
  CfgFormatStampSection(stamp, n, 0, context);
  // >= keeps room for the terminator: a 60-character stamp name plus the 4 suffix characters makes
  // 64 and is rejected, while 59 makes 63 and fits.
  if (lstrlenW(stamp) + lstrlenW(kLockSuffix) >= kSectionChars) return false;
  lstrcpyW(section, stamp);
  lstrcatW(section, kLockSuffix);
  return true;
}

// The guarded items of every lock in force, for the preset files or the
// quality files; the list ends with 0.
struct GuardedItems {
  // Add keeps at most 15 ids and writes a 0 after the last one; ids past the fifteenth are
  // dropped. Readers go by count.
  uint16_t ids[16];
  int count = 0;
  void Add(std::initializer_list<uint16_t> more) {
    for (uint16_t id : more)
      if (count < 15) ids[count++] = id;
    ids[count] = 0;
  }
};

// Quality files get only the three resolution items. Preset files get the tray, media, N-up,
// duplex, print type and colour items of each lock that is set.
GuardedItems LockedItems(SettingsContext *context, bool quality) {
  GuardedItems items;
  if (quality) {
    if (CfgIsResolutionLocked(context))
      items.Add({item::kdmDstResolutionBoth, item::kdmDstResolutionW, item::kdmDstResolutionH});
    return items;
  }
  if (CfgIsTrayLocked(context)) items.Add({item::dmDefaultSource});
  if (CfgIsMediaLocked(context)) items.Add({item::kdmMediaType});
  if (CfgIsNupKindLocked(context)) items.Add({item::kdmFuncSelectNup, item::kdmNUPPOSTKind, item::kdmNUPType});
  if (CfgIsDuplexLocked(context)) items.Add({item::kdmFuncSelectDuplex, item::kdmDuplexType});
  if (CfgIsPrintTypeLocked(context)) items.Add({item::kdmPrnMethod});
  if (CfgIsColorLocked(context)) items.Add({item::dmColor});
  return items;
}

// 0-9 map to '0'-'9' and 10-35 to 'A'-'Z'; for example, 11 gives 'B'.
char16_t SlotCharacter(int k) { return static_cast<char16_t>(k < 10 ? u'0' + k : u'A' + (k - 10)); }

void RemoveMarkers(SettingsContext *context, const char16_t *file, const GuardedItems &items) {
  const char16_t *section = CfgGetUserSection(context);
  for (int i = 0; i < items.count; ++i) {
    const char16_t *field = CfgGetItemFieldName(context, items.ids[i]);
    // Items without a field name, or whose "<field>Lock" key would not fit, are skipped.
    if (!field || !field[0] || lstrlenW(field) + lstrlenW(kLockSuffix) >= kSectionChars) continue;
    char16_t key[kSectionChars];
    lstrcpyW(key, field);
    lstrcatW(key, kLockSuffix);
    // The null value removes the key from the file's user section.
    CfgIniWriteString(section, key, nullptr, file);
  }
}

}  // namespace

int PgApplyLockSet(SettingsContext *context, int n) {
  char16_t section[kSectionChars];
  if (!context || !context->work || !LockSetSection(context, n, section)) return 0;
  // The section's values go into the context first, and then the stamp id option is set to n.
  CfgLoadStampSection(context, section);
  CfgSetItemOption(context, item::kdmWmID, static_cast<uint32_t>(n));
  return 1;
}

void PgStoreLockSets(SettingsContext *context) {
  if (!context || !context->work) return;
  // Each CfgLoadStamp replaces the current settings, so they are pushed first and restored by the
  // pop at the end.
  CfgPushHistory(context);
  const int count = CfgGetStampCount(context);
  for (int n = 0; n < count; ++n) {
    char16_t section[kSectionChars];
    // A stamp whose section name cannot be formed is skipped and gets no lock set.
    if (!LockSetSection(context, n, section)) continue;
    CfgLoadStamp(context, n);  // selects stamp n as well
    CfgTransferListSection(context, section, kTransferStampSet, 1, CfgGetPrinterIniPath(context));
  }
  CfgPopHistory(context, 1);
}

void PgRemoveLockSets(SettingsContext *context) {
  if (!context || !context->work) return;
  const int count = CfgGetStampCount(context);
  const char16_t *ini = CfgGetPrinterIniPath(context);
  for (int n = 0; n < count; ++n) {
    char16_t section[kSectionChars];
    // A null body for WritePrivateProfileSectionW deletes the whole section.
    if (LockSetSection(context, n, section)) WritePrivateProfileSectionW(section, nullptr, ini);
  }
}

int PgRemovePackageLockMarkers(SettingsContext *context, const char16_t *packageFile, bool quality) {
  if (!context || !context->work || !packageFile) return 0;
  const int length = lstrlenW(packageFile);
  // Paths too long for the local buffer, or shorter than five characters (slot, dot and three
  // letters), are refused.
  if (length >= kPackagePathChars || length < 5) return 0;
  char16_t file[kPackagePathChars];
  lstrcpyW(file, packageFile);
  // Name: ... <six code characters><slot>.<three letters>
  char16_t *dot = file + length - 4;
  const char16_t *name = file;
  // name ends up just after the last backslash or slash, so the slot character has to lie within
  // the file name.
  for (const char16_t *p = file; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  // At least one file-name character before the dot is needed for the slot.
  if (*dot != u'.' || dot - name < 1) return 0;
  if (quality) {
    // Quality files also need the backup code characters just before the slot.
    // UisAdvanceBackupCode gets a pointer to their start in the local copy.
    if (dot - name < 1 + kBackupCodeChars) return 0;
    UisAdvanceBackupCode(dot - 1 - kBackupCodeChars);
  }
  // The extension becomes nsq or nsd; from here on only the slot character changes.
  lstrcpyW(dot + 1, quality ? u"nsq" : u"nsd");
  const GuardedItems items = LockedItems(context, quality);
  const int count = quality ? CfgGetQualityCount(context) : CfgGetPresetCount(context);
  int visited = 0;
  // At most 36 slots, because only 36 slot characters exist: 40 presets visit '0'-'9' and 'A'-'Z'
  // only.
  for (int k = 0; k < count && k < kSlotCharacters; ++k) {
    dot[-1] = SlotCharacter(k);
    // A file counts as visited even when no lock is in force and nothing is removed.
    if (items.count) RemoveMarkers(context, file, items);
    ++visited;
  }
  return visited;
}

void PgResetLimitationSettings(SettingsContext *context) {
  if (!context || !context->work) return;
  // kdmBiDirect and kdmBidiFunc are saved before the devmode reload and put back after it, so the
  // reset leaves them as they were.
  const uint64_t biDirect = CfgGetItemValue(context, item::kdmBiDirect);
  const uint64_t bidiFunc = CfgGetItemValue(context, item::kdmBidiFunc);
  PerLoadPrinterDevmode(context);
  CfgSetItemValue(context, item::kdmBiDirect, biDirect);
  CfgSetItemValue(context, item::kdmBidiFunc, bidiFunc);
  // The printer data's device mode and extended settings are read over the reloaded devmode.
  // kdmPropertyType is then set to 1, and the result is merged as a lock reset.
  PerReadSettingsFromPrinterData(context->printer, SettingsSelector::DeviceModeAndExtended, context);
  CfgSetItemValue(context, item::kdmPropertyType, 1);
  UisMergeIncomingDevmode(context, nullptr, kMergeFromLockReset);
}
