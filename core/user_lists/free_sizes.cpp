// The custom-size table of the work area: its paper map, the items that
// carry it in the settings and the copies between slots and items.
#include <cstring>

#include "core/build_variant.hpp"
#include "core/conversions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

// Number of custom sizes that have item rows and list strings (slots 0 to 9). The paper map also
// holds the two fixed papers, so its length is this plus 2.
constexpr int kFreeSizeCount = 10;
// Paper code of slot 10 in the map. CfgFillFreeSizeSlot and CfgIsUserPaperWithDspUnit also test
// against it.
constexpr uint32_t kUserSizePaper = 256;
// Paper code of slot 11 in the map.
constexpr uint32_t kPrintSizePaper = 448;
// Slots 0 to 9 use paper codes 384 + slot, so slot 9 is 393. CfgIsFreeSizePaper accepts exactly
// this range.
constexpr uint32_t kFirstFreeSizePaper = 384;
constexpr uint32_t kUserSizeString = 752;
constexpr uint32_t kPrintSizeString = 753;
// The list string of custom size n is this id plus n, so size 3 uses string 112.
constexpr uint32_t kFirstFreeSizeString = 109;
constexpr int kDisplayChars = 260;

struct SlotPaper {
  int slot;
  uint32_t paper;
};

// The literals repeat the constants above: 384 + slot for slots 0 to 9, kUserSizePaper for slot 10
// and kPrintSizePaper for slot 11. Row i holds slot i, and both lookup functions below rely on
// that.
constexpr SlotPaper kFreeSizePaperMap[kFreeSizeSlotCount] = {
    {0, 384}, {1, 385}, {2, 386}, {3, 387}, {4, 388},  {5, 389},
    {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448}};

// Each custom size owns four consecutive item ids starting at wdmFreeSize1Width + 4n. For example,
// n = 2 yields ids first+8 to first+11, in the row's field order.
constexpr FreeSizeItemRow MakeRow(int n) {
  const auto first = static_cast<uint16_t>(item::wdmFreeSize1Width + 4 * n);
  return {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
          static_cast<uint16_t>(first + 3)};
}

constexpr FreeSizeItemRow kFreeSizeItemTable[kFreeSizeCount] = {MakeRow(0), MakeRow(1), MakeRow(2), MakeRow(3),
                                                                MakeRow(4), MakeRow(5), MakeRow(6), MakeRow(7),
                                                                MakeRow(8), MakeRow(9)};
// Checks that the stride of 4 lands on the tenth size's orientation id, so a renumbered item
// header fails to compile instead of mapping the wrong items.
static_assert(kFreeSizeItemTable[9].orientation == item::wdmFreeSize10Orient);

// The five items of a custom size: name, width, length, tray, orientation.
struct SizeItems {
  uint16_t name, width, length, tray, orientation;
};
// The same two copy routines serve both this set and kSrcSizeItems. Only the item ids differ.
constexpr SizeItems kSizeItems = {item::wdmFreeSizeName, item::wdmFreeSizeWidth, item::wdmFreeSizeLength,
                                  item::wdmFreeSizeTray, item::wdmFreeSizeOrient};
constexpr SizeItems kSrcSizeItems = {item::wdmSrcFreeSizeName, item::wdmSrcFreeSizeWidth,
                                     item::wdmSrcFreeSizeLength, item::wdmSrcFreeSizeTray,
                                     item::wdmSrcFreeSizeOrient};

// Every accessor reaches a slot through here, which returns null for a null context, a missing
// work area, or n outside 0 to kFreeSizeSlotCount - 1. Slots 10 and 11 pass this check but have no
// item row, so callers that touch item rows also test n < kFreeSizeCount.
FreeSizeSlot *Slot(SettingsContext *context, int n) {
  if (!context || !context->work || n < 0 || n >= kFreeSizeSlotCount) return nullptr;
  return &context->work->lists.freeSizes[n];
}

// A resource string, post-formatted, as 8-bit text of at most 63 bytes.
void LoadDisplayText(SettingsContext *context, uint32_t id, char *dst) {
  // The wide buffer takes the whole resource string. The narrowing below then cuts it to the
  // slot's text size.
  char16_t text[kDisplayChars] = {};
  CfgLoadString(context, id, text, kDisplayChars, 1);
  RulWideToAnsiZ(dst, text, kFreeSizeTextBytes);
}

