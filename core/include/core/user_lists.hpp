// The user's lists kept beside a printer's settings in the per-printer ini:
// presets, quality sets, stamps, the ten custom paper sizes and the two
// chapter limits. Entries are read and written by the settings-file
// transfer restricted to one item set; a list kept as an ini section is
// transferred with that section standing in for the printer name.
#pragma once

#include <cstdint>

#include "core/free_size_slot.hpp"
#include "core/preset_images.hpp"
#include "core/settings_context.hpp"

// Flags of the settings-file transfer that the lists pass.
inline constexpr uint32_t kTransferPresetSet = 0x8004;
inline constexpr uint32_t kTransferQualitySet = 0x10;
inline constexpr uint32_t kTransferQualityFromLanguage = 0x2010;
inline constexpr uint32_t kTransferStampSet = 0x20;
inline constexpr uint32_t kTransferFreeSize = 0x80;
inline constexpr uint32_t kTransferSrcFreeSize = 0x200;

// Pending-update bit: the custom-size table has been loaded.
inline constexpr uint32_t kFreeSizeTableLoaded = 0x4000000;

// Keys and sections are written into dst of at least 64 characters.
inline constexpr int kListKeyChars = 64;

// --- Presets ---
// "PresetList%d", with "Name" (kind 1) or "Comment" (kind 2) appended.
void CfgFormatPresetKey(char16_t *dst, int n, int kind);
int CfgGetPresetCount(SettingsContext *context);
// The preset list of the per-printer ini: append (file, name, comment) as
// entry "Count" and count it; clearing sets "Count" to 0 and keeps the
// entry keys. Both drop the preset image cache.
void RulAppendPresetListEntry(SettingsContext *context, const char16_t *file, const char16_t *name,
                              const char16_t *comment);
void RulClearPresetList(SettingsContext *context);
// Imports the preset's settings file (the file of preset 0 when the key has
// none), mends the stamp, stores the preset image and broadcasts event 11
// → the broadcast's result.
int CfgApplyPreset(SettingsContext *context, const char16_t *key);
int CfgApplyPresetByIndex(SettingsContext *context, int n);  // n 0-15, else 0
// A stamp switched on that is not in the list (or not of a stamp kind) is
// switched off with stamp number 0; one in the list is loaded.
void CfgCheckPresetStamp(SettingsContext *context);

// --- Quality sets ---
void CfgFormatQualityKey(char16_t *dst, int n, int ignored);
int CfgGetQualityCount(SettingsContext *context);
void CfgApplyQualityKey(SettingsContext *context, const char16_t *key);
void CfgApplyQualityEntry(SettingsContext *context, int n);
void CfgLoadQualityName(SettingsContext *context, const char16_t *key);
void CfgSaveQualityKey(SettingsContext *context, const char16_t *key);
void CfgSaveQualityEntry(SettingsContext *context, int n);
// The key's file with the extension "nsq" in the settings-file folder,
// imported from its language section.
void CfgLoadQualityFileKey(SettingsContext *context, const char16_t *key);
void CfgLoadQualityFile(SettingsContext *context, int n);

// --- Stamps ---
void CfgFormatStampSection(char16_t *dst, int n, int ignored, SettingsContext *context);
int CfgGetStampCount(SettingsContext *context);
void CfgSetStampCount(SettingsContext *context, int n);
int CfgLoadStampSection(SettingsContext *context, const char16_t *section);
int CfgSaveStampSection(SettingsContext *context, const char16_t *section);
// A negative stamp number is refused (0, nothing transferred).
int CfgLoadStamp(SettingsContext *context, int n);
int CfgSaveStamp(SettingsContext *context, int n);
int CfgReloadCurrentStamp(SettingsContext *context);
// The default stamp font into dst of size characters (empty when it does
// not fit).
void CfgGetDefaultStampFont(SettingsContext *context, char16_t *dst, int size);

// --- Custom sizes ---
struct FreeSizeItemRow {
  uint16_t width, length, tray, orientation;
};
int CfgGetFreeSizeCount(SettingsContext *context);          // 10
int CfgGetFreeSizeSlotCountRaw(SettingsContext *context);   // 10
int CfgGetFreeSizeMapLength(SettingsContext *context);      // 12
const FreeSizeItemRow *CfgGetFreeSizeItemTable();           // 10 rows
int CfgIsFreeSizePaper(uint32_t paper);
uint32_t CfgFreeSizeSlotToPaper(int slot, int count, SettingsContext *context);
// Slot 0 also answers a paper that has none.
int CfgPaperToFreeSizeSlot(uint32_t paper, SettingsContext *context);
// Slot 0-11 of the context's table, null for any other.
const FreeSizeSlot *CfgGetFreeSizeSlot(SettingsContext *context, int slot);
void CfgFormatFreeSizeSection(char16_t *dst, int n, int ignored, SettingsContext *context);
int CfgLoadFreeSizeSection(SettingsContext *context, const char16_t *section);
// The same from a section of another ini (a default settings file's sizes).
int CfgLoadFreeSizeSectionFrom(SettingsContext *context, const char16_t *section, const char16_t *iniPath);
int CfgLoadFreeSizeEntry(SettingsContext *context, int n);
int CfgLoadSrcFreeSizeSection(SettingsContext *context, const char16_t *section);
int CfgLoadSrcFreeSizeEntry(SettingsContext *context, int n);
int CfgSaveFreeSizeSection(SettingsContext *context, const char16_t *section);
int CfgSaveFreeSizeEntry(SettingsContext *context, int n);
int CfgApplyFreeSizeItemsBySection(SettingsContext *context, const char16_t *section);
void CfgApplyFreeSizeSlot(SettingsContext *context, int n);
void CfgFreeSizeSlotToItems(SettingsContext *context, int n);
void CfgFreeSizeSlotToSrcItems(SettingsContext *context, int n);
// Items → slot n (0-9 only: the user and print sizes are filled from their
// own items by CfgFillFreeSizeSlot), then its list texts; melvgr runs
// GrStoreCustomSizeSlot and GrStoreSrcCustomSizeSlot instead.
void CfgItemsToFreeSizeSlot(SettingsContext *context, int n);
void CfgSrcItemsToFreeSizeSlot(SettingsContext *context, int n);
void CfgFillFreeSizeSlot(SettingsContext *context, uint32_t paper, int slot);
void CfgLoadFreeSizeTable(SettingsContext *context);
int CfgIsUserPaperWithDspUnit(SettingsContext *context);
uint32_t CfgHundredthInchToTenthMm(uint32_t value);
uint32_t CfgTenthMmToHundredthInch(uint32_t value);

// --- Chapter limits ---
void CfgLoadChapterLimits(SettingsContext *context);
// Asks the chapter module (event 12) to load its data once → its answer,
// 1 when no module answers.
uint32_t CfgEnsureChapterData(SettingsContext *context);

// Runs one settings-file transfer on the per-printer ini with section in
// place of the printer name, which is put back afterwards → the
// transfer's result; 0 without transfer when the section does not fit.
int CfgTransferListSection(SettingsContext *context, const char16_t *section, uint32_t flags, int save,
                           const char16_t *iniPath);

// The custom-size slot stores (0-9) of the rendering build: width, length,
// tray and orientation as CfgItemsToFreeSizeSlot takes them; the slot's
// three texts all take the size's name (item 915, respectively 920, as
// system code-page text of at most 63 bytes); no resource string is loaded.
void GrStoreCustomSizeSlot(SettingsContext *context, int n);
void GrStoreSrcCustomSizeSlot(SettingsContext *context, int n);
