// The capability ranges: custom-size extents, copies, scale and margin
// ranges from the description's numeric nodes, and two facts of the model.
#include <algorithm>

#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/units.hpp"

namespace item = melv::item;

namespace {

// Only this value of `which` selects the maximum extent in RulGetFreeSizeRange16; any other value,
// including 0, selects the minimum.
constexpr int kRange16Maximum = 5;

// The range of the item's numeric node; null without one.
const NumericRange *RangeOf(SettingsContext *context, uint16_t id) {
  // Null when the item has no node or its node's base kind is not numeric; otherwise the node's
  // values are read as a NumericRange.
  const DescriptionNode *node = RulGetItemNode(id, context);
  if (!node || RulBaseKind(node->kind) != kKindNumeric) return nullptr;
  return static_cast<const NumericRange *>(node->values);
}

// Width and length in tenths of a millimetre, as Clamped returns them.
struct Extent {
  uint32_t width, length;
};

// Tenths of a millimetre, rounded up, held within the limits of items 916
// and 917 taken in tenths of a millimetre.
uint32_t Clamped(SettingsContext *context, uint16_t limitItem, ConstantSlot slot) {
  // The constant is in device dots and is converted at kDeviceDpi into tenths of a millimetre;
  // when the limits cannot be read, the converted value is returned unclamped.
  const auto dots = static_cast<uint32_t>(CfgGetConstant(context, slot));
  uint32_t tenths = CfgDotsToUnits(kUnitMetric, dots, kDeviceDpi);
  uint32_t minimum = 0, maximum = 0;
  if (CfgGetFreeSizeLimitsIn(context, limitItem, kUnitMetric, &minimum, &maximum)) {
    // Raising to the minimum before lowering to the maximum means the maximum wins if the two
    // limits ever cross.
    tenths = std::max(tenths, minimum);
    tenths = std::min(tenths, maximum);
  }
  return tenths;
}

Extent FreeSizeExtent(SettingsContext *context, bool maximum) {
  return {Clamped(context, item::wdmFreeSizeWidth, maximum ? ConstantSlot::FreeSizeWidthMax : ConstantSlot::FreeSizeWidthMin),
          Clamped(context, item::wdmFreeSizeLength,
                  maximum ? ConstantSlot::FreeSizeLengthMax : ConstantSlot::FreeSizeLengthMin)};
}

// Each output pointer is optional, and a side's node is looked up only when one of its two
// pointers is given. Returns 0 when no pointer is given or a requested side has no numeric node,
// and then writes nothing, because both lookups finish before any output is written.
int MarginRange(SettingsContext *context, uint16_t first, uint16_t second, int32_t *firstMin, int32_t *firstMax,
                int32_t *secondMin, int32_t *secondMax) {
  if (!firstMin && !firstMax && !secondMin && !secondMax) return 0;
  const NumericRange *a = firstMin || firstMax ? RangeOf(context, first) : nullptr;
  const NumericRange *b = secondMin || secondMax ? RangeOf(context, second) : nullptr;
  if ((firstMin || firstMax) && !a) return 0;
  if ((secondMin || secondMax) && !b) return 0;
  if (firstMin) *firstMin = a->minimum;
  if (firstMax) *firstMax = a->maximum;
  if (secondMin) *secondMin = b->minimum;
  if (secondMax) *secondMax = b->maximum;
  return 1;
}

}  // namespace

uint32_t RulGetFreeSizeRange16(SettingsContext *context, uint16_t *range, int which) {
  const Extent e = FreeSizeExtent(context, which == kRange16Maximum);
  // Each extent is narrowed to 16 bits. The return packs length in the high half and width in the
  // low half, so width 2100 and length 2970 give 0x0B9A0834.
  const auto width = static_cast<uint16_t>(e.width), length = static_cast<uint16_t>(e.length);
  if (range) {
    range[0] = width;
    range[1] = length;
  }
  return uint32_t{length} << 16 | width;
}

int RulGetFreeSizeRange32(SettingsContext *context, int32_t *range, int which) {
  // Unlike the 16-bit form, any nonzero `which` selects the maximum; range gets width then length,
  // and the result is always 1.
  const Extent e = FreeSizeExtent(context, which != 0);
  if (range) {
    range[0] = static_cast<int32_t>(e.width);
    range[1] = static_cast<int32_t>(e.length);
  }
  return 1;
}

uint32_t RulGetMaxCopies(SettingsContext *context) {
  // The node's maximum wins; the model constant serves only when the copies item has no numeric
  // node.
  if (const NumericRange *range = RangeOf(context, item::dmCopies)) return static_cast<uint32_t>(range->maximum);
  return static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::CopiesMaximum));
}

int RulGetScaleRange(SettingsContext *context, uint16_t *minimum, uint16_t *maximum) {
  if (!minimum && !maximum) return 0;
  // Both nodes must be numeric even when only one output is asked for. Each output is a two-entry
  // array, horizontal first, with each value narrowed to 16 bits.
  const NumericRange *h = RangeOf(context, item::kdmScaleH), *v = RangeOf(context, item::kdmScaleV);
  if (!h || !v) return 0;
  if (maximum) {
    maximum[0] = static_cast<uint16_t>(h->maximum);
    maximum[1] = static_cast<uint16_t>(v->maximum);
  }
  if (minimum) {
    minimum[0] = static_cast<uint16_t>(h->minimum);
    minimum[1] = static_cast<uint16_t>(v->minimum);
  }
  return 1;
}

int RulGetMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                      int32_t *secondMax) {
  return MarginRange(context, item::kdmMarginOdd, item::kdmMarginEven, firstMin, firstMax, secondMin, secondMax);
}

int RulGetShiftMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                           int32_t *secondMax) {
  return MarginRange(context, item::kdmShiftMarginX, item::kdmShiftMarginY, firstMin, firstMax, secondMin,
                     secondMax);
}

int RulGetCreepMarginRange(SettingsContext *context, int32_t *firstMin, int32_t *firstMax, int32_t *secondMin,
                           int32_t *secondMax) {
  return MarginRange(context, item::kdmCreepMarginInside, item::kdmCreepMarginOutside, firstMin, firstMax,
                     secondMin, secondMax);
}

int RulHasDuplexUnit(SettingsContext *context) {
  // Any nonzero value of the duplex source option counts as present.
  return CfgGetItemValue(context, item::kdmSourceOptionTypeDuplex) != 0 ? 1 : 0;
}

uint32_t RulGetLandscapeAngle(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::LandscapeAngle));
}