void SlotToItems(SettingsContext *context, int n, const SizeItems &items) {
  const FreeSizeSlot *slot = Slot(context, n);
  if (!slot) return;
  // The buffer is one byte longer than the field and zero-filled, so a name that fills all
  // kFreeSizeTextBytes without a terminator still ends before conversion.
  char name[kFreeSizeTextBytes + 1] = {};
  std::memcpy(name, slot->name, kFreeSizeTextBytes);
  char16_t wide[kFreeSizeTextBytes + 1] = {};
  RulAnsiToWide(wide, name, kFreeSizeTextBytes + 1);
  CfgWriteItemText(context, CfgFindDescriptor(context, items.name), wide);
  // Width and length go in as item options, while tray and orientation go in as item values.
  // ItemsToSlot reads them back the same way.
  CfgSetItemOption(context, items.width, static_cast<uint32_t>(slot->width));
  CfgSetItemOption(context, items.length, static_cast<uint32_t>(slot->length));
  // The sign extension through int64_t turns a negative tray into an all-ones 64-bit value: -1
  // becomes 0xFFFFFFFFFFFFFFFF.
  CfgSetItemValue(context, items.tray, static_cast<uint64_t>(static_cast<int64_t>(slot->tray)));
  CfgSetItemValue(context, items.orientation, static_cast<uint64_t>(static_cast<int64_t>(slot->orientation)));
}

// With namesOnly (melvgr, which has no resource library) the list texts
// take the size's name.
void ItemsToSlot(SettingsContext *context, int n, const SizeItems &items, bool namesOnly) {
  FreeSizeSlot *slot = Slot(context, n);
  // Slots 10 and 11 are never written from items. Only CfgFillFreeSizeSlot fills them.
  if (!slot || n >= kFreeSizeCount) return;
  slot->width = static_cast<int32_t>(CfgGetItemOption(context, items.width));
  slot->length = static_cast<int32_t>(CfgGetItemOption(context, items.length));
  slot->tray = static_cast<int16_t>(CfgGetItemValue(context, items.tray));
  slot->orientation = static_cast<int16_t>(CfgGetItemValue(context, items.orientation));
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, items.name);
  char16_t text[kDisplayChars] = {};
  // The name is read only if the descriptor's size fits the 260-char buffer. Otherwise the slot
  // gets an empty name.
  if (descriptor && SizeOfWord(descriptor->sizeWord) < kDisplayChars) CfgReadItemText(context, descriptor, text);
  RulWideToAnsiZ(slot->name, text, kFreeSizeTextBytes);
  if (namesOnly) {
    std::memcpy(slot->displayTextB, slot->name, kFreeSizeTextBytes);
  } else {
    // The list text names the slot with its dimensions, so it follows the
    // fields just written.
    LoadDisplayText(context, kFirstFreeSizeString + static_cast<uint32_t>(n), slot->displayTextB);
  }
  // Both display texts end up equal. CfgFillFreeSizeSlot, in contrast, sets only displayTextA.
  std::memcpy(slot->displayTextA, slot->displayTextB, kFreeSizeTextBytes);
}

bool GraphicsBuild() { return CfgGetBuildVariant() == CoreVariant::Gr; }

}  // namespace

int CfgGetFreeSizeCount(SettingsContext *) { return kFreeSizeCount; }

int CfgGetFreeSizeSlotCountRaw(SettingsContext *) { return kFreeSizeCount; }

// Ten custom sizes plus the two fixed papers gives 12, the length of kFreeSizePaperMap.
int CfgGetFreeSizeMapLength(SettingsContext *context) { return CfgGetFreeSizeCount(context) + 2; }

const FreeSizeItemRow *CfgGetFreeSizeItemTable() { return kFreeSizeItemTable; }

int CfgIsFreeSizePaper(uint32_t paper) {
  // Only the low 16 bits are compared, so 0x10180 gives 0x180 = 384 and counts as slot 0's paper.
  // Codes 256 and 448 return 0.
  const auto code = static_cast<uint16_t>(paper);
  return code >= kFirstFreeSizePaper && code < kFirstFreeSizePaper + kFreeSizeCount ? 1 : 0;
}

uint32_t CfgFreeSizeSlotToPaper(int slot, int count, SettingsContext *) {
  // A negative slot, or one equal to count, also falls through to 0, because row i holds slot i
  // and only the first count rows are searched. For example, slot 10 with count 12 gives 256, but
  // slot 10 with count 10 gives 0.
  if (slot > count) return 0;
  for (int i = 0; i < count && i < kFreeSizeSlotCount; ++i) {
    if (kFreeSizePaperMap[i].slot == slot) return kFreeSizePaperMap[i].paper;
  }
  return 0;
}

// Unlike CfgIsFreeSizePaper, this compares all 32 bits. An unmatched code returns 0, the same
// result as paper 384.
int CfgPaperToFreeSizeSlot(uint32_t paper, SettingsContext *) {
  for (const SlotPaper &row : kFreeSizePaperMap) {
    if (row.paper == paper) return row.slot;
  }
  return 0;
}

