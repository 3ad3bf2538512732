// Chapters, covers and inserted sheets (feature module 5): the chapter
// list of the work area, its stored form in the per-printer ini and in
// settings files, and the inserted-sheet media kept as one choice.
#pragma once

#include <cstdint>

#include "core/item_ids.hpp"
#include "core/work/chapter_state.hpp"

struct SettingsContext;

struct ChapterEntry {
  uint16_t page;  // 0 ends the list
  int16_t tray;   // a wdmChapterTray value
  uint8_t kind;   // a wdmChapterKind value; 3 a page range
  uint8_t print;  // a wdmChapterPrint value
  char16_t pageRange[16];  // "first-last" for kind 3, else empty; always terminated
};

inline constexpr uint8_t kChapterKindRange = 3;

enum ChapterField : int { kChapterPage = 1, kChapterTray = 2, kChapterKind = 3, kChapterPrint = 4, kChapterRange = 5 };
// Reads from the user section instead of the printer section.
inline constexpr uint32_t kChapterReadUserSection = 0x100;

// Entry n, or none when n < 0, n >= wdmChapterNum or the context has no
// work area; allocates the list on first use.
ChapterEntry *RulGetChapterEntry(SettingsContext *context, int n);
// The whole list (wdmChapterMax + 1 entries), allocated cleared on first
// use; none without a work area or memory.
ChapterEntry *RulGetChapterList(SettingsContext *context);
// Frees the list (module detach) and clears the loaded flag (attach).
void RulFreeChapterList(SettingsContext *context);

// Stored form; a null path means the per-printer ini.
uint32_t RulReadChapterValue(SettingsContext *context, int n, int field, const char16_t *path, uint32_t flags);
void RulReadChapterText(SettingsContext *context, int n, int field, const char16_t *path, uint32_t flags,
                        char16_t *dst16);
void RulWriteChapterValue(SettingsContext *context, int n, int field, uint32_t value, const char16_t *path);
void RulWriteChapterText(SettingsContext *context, int n, int field, const char16_t *text, const char16_t *path);
uint32_t RulLoadChapterList(SettingsContext *context, const char16_t *path, uint32_t flags);
uint32_t RulSaveChapterList(SettingsContext *context, const char16_t *path);

// Why a merge was refused, for callers that tell the user.
enum class ChapterMergeRefusal : uint8_t {
  None,
  ListFull,         // more entries than wdmChapterMax
  Overlap,          // a page or range meets an existing range, or a range covers a page
  RangeUnderCover,  // a range from page 1 while a front cover other than type 1 is on
  TooManyTrays,     // more distinct plain-entry trays than wdmChapterTrayMax
  PrintModesShareTray,  // an entry printing in mode 2 shares its tray with one printing in mode 1
  Unavailable,      // no work area or page list, or no memory for the working copy
};

// New pages (ascending, ended by 0), each with a range text when ranges is
// given, merged with the kind, tray and print mode of the next entry → 0,
// or 1 refused with the list, wdmChapterTrayNum and the use-tray items as
// they were; reason (when given) says why.
uint32_t RulMergeChapterList(SettingsContext *context, const void *pageRecord, const uint32_t *pages,
                             const char16_t (*ranges)[16], ChapterMergeRefusal *reason = nullptr);
// The tray kind of a wdmChapterTray value.
uint32_t RulChapterTraySlot(SettingsContext *context, int16_t tray);

// Removes the entry at the selected index of the chapter state (set by the
// numeric interface's handle) → 0; 1 without the chapter page's choice
// control (2800 on page 1044) or without memory, the list unchanged.
uint32_t RulDeleteChapterEntry(SettingsContext *context);
uint32_t RulClearChapterList(SettingsContext *context);
// 0 equal, 1 different or either list missing; the range texts are not compared.
uint32_t RulCompareChapterLists(SettingsContext *context, const ChapterEntry *a, const ChapterEntry *b);

// The inserted-sheet media: the source item's value copied into the others.
void RulCopyCoverMediaType(SettingsContext *context, uint16_t source);
bool RulIsChapterItemId(uint16_t id);
uint32_t RulTrayOptionToKind(uint16_t option);
// The label string of a tray option of the tray-kind table (the option id
// itself, 13445 for the first tray); 0 for an option the table lacks.
uint16_t RulTrayOptionLabel(uint16_t option);
uint32_t RulChapterFlagTest(uint32_t flags, uint32_t type);
void RulStoreFlaggedItemValue(SettingsContext *context, uint32_t flags, uint32_t value, uint8_t *mask);

// Event 11: each entry's kind, tray and print mode put through the node
// actions of items 1002-1004 (melvgr: tray and print mode only); a tray
// that changes changes in the first use-tray item holding it too. The
// next-entry items keep their values.
void RulRecheckChapterEntries(SettingsContext *context);
// The same for the tray and print mode alone, whatever the build.
void RulRecheckChapterTrays(SettingsContext *context);
// Event 10: the three default chapter trays := the bin of tray key 3.
void RulSetChapterDefaultTrays(SettingsContext *context);

uint32_t RulChapterOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
uint32_t RulChapterOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
