// Edits of the sorted chapter list: new pages merged in (a merge the rules
// refuse leaves the list as it was) and the selected entry deleted.
#include <cstring>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/settings_context.hpp"
#include "core/work/chapter_state.hpp"

namespace item = melv::item;

namespace {

// Range texts are read and copied within this many characters, the size of each row of the ranges
// array; the text stored in a new entry is cut at its last character, so it ends in a NUL.
constexpr size_t kRangeChars = 16;

// The number after '-' in a range text, the whole text without one.
uint32_t RangeEnd(const char16_t *text) {
  // The digits start after the last '-' found in the first 16 characters: "3-12" gives 12 and "7"
  // gives 7, while empty or non-digit text gives 0.
  size_t start = 0;
  for (size_t i = 0; i < kRangeChars && text[i]; ++i)
    if (text[i] == u'-') start = i + 1;
  uint32_t value = 0;
  // Reading stops at the first non-digit or once the value reaches 0x10000, so "700000" yields
  // 70000.
  for (size_t i = start; i < kRangeChars && text[i] >= u'0' && text[i] <= u'9' && value < 0x10000; ++i)
    value = value * 10 + static_cast<uint32_t>(text[i] - u'0');
  return value;
}

bool Inside(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// Whether new page n (span [n, x]) may go next to the old entry e.
bool Overlaps(const ChapterEntry &e, uint32_t n, uint32_t x, uint8_t kind) {
  // True means a clash, which the merge refuses. An old range clashes when either end of the new
  // span falls in it or the span encloses it: an old "2-10" at page 2 clashes with a new page 5.
  if (e.kind == kChapterKindRange) {
    const uint32_t end = RangeEnd(e.pageRange);
    return Inside(n, e.page, end) || Inside(x, e.page, end) || (n < e.page && x > end);
  }
  // An old single page clashes only with a new range that covers it.
  return kind == kChapterKindRange && Inside(e.page, n, x);
}

// The distinct trays the plain entries use (written to wdmChapterTrayNum
// and the use-tray items as they are found), and no tray printed both ways.
ChapterMergeRefusal CheckTrays(SettingsContext *context, const ChapterEntry *list, uint16_t max) {
  const uint64_t trayMax = CfgGetItemValue(context, item::wdmChapterTrayMax);
  uint32_t seen[kMaxChapterTrays] = {};
  uint32_t n = 0;
  // Walks up to the first entry with page 0. Only plain (kind 0) entries count toward the tray
  // total, but the print-mode rule below applies to entries of every kind.
  for (uint16_t i = 0; i < max && list[i].page; ++i) {
    const ChapterEntry &entry = list[i];
    if (entry.kind == 0) {
      // Trays are compared by the kind their option maps to, so two tray values of the same kind
      // count once.
      const uint32_t slot = RulChapterTraySlot(context, entry.tray);
      bool known = false;
      // Only the recorded slots, at most kMaxChapterTrays of them, are searched.
      for (uint32_t k = 0; k < n && k < kMaxChapterTrays; ++k) known = known || seen[k] == slot;
      if (!known) {
        ++n;
        // Returns mid-walk after the count and use-tray items may already be written; the caller
        // puts them back.
        if (n > trayMax) return ChapterMergeRefusal::TooManyTrays;
        CfgSetItemValue(context, item::wdmChapterTrayNum, n);
        if (n <= kMaxChapterTrays) {
          seen[n - 1] = slot;
          CfgSetItemValue(context, kChapterUseTrayItems[n - 1], static_cast<uint64_t>(static_cast<int64_t>(entry.tray)));
        }
      }
    }
    // An entry printed with mode 2 refuses the list when any entry uses the same tray with mode 1.
    if (entry.print == 2)
      for (uint16_t k = 0; k < max && list[k].page; ++k)
        if (list[k].print == 1 && list[k].tray == entry.tray) return ChapterMergeRefusal::PrintModesShareTray;
  }
  return ChapterMergeRefusal::None;
}

// wdmChapterTrayNum and the use-tray items, kept so that a refused merge
// leaves no tray of a list that never came to be.
struct TrayItems {
  uint64_t count;
  uint64_t trays[kMaxChapterTrays];
};

TrayItems SaveTrayItems(SettingsContext *context) {
  TrayItems saved{CfgGetItemValue(context, item::wdmChapterTrayNum), {}};
  // Every use-tray item is saved, not just the counted ones, so the restore puts back the full
  // set.
  for (uint32_t k = 0; k < kMaxChapterTrays; ++k) saved.trays[k] = CfgGetItemValue(context, kChapterUseTrayItems[k]);
  return saved;
}

void RestoreTrayItems(SettingsContext *context, const TrayItems &saved) {
  CfgSetItemValue(context, item::wdmChapterTrayNum, saved.count);
  for (uint32_t k = 0; k < kMaxChapterTrays; ++k) CfgSetItemValue(context, kChapterUseTrayItems[k], saved.trays[k]);
}

// Copies and restores span max + 1 entries, one past the capacity.
size_t ListBytes(uint16_t max) { return (static_cast<size_t>(max) + 1) * sizeof(ChapterEntry); }

// A copy of the whole list (max + 1 entries) to edit against; null without
// memory.
ChapterEntry *CopyOf(const ChapterEntry *list, uint16_t max) {
  // The caller owns the copy and frees it with CfgFree.
  auto *copy = static_cast<ChapterEntry *>(CfgAlloc(ListBytes(max)));
  if (copy) std::memcpy(copy, list, ListBytes(max));
  return copy;
}

}  // namespace

// The wdmChapterTray descriptor is used only to turn the tray value into its option, which is then
// mapped to a tray kind. The result is 0 without the descriptor or for an unlisted option.
uint32_t RulChapterTraySlot(SettingsContext *context, int16_t tray) {
  ItemDescriptor *descriptor = nullptr;
  CfgGetItemValue(context, item::wdmChapterTray, &descriptor);
  if (!descriptor) return 0;
  const uint32_t option = CfgValueToOption(context, descriptor, static_cast<uint32_t>(static_cast<int32_t>(tray)));
  return RulTrayOptionToKind(static_cast<uint16_t>(option));
}

uint32_t RulMergeChapterList(SettingsContext *context, const void *, const uint32_t *pages,
                             const char16_t (*ranges)[16], ChapterMergeRefusal *reason) {
  // The reason starts as Unavailable so that each early return reports it. Every early return
  // leaves the list untouched.
  ChapterMergeRefusal refusal = ChapterMergeRefusal::Unavailable;
  if (reason) *reason = refusal;
  if (!context || !context->work || !pages) return 1;
  const auto kind = static_cast<uint8_t>(CfgGetItemValue(context, item::wdmChapterKind));
  const auto tray = static_cast<int16_t>(CfgGetItemValue(context, item::wdmChapterTray));
  const auto print = static_cast<uint8_t>(CfgGetItemValue(context, item::wdmChapterPrint));
  ChapterEntry *list = RulGetChapterList(context);
  const uint16_t max = list ? context->work->chapters.capacity : 0;
  // The copy is the snapshot that is read while the list is rewritten in place, and it is what a
  // refusal restores from.
  ChapterEntry *copy = list ? CopyOf(list, max) : nullptr;
  if (!copy) return 1;
  const size_t bytes = ListBytes(max);
  // The front cover counts when covers are selected and the cover type is anything but 1.
  const bool frontCover = CfgGetItemValue(context, item::kdmFuncSelectCover) != 0 &&
                          CfgGetItemValue(context, item::kdmCoverType) != 1;

  refusal = ChapterMergeRefusal::None;
  // p walks the old entries, i the new pages and j the next slot written. j never falls behind p,
  // because each old entry that is read is either written or replaced by one entry.
  size_t p = 0, i = 0, j = 0;
  while (refusal == ChapterMergeRefusal::None) {
    // pages must end in 0, and ranges, when given, runs parallel to it.
    const uint32_t n = pages[i];
    // The merge ends only when both the old list and the new pages reach page 0.
    if (copy[p].page == 0 && n == 0) break;
    // Checked before writing, so at most max entries are written and the slot at index max is
    // never touched here.
    if (j == max) {
      refusal = ChapterMergeRefusal::ListFull;
      break;
    }
    if (n != 0 && ranges) {
      const uint32_t x = kind == kChapterKindRange ? RangeEnd(ranges[i]) : n;
      // The same n is checked against each old entry copied before it and against the first one at
      // or after it, because copy[p] advances while n stays the same.
      if (Overlaps(copy[p], n, x, kind)) refusal = ChapterMergeRefusal::Overlap;
      else if (kind == kChapterKindRange && frontCover && n == 1) refusal = ChapterMergeRefusal::RangeUnderCover;
      if (refusal != ChapterMergeRefusal::None) break;
    }
    // A new page equal to the last one written is dropped, so repeated input pages collapse into
    // one entry.
    if (j > 0 && list[j - 1].page == n) {
      ++i;
      continue;
    }
    // Smaller old entries are copied as they are, and so is every remaining old entry once the new
    // pages are used up.
    if ((copy[p].page != 0 && copy[p].page < n) || n == 0) {
      list[j++] = copy[p++];
      continue;
    }
    // An old entry on the same page is replaced by the new one.
    if (copy[p].page == n) ++p;
    ChapterEntry entry{static_cast<uint16_t>(n), 0, kind, 0, {}};
    // Only plain and range entries take the current tray and print mode.
    if (kind == 0 || kind == kChapterKindRange) {
      entry.tray = tray;
      entry.print = print;
      if (kind == kChapterKindRange && ranges) std::memcpy(entry.pageRange, ranges[i], sizeof entry.pageRange);
      entry.pageRange[kRangeChars - 1] = 0;
    }
    list[j++] = entry;
    ++i;
  }
  // The trays are checked on the finished list. A refusal puts back the tray items that the check
  // wrote.
  if (refusal == ChapterMergeRefusal::None) {
    const TrayItems saved = SaveTrayItems(context);
    refusal = CheckTrays(context, list, max);
    if (refusal != ChapterMergeRefusal::None) RestoreTrayItems(context, saved);
  }
  // Any refusal restores the whole list from the snapshot, so both the list and wdmChapterNum stay
  // as they were.
  if (refusal != ChapterMergeRefusal::None) std::memcpy(list, copy, bytes);
  else CfgSetItemValue(context, item::wdmChapterNum, j);
  CfgFree(copy);
  if (reason) *reason = refusal;
  return refusal == ChapterMergeRefusal::None ? 0 : 1;
}

uint32_t RulDeleteChapterEntry(SettingsContext *context) {
  if (!context || !context->work) return 1;
  // Nothing is deleted unless the chapter dialog page has its chapter choice control.
  if (!CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_DIALOG_CHAPTER), ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER)) return 1;
  ChapterEntry *list = RulGetChapterList(context);
  const uint16_t max = list ? context->work->chapters.capacity : 0;
  ChapterEntry *copy = list ? CopyOf(list, max) : nullptr;
  if (!copy) return 1;
  // The index named by chapters.selected is left out. An index outside 0 to max - 1 skips nothing.
  const int32_t skipped = context->work->chapters.selected;
  size_t from = 0;
  for (size_t j = 0; j < max; ++j) {
    if (static_cast<int64_t>(from) == skipped) ++from;
    // Later entries move up one slot, and the last slot (max - 1) always gets an empty entry. With
    // max 4 and selection 1, the slots become copy 0, copy 2, copy 3 and an empty entry.
    list[j] = from < max && j + 1 < max ? copy[from++] : ChapterEntry{};
  }
  // The count becomes the index of the first empty slot. With max 0 it is not written.
  for (size_t j = 0; j < max; ++j)
    if (list[j].page == 0) {
      CfgSetItemValue(context, item::wdmChapterNum, j);
      break;
    }
  CfgFree(copy);
  return 0;
}
