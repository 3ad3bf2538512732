// Dots and display units.
#include <gtest/gtest.h>

#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/units.hpp"
#include "item_context.hpp"

namespace {

using melv::test::ItemContext;

// Each row holds the unit flags, the input value, the resolution and the expected result.
struct Conversion {
  uint32_t flags, input, dpi, expected;
};

// Flags 1 take tenths of a millimetre and flags 2 take hundredths of an inch. Flags 0 and 3 give
// 0. For example, 2100 tenths at 1200 dpi is 9921.3 dots, which comes out as 9920. The same 1 mm
// gives 23 dots at 600 dpi.
TEST(Units, DisplayUnitsToDots) {
  const Conversion cases[] = {
      {1, 10, 1200, 46},     // 1 mm: the largest even count not above it
      {1, 0, 1200, 0},       {1, 2100, 1200, 9920}, {1, 10, 600, 23},
      {2, 100, 1200, 1200},  // 1 inch
      {2, 1, 1200, 12},      {3, 10, 1200, 0},      {0, 10, 1200, 0},
  };
  for (const Conversion &c : cases) {
    EXPECT_EQ(CfgUnitsToDots(c.flags, c.input, c.dpi), c.expected) << c.flags << " " << c.input << " " << c.dpi;
  }
}

// The way back rounds up. 46 dots is 9.74 tenths and gives 10; 48 dots is 10.16 tenths and gives
// 11. 1201 dots is 100.08 hundredths of an inch and gives 101.
TEST(Units, DotsToDisplayUnits) {
  const Conversion cases[] = {
      {1, 46, 1200, 10},  {1, 47, 1200, 10}, {1, 48, 1200, 11}, {2, 1200, 1200, 100},
      {2, 1201, 1200, 101}, {2, 0, 1200, 0}, {3, 46, 1200, 0},  {1, 23, 600, 10},
  };
  for (const Conversion &c : cases) {
    EXPECT_EQ(CfgDotsToUnits(c.flags, c.input, c.dpi), c.expected) << c.flags << " " << c.input << " " << c.dpi;
  }
}

// The all-ones input must give a large result rather than one that wrapped around, and the dot
// results stay even.
TEST(Units, ExtremeInputsEnd) {
  EXPECT_GE(CfgDotsToUnits(2, 0xffffffffu, 1200), 357913941u);
  EXPECT_GE(CfgDotsToUnits(1, 0xffffffffu, 1200), 909000000u);
  EXPECT_EQ(CfgUnitsToDots(2, 0xffffffffu, 1200) % 2, 0u);
  EXPECT_EQ(CfgUnitsToDots(1, 0xffffffffu, 1200) % 2, 0u);
}

TEST(Units, PlainArithmetic) {
  // The second argument divides and the third multiplies: 4000000000 times 2 over 3. The product
  // needs more than 32 bits, but the result fits. A zero divisor gives 0.
  EXPECT_EQ(CfgMulDiv(4000000000u, 3, 2), 2666666666u);
  EXPECT_EQ(CfgMulDiv(10, 0, 2), 0u);
  EXPECT_EQ(CfgMulDiv(10, 2, 0), 0u);
  // The result is 3 times 4 over 0 with a zero divisor, which gives -1. For -10 times 3 over 4,
  // -7.5 is truncated toward zero to -7.
  EXPECT_EQ(CfgScaleRatio(3, 4, 0), -1);
  EXPECT_EQ(CfgScaleRatio(-10, 3, 4), -7);
  // 1200 dots at 1200 dpi is one inch, 254 tenths of a millimetre. A zero resolution gives 0.
  EXPECT_EQ(CfgDotsToTenthMm(1200, 1200), 254u);
  EXPECT_EQ(CfgDotsToTenthMm(1200, 0), 0u);
  EXPECT_EQ(CfgDotsToHundredthInch(1200, 1200), 100u);
  EXPECT_EQ(CfgDotsToHundredthInch(5, 99), 0u);
  EXPECT_EQ(CfgTenthMmToDots(254, 1200), 1200u);
  EXPECT_EQ(CfgHundredthInchToDots(100, 600), 600u);
}

struct Limits {
  uint16_t id;
  uint8_t displayUnit;
  uint32_t minimum, maximum;
};

// The limits are rounded inward: the bounds, converted back to dots, must lie within the
// constant's range. For example, the width minimum of 3022 dots is 639.8 tenths and becomes 640.
// 639 tenths would come back as 3018 dots, below the minimum. Item 171 holds the display unit: 0
// is metric (flags 1) and 1 is inch (flags 2).
TEST(Units, FreeSizeLimitsRoundInward) {
  // Slots 59-62: width 3022-14408 dots, length 6992-59528 dots.
  const Limits cases[] = {
      {916, 0, 640, 3050},  {916, 1, 252, 1200},
      {917, 0, 1480, 12600}, {917, 1, 583, 4960},
  };
  ItemContext context;
  ASSERT_TRUE(context.complete());
  for (const Limits &c : cases) {
    CfgSetItemValue(context.get(), 171, c.displayUnit);
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(CfgGetFreeSizeLimits(context.get(), c.id, &lo, &hi), 1);
    EXPECT_EQ(lo, c.minimum) << c.id << " unit " << int{c.displayUnit};
    EXPECT_EQ(hi, c.maximum) << c.id << " unit " << int{c.displayUnit};
    uint32_t flags = c.displayUnit ? 2 : 1;
    EXPECT_GE(CfgUnitsToDots(flags, lo, 1200), CfgGetConstant(context.get(), c.id == 916 ? ConstantSlot::FreeSizeWidthMin : ConstantSlot::FreeSizeLengthMin));
    EXPECT_LE(CfgUnitsToDots(flags, hi, 1200), CfgGetConstant(context.get(), c.id == 916 ? ConstantSlot::FreeSizeWidthMax : ConstantSlot::FreeSizeLengthMax));
  }
  // Item 918 has no free-size limits. The call returns 0 and leaves both outputs untouched.
  uint32_t lo = 7, hi = 7;
  EXPECT_EQ(CfgGetFreeSizeLimits(context.get(), 918, &lo, &hi), 0);
  EXPECT_EQ(lo, 7u);
  EXPECT_EQ(hi, 7u);
}

// The context starts in metric display units. With item 0 the dots argument is converted; -1 gives
// 0.
TEST(Units, ItemDotsAndTheContextsDisplayUnit) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  EXPECT_EQ(CfgIsMetricDisplayUnit(context.get()), 1);
  EXPECT_EQ(CfgItemDotsToDisplayUnits(context.get(), 0, 46), 10u);
  EXPECT_EQ(CfgItemDotsToDisplayUnits(context.get(), 0, -1), 0u);
  EXPECT_EQ(CfgDisplayUnitsToItemDots(context.get(), 916, 2100), 9920u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 916), 9920u);
  // A zero dots argument makes the function read item 916's stored 9920 dots, which is 2100
  // tenths.
  EXPECT_EQ(CfgItemDotsToDisplayUnits(context.get(), 916, 0), 2100u);  // the item's value counts
  // A negative display value gives 0 and leaves the item's stored dots as they were.
  EXPECT_EQ(CfgDisplayUnitsToItemDots(context.get(), 916, -5), 0u);
  EXPECT_EQ(CfgGetItemValue(context.get(), 916), 9920u);
  // With display unit 1, 1201 dots round up to 101 hundredths of an inch.
  CfgSetItemValue(context.get(), 171, 1);
  EXPECT_EQ(CfgIsMetricDisplayUnit(context.get()), 0);
  EXPECT_EQ(CfgItemDotsToDisplayUnits(context.get(), 0, 1201), 101u);
}

// A control with no node, or no control at all, returns 0 and leaves both outputs untouched.
TEST(Units, AControlWithoutNodeHasNoRange) {
  ItemContext context;
  ASSERT_TRUE(context.complete());
  const ControlDescriptor unbound{};
  const ControlDescriptor *control = &unbound;
  uint32_t lo = 3, hi = 4;
  EXPECT_EQ(CfgGetControlRangeUnits(context.get(), control, &lo, &hi), 0);
  EXPECT_EQ(lo, 3u);
  EXPECT_EQ(hi, 4u);
  EXPECT_EQ(CfgGetControlRangeUnits(context.get(), nullptr, &lo, &hi), 0);
}

}  // namespace