const FreeSizeSlot *CfgGetFreeSizeSlot(SettingsContext *context, int slot) { return Slot(context, slot); }

// Copies slot n into its own item row (custom sizes 0 to 9 only), writing all four fields as
// values.
void CfgApplyFreeSizeSlot(SettingsContext *context, int n) {
  const FreeSizeSlot *slot = Slot(context, n);
  if (!slot || n >= kFreeSizeCount) return;
  const FreeSizeItemRow &row = kFreeSizeItemTable[n];
  CfgSetItemValue(context, row.width, static_cast<uint64_t>(static_cast<int64_t>(slot->width)));
  CfgSetItemValue(context, row.length, static_cast<uint64_t>(static_cast<int64_t>(slot->length)));
  CfgSetItemValue(context, row.tray, static_cast<uint64_t>(static_cast<int64_t>(slot->tray)));
  CfgSetItemValue(context, row.orientation, static_cast<uint64_t>(static_cast<int64_t>(slot->orientation)));
}

void CfgFreeSizeSlotToItems(SettingsContext *context, int n) { SlotToItems(context, n, kSizeItems); }

void CfgFreeSizeSlotToSrcItems(SettingsContext *context, int n) { SlotToItems(context, n, kSrcSizeItems); }

void CfgItemsToFreeSizeSlot(SettingsContext *context, int n) {
  // A graphics build stores names as the list texts instead of loading resource strings.
  if (GraphicsBuild()) return GrStoreCustomSizeSlot(context, n);
  ItemsToSlot(context, n, kSizeItems, false);
}

void CfgSrcItemsToFreeSizeSlot(SettingsContext *context, int n) {
  if (GraphicsBuild()) return GrStoreSrcCustomSizeSlot(context, n);
  ItemsToSlot(context, n, kSrcSizeItems, false);
}

void GrStoreCustomSizeSlot(SettingsContext *context, int n) { ItemsToSlot(context, n, kSizeItems, true); }

void GrStoreSrcCustomSizeSlot(SettingsContext *context, int n) { ItemsToSlot(context, n, kSrcSizeItems, true); }

// Fills a fixed-paper slot from that paper's four consecutive items, starting at the width item
// (width, length, tray, orientation). Any other paper code leaves the slot untouched. It writes
// displayTextA only; displayTextB keeps its old text.
void CfgFillFreeSizeSlot(SettingsContext *context, uint32_t paper, int n) {
  FreeSizeSlot *slot = Slot(context, n);
  if (!slot) return;
  uint32_t string = 0;
  uint16_t first = 0;
  if (paper == kUserSizePaper) {
    string = kUserSizeString;
    first = item::kdmPaperFreeSizeWidth;
  } else if (paper == kPrintSizePaper) {
    string = kPrintSizeString;
    first = item::kdmPrintFreeSizeWidth;
  } else {
    return;
  }
  LoadDisplayText(context, string, slot->displayTextA);
  slot->width = static_cast<int32_t>(CfgGetItemOption(context, first));
  slot->length = static_cast<int32_t>(CfgGetItemOption(context, static_cast<uint16_t>(first + 1)));
  slot->tray = static_cast<int16_t>(CfgGetItemValue(context, static_cast<uint16_t>(first + 2)));
  slot->orientation = static_cast<int16_t>(CfgGetItemValue(context, static_cast<uint16_t>(first + 3)));
}

int CfgIsUserPaperWithDspUnit(SettingsContext *context) {
  // Returns 1 only when the display unit is not metric and the selected paper is the user size.
  return !CfgIsMetricDisplayUnit(context) && CfgGetItemValue(context, item::dmPaperSize) == kUserSizePaper ? 1 : 0;
}

// Wide arithmetic: a length from an ini file or a settings file may be
// large enough to wrap 32 bits, which would give a wrong size (and keep the
// rounding loop going for billions of steps); such a length saturates.
uint32_t CfgHundredthInchToTenthMm(uint32_t value) {
  // Rounds up to the smallest result whose back-conversion reaches value. For value 1: 254/100 =
  // 2, and 2*100/254 = 0 < 1, so the result becomes 3; then 300/254 = 1 and the loop stops at 3.
  uint64_t result = uint64_t{value} * 254 / 100;
  while (result * 100 / 254 < value) ++result;
  // UINT32_MAX * 254 / 100 is about 1.09e10, so inputs above about 1.69e9 saturate here.
  return result > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(result);
}

// Truncates, so 3 gives 300/254 = 1, and a round trip of 1 through both functions returns 1.
uint32_t CfgTenthMmToHundredthInch(uint32_t value) { return static_cast<uint32_t>(uint64_t{value} * 100 / 254); }
