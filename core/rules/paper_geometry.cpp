// Paper geometry from the description's paper node (the PickPage node of
// dmPaperSize) and from the custom-size slots for the user-defined papers.
#include "core/description/paper_geometry.hpp"

#include <utility>

#include "core/build_variant.hpp"
#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "plat/devmode.h"

namespace {

using namespace melv;

constexpr uint32_t kLandscape = 2;
// Paper codes: the free user size, the print size and the output code that means the current
// paper, followed by the range of custom-size slot codes.
constexpr uint32_t kFreeUserSize = 256, kPrintSize = 448, kCustomOutPaper = 1024;
constexpr uint32_t kFirstCustomSize = 384, kLastCustomSize = 393;
constexpr int32_t kSizeTolerance = 17;  // 1.7 mm
// Slot sizes are stored as dots at 1200 dpi and converted to metric units.
constexpr uint32_t kMetric = 1, kSlotDpi = 1200;

const DescriptionNode *PaperNode(SettingsContext *context) {
  const DescriptionNode *node = RulFindItemNode(item::dmPaperSize, context);
  // Null when the paper node is missing or its values are not page choices, so every caller can
  // walk PageChoice records without further checks.
  if (!node || RulNodeValueShape(node->kind) != kShapePageChoices) return nullptr;
  return node;
}

const PageChoice *FirstPaper(const DescriptionNode *node) {
  return static_cast<const PageChoice *>(node->values);
}
const PageChoice *NextPaper(const PageChoice *choice) {
  return reinterpret_cast<const PageChoice *>(choice->head.next);
}

const PageChoice *FindPaper(const DescriptionNode *node, uint32_t option) {
  for (const PageChoice *c = FirstPaper(node); c; c = NextPaper(c)) {
    // Only the low 16 bits of a choice's option id are compared.
    if (static_cast<uint16_t>(c->head.optionId) == option) return c;
  }
  return nullptr;
}

// The item a node's keyword names; null when no item carries that name.
ItemDescriptor *BoundItem(SettingsContext *context, const DescriptionNode *node) {
  return CfgFindDescriptorByNameIndex(context, static_cast<int16_t>(node->keywordId));
}

bool IsLandscape(SettingsContext *context) { return CfgGetItemValue(context, item::dmOrientation) == kLandscape; }

// A record's extra condition: the current option of the item named by
// conditionKeywordId equals conditionValue.
bool AreaConditionHolds(SettingsContext *context, const PageAreaRecord &r) {
  // A keyword id of 0 means the record has no extra condition.
  if (r.conditionKeywordId == 0) return true;
  const ItemDescriptor *d = CfgFindDescriptorByNameIndex(context, static_cast<int16_t>(r.conditionKeywordId));
  return d && CfgReadItemOption(context, d) == r.conditionValue;
}

// Wrapping sum: a damaged record gives a wrong rectangle, never undefined
// arithmetic.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Converts a slot's dot count to metric units through CfgDotsToUnits at the slot resolution.
int32_t SlotUnits(int32_t dots) { return static_cast<int32_t>(CfgDotsToUnits(kMetric, static_cast<uint32_t>(dots), kSlotDpi)); }
int32_t ItemUnits(SettingsContext *context, uint16_t id) {
  return static_cast<int32_t>(CfgDotsToUnits(kMetric, static_cast<uint32_t>(CfgGetItemValue(context, id)), kSlotDpi));
}

// A missing slot gives a 0 by 0 size.
SIZE SlotSize(SettingsContext *context, int slot) {
  const FreeSizeSlot *s = CfgGetFreeSizeSlot(context, slot);
  if (!s) return {0, 0};
  return {SlotUnits(s->width), SlotUnits(s->length)};
}
SIZE LoadedCustomSize(SettingsContext *context, int slot) {
  // The entry must be loaded first, because the size is then read from the wdmFreeSize items that
  // loading fills.
  CfgLoadFreeSizeEntry(context, slot);
  return {ItemUnits(context, item::wdmFreeSizeWidth), ItemUnits(context, item::wdmFreeSizeLength)};
}
SIZE Swapped(SIZE s) { return {s.cy, s.cx}; }

bool Within(int32_t value, int32_t low, int32_t tolerance) {
  // One-sided match: with low 2100 and tolerance 17, values 2100 to 2117 match and 2099 does not.
  // The 64-bit sum keeps low + tolerance from overflowing.
  return low <= value && static_cast<int64_t>(value) <= static_cast<int64_t>(low) + tolerance;
}

}  // namespace

// *area and *values are written only when a record matches; on 0 they are left as they were.
int RulFindPrintableArea(SettingsContext *context, RECT *area, POINT *values, uint32_t paperOption) {
  const DescriptionNode *node = PaperNode(context);
  if (!node) return 0;
  const uint32_t resolution = CfgGetItemOption(context, item::kdmDstResolutionW);
  const uint32_t orientation = CfgGetItemOption(context, item::dmOrientation);
  const PageChoice *paper = FindPaper(node, paperOption);
  if (!paper) return 0;
  for (const PageAreaRecord *r = paper->pageAreas; r; r = r->next) {
    if (r->resolutionKey != resolution || r->orientationKey != orientation || !AreaConditionHolds(context, *r)) continue;
    *area = {r->left, r->top, Add(r->left, r->width), Add(r->top, r->height)};
    *values = {r->auxX, r->auxY};
    return 1;
  }
  // Described for the other orientation only: the same area turned.
  for (const PageAreaRecord *r = paper->pageAreas; r; r = r->next) {
    // Reached only when no record fits both keys, so this pass takes the first record for the
    // resolution in any orientation and swaps x with y.
    if (r->resolutionKey != resolution || !AreaConditionHolds(context, *r)) continue;
    *area = {r->top, r->left, Add(r->top, r->height), Add(r->left, r->width)};
    *values = {r->auxY, r->auxX};
    return 1;
  }
  return 0;
}

int RulGetPrintableArea(SettingsContext *context, RECT *area, POINT *values, uint32_t paperOption) {
  return RulFindPrintableArea(context, area, values, paperOption);
}

int RulGetPaperDimensions(SettingsContext *context, SIZE *size, uint16_t id) {
  const DescriptionNode *node = PaperNode(context);
  if (!node) return 0;
  uint32_t option = 0;
  // A nonzero id chooses which item's option names the paper. With id 0 the paper node's own bound
  // item is used, and with no bound item the option is 0.
  if (id != 0) {
    option = CfgGetItemOption(context, id);
  } else {
    const ItemDescriptor *bound = BoundItem(context, node);
    if (bound) option = CfgReadItemOption(context, bound);
  }
  const PageChoice *paper = FindPaper(node, option);
  if (!paper) return 0;
  const SIZE s{paper->width, paper->length};
  *size = IsLandscape(context) ? Swapped(s) : s;
  return 1;
}

int RulGetCurrentPaperDimensions(SettingsContext *context, SIZE *size) {
  const DescriptionNode *node = PaperNode(context);
  if (!node) return 0;
  const ItemDescriptor *bound = BoundItem(context, node);
  const uint32_t value = bound ? static_cast<uint32_t>(CfgReadItemValue(context, bound)) : 0;
  // User-defined paper codes have no page choice and are measured from the custom-size slots.
  if (RulIsUserDefinedPaperCode(static_cast<int32_t>(value))) return RulGetUserPaperDimensions(context, size, value);
  return RulGetPaperDimensions(context, size, 0);
}

int RulGetOutPaperDimensions(SettingsContext *context, SIZE *size) {
  const uint32_t out = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize));
  // Code 1024 means the output follows the current paper.
  if (out == kCustomOutPaper) return RulGetCurrentPaperDimensions(context, size);
  if (RulIsUserDefinedPaperCode(static_cast<int32_t>(out))) return RulGetUserOutPaperDimensions(context, size, out);
  const uint64_t paper = CfgGetItemValue(context, item::dmPaperSize);
  // The paper item is switched to the output size only for the measurement and then restored, so
  // the settings keep the input paper.
  CfgSetItemValue(context, item::dmPaperSize, out);
  const int found = RulGetCurrentPaperDimensions(context, size);
  CfgSetItemValue(context, item::dmPaperSize, paper);
  return found;
}

int RulComputeUserPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper, int flag) {
  // Flag 0 is the output-paper path and flag 1 the input-paper path.
  const int slot = CfgPaperToFreeSizeSlot(paper, context);
  const CoreVariant variant = CfgGetBuildVariant();
  SIZE s{};
  if (flag == 0) {
    // The print size has its slot filled before being read; any other user paper is read from its
    // loaded custom-size entry.
    if (paper == kPrintSize) {
      CfgFillFreeSizeSlot(context, paper, slot);
      s = SlotSize(context, slot);
    } else {
      s = LoadedCustomSize(context, slot);
    }
    // The graphics driver prints a size stored turned as it was stored.
    const FreeSizeSlot *stored = CfgGetFreeSizeSlot(context, slot);
    // In the Gr build only, a slot stored in landscape has its size swapped.
    if (variant == CoreVariant::Gr && stored && stored->orientation == static_cast<int16_t>(kLandscape)) {
      s = Swapped(s);
    }
    *size = s;
    return 1;
  }
  const bool landscape = IsLandscape(context);
  const bool paperField = (CfgGetItemValue(context, item::dmFields) & DM_PAPERSIZE) != 0;
  // Three cases: a device mode that sets the paper field to a size other than the free user size;
  // the free short-over function; and otherwise the device mode's own width and length.
  if (paperField && CfgGetItemValue(context, item::dmPaperSize) != kFreeUserSize) {
    CfgFillFreeSizeSlot(context, paper, slot);
    s = LoadedCustomSize(context, slot);
    if (landscape) s = Swapped(s);
  } else if (CfgGetItemValue(context, item::kdmFuncSelectFreeShortOver) == 1) {
    CfgFillFreeSizeSlot(context, paper, slot);
    s = SlotSize(context, slot);
    if (landscape) s = Swapped(s);
  } else {
    // The device mode's width and length are taken as signed 16-bit values.
    s = {static_cast<int32_t>(static_cast<int16_t>(CfgGetItemValue(context, item::dmPaperWidth))),
         static_cast<int32_t>(static_cast<int16_t>(CfgGetItemValue(context, item::dmPaperLength)))};
    // The user interface shows the device mode's size turned with the page.
    if (variant == CoreVariant::Ui && landscape) s = Swapped(s);
  }
  *size = s;
  return 1;
}

int RulGetUserPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper) {
  return RulComputeUserPaperDimensions(context, size, paper, 1);
}
int RulGetUserOutPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper) {
  return RulComputeUserPaperDimensions(context, size, paper, 0);
}

uint32_t RulFindPaperBySize(SettingsContext *context, int32_t width, int32_t length, int tolerance) {
  const DescriptionNode *node = PaperNode(context);
  if (!node) return 0;
  const ItemDescriptor *bound = BoundItem(context, node);
  // Any nonzero tolerance allows the fixed 17-unit margin; 0 asks for exact sizes.
  const int32_t t = tolerance ? kSizeTolerance : 0;
  for (const PageChoice *c = FirstPaper(node); c; c = NextPaper(c)) {
    const bool upright = Within(width, c->width, t) && Within(length, c->length, t);
    const bool turned = Within(length, c->width, t) && Within(width, c->length, t);
    // A paper matches in either orientation, and papers are tried in description order so the
    // first match wins.
    if (!upright && !turned) continue;
    const uint32_t value = CfgOptionToValue(context, bound, static_cast<uint16_t>(c->head.optionId));
    // The free user size and the custom slot codes are never returned, nor is a size that
    // kdmOutPaperSize does not allow. 0 means no paper matched.
    if (value == kFreeUserSize || (value >= kFirstCustomSize && value <= kLastCustomSize)) continue;
    if (RulIsValueAllowed(item::kdmOutPaperSize, value, context) != 1) continue;
    return value;
  }
  return 0;
}
