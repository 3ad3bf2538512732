// The drawing state of a call: pens as line attributes, the transform's
// scale, mixes, colours and the ROP tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gr64/drawing_setters.hpp"
#include "gr64/rop_tables.hpp"
#include "gr_fixture.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

// Wraps an engine transform built from a 2×2 matrix with no translation. The destructor deletes it
// and copying is deleted, so each object is freed exactly once.
struct Xform {
  XFORMOBJ *object = nullptr;
  explicit Xform(float m11, float m22, float m12 = 0, float m21 = 0) {
    // XFORML's field order is eM11, eM12, eM21, eM22, eDx, eDy, which is why m12 and m21 sit
    // between the two diagonal terms.
    const XFORML matrix{m11, m12, m21, m22, 0, 0};
    object = PlatEngCreateXform(&matrix);
  }
  ~Xform() { PlatEngDeleteXform(object); }
  Xform(const Xform &) = delete;
  Xform &operator=(const Xform &) = delete;
};

// FLOAT_LONG is a union, so it is zeroed first and then one member is set. Geometric pens give
// their widths and style elements as floats, and cosmetic pens give theirs as LONGs.
FLOAT_LONG Float(float e) {
  FLOAT_LONG v{};
  v.e = e;
  return v;
}
FLOAT_LONG Long(LONG l) {
  FLOAT_LONG v{};
  v.l = l;
  return v;
}

// Each case holds the pen as given and then the expected realisation: the call's answer, the
// geometric flag, the line width, the dash unit, the phase, the join, the cap, the miter limit and
// the 32-bit dash mask. A case with result 0 is refused, and only its flag is checked.
TEST(LineAttributes, PensAsTheyArePrinted) {
  LocalPdev device;
  device->state.resolution = 600;
  Xform doubled(2.0f, 2.0f);
  Xform mirrored(1.0f, -1.0f);
  struct Case {
    const char *name;
    FLONG flags;
    FLOAT_LONG width;
    float miter;
    ULONG join, cap;
    std::vector<FLOAT_LONG> style;
    XFORMOBJ *xform;
    int result;
    uint16_t geometric, lineWidth, unit, phase, joinOut, capOut;
    uint32_t miterOut, mask;
  };
  const FLONG geo = LA_GEOMETRIC, styled = LA_STYLED, gap = LA_STARTGAP;
  // Forty elements exceed what the mask takes. The cosmetic case expects a solid line and the
  // geometric case expects a refusal.
  std::vector<FLOAT_LONG> forty(40, Long(1)), fortyFloats(40, Float(1.0f));
  const Case cases[] = {
      {"cosmetic unstyled", 0, Long(0), 0, JOIN_MITER, ENDCAP_BUTT, {}, nullptr, 1, 0, 1, 1, 0, 0, 0, 2560, 0xFFFFFFFF},
      {"cosmetic {1, 1} at 600 dpi: 13 ones, 19 zeros", styled, Long(0), 0, 0, 0, {Long(1), Long(1)}, nullptr, 1, 0,
       1, 1, 0, 0, 0, 256, 0xFFF80000},
      {"start gap: offset 2 of 24 pixels", styled | gap, Long(0), 0, 0, 0, {Long(2), Long(1), Long(1)}, nullptr, 1, 0,
       1, 1, 2, 0, 0, 256, 0xFFF80000},
      {"sum over 32 scaled into the mask", styled, Long(0), 0, 0, 0, {Long(3), Long(1)}, nullptr, 1, 0, 1, 1, 0, 0, 0,
       256, 0xFFFFFF00},
      {"a zero element takes its right neighbour", styled, Long(0), 0, 0, 0, {Long(1), Long(0), Long(1), Long(1)},
       nullptr, 1, 0, 1, 1, 0, 0, 0, 256, 0xFF00FF00},
      {"a cosmetic unit past 255 is held at 255", styled, Long(0), 0, 0, 0, {Long(10000), Long(1)}, nullptr, 1, 0, 1,
       255, 0, 0, 0, 256, 0xFFFFFFFE},
      {"a cosmetic style of 40 elements is solid", styled, Long(0), 0, 0, 0, forty, nullptr, 1, 0, 1, 1, 0, 0, 0, 256,
       0xFFFFFFFF},
      {"a style of one element is solid", styled, Long(0), 0, 0, 0, {Long(3)}, nullptr, 1, 0, 1, 1, 0, 0, 0, 256,
       0xFFFFFFFF},
      {"a style adding up to nothing is solid", styled, Long(0), 0, 0, 0, {Long(0), Long(0)}, nullptr, 1, 0, 1, 1, 0,
       0, 0, 256, 0xFFFFFFFF},
      {"geometric {2, 2} repeated 8 times", geo | styled, Float(1.0f), 0, 0, 0, {Float(2.0f), Float(2.0f)}, nullptr, 1,
       1, 1, 1, 0, 0, 0, 256, 0xCCCCCCCC},
      {"geometric unit past 255 is refused", geo | styled, Float(1.0f), 0, 0, 0, {Float(10000.0f), Float(1.0f)},
       nullptr, 0, 1, 1, 1, 0, 0, 0, 256, 0xFFFFFFFF},
      {"geometric 40 elements do not fit", geo | styled, Float(1.0f), 0, 0, 0, fortyFloats, nullptr, 0, 1, 1, 1, 0, 0,
       0, 256, 0xFFFFFFFF},
      {"geometric styled width 3 is refused", geo | styled, Float(3.0f), 0, 0, 0, {Float(2.0f), Float(2.0f)}, nullptr,
       0, 1, 3, 1, 0, 0, 0, 256, 0xFFFFFFFF},
      {"scale 2.0 doubles the width", geo, Float(3.0f), 0, 0, 0, {}, doubled.object, 1, 1, 6, 1, 0, 0, 0, 256,
       0xFFFFFFFF},
      {"a mirrored scale refuses a geometric pen", geo, Float(3.0f), 0, 0, 0, {}, mirrored.object, 0, 1, 1, 1, 0, 0, 0,
       0, 0xFFFFFFFF},
      {"a mirrored scale leaves a cosmetic pen", 0, Long(0), 0, 0, 0, {}, mirrored.object, 1, 0, 1, 1, 0, 0, 0, 2560,
       0xFFFFFFFF},
      {"miter 0.5 gives 256; joins and caps", geo, Float(2.0f), 0.5f, JOIN_MITER, ENDCAP_BUTT, {}, nullptr, 1, 1, 2, 1,
       0, 2, 1, 256, 0xFFFFFFFF},
      {"miter 1e9 gives 8388352", geo, Float(2.0f), 1e9f, JOIN_BEVEL, ENDCAP_SQUARE, {}, nullptr, 1, 1, 2, 1, 0, 1, 2,
       8388352, 0xFFFFFFFF},
      {"a NaN miter counts as the largest", geo, Float(2.0f), std::nanf(""), JOIN_ROUND, ENDCAP_ROUND, {}, nullptr, 1,
       1, 2, 1, 0, 0, 0, 8388352, 0xFFFFFFFF},
      {"geometric width 0.0 gives 1", geo, Float(0.0f), 0, 0, 0, {}, nullptr, 1, 1, 1, 1, 0, 0, 0, 256, 0xFFFFFFFF},
      {"geometric width 0.5 gives 1", geo, Float(0.5f), 0, 0, 0, {}, doubled.object, 1, 1, 1, 1, 0, 0, 0, 256,
       0xFFFFFFFF},
      {"an integer width in the field", geo, Long(5), 0, 0, 0, {}, nullptr, 1, 1, 5, 1, 0, 0, 0, 256, 0xFFFFFFFF},
      {"a huge width is held to 16 bits", geo, Float(3e9f), 0, 0, 0, {}, doubled.object, 1, 1, 0xFFFF, 1, 0, 0, 0, 256,
       0xFFFFFFFF},
  };
  // Worked example for "geometric {2, 2}": 2 on and 2 off gives the bit group 1100, and eight of
  // them fill 32 bits as 0xCCCCCCCC. The miter cases expect 0.5 to give 256 (1.0 in 1/256ths) and
  // 1e9 or NaN to give 8388352, which is 32767 × 256.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FLOAT_LONG> style = c.style;
    LINEATTRS pen{};
    pen.fl = c.flags;
    pen.iJoin = c.join;
    pen.iEndCap = c.cap;
    pen.elWidth = c.width;
    pen.eMiterLimit = c.miter;
    // An empty style goes in as a null pointer with a count of zero, as an unstyled pen would
    // carry it.
    pen.cstyle = ULONG(style.size());
    pen.pstyle = style.empty() ? nullptr : style.data();
    LineState line{};
    // The sentinel 9 shows that the call writes the geometric flag on every path, including
    // refusals, because the flag is checked before the early continue.
    uint16_t geometric = 9;
    // The colour 0x123456 is passed in and checked unchanged at the end, so realising a pen never
    // alters its colour.
    EXPECT_EQ(GrRealizeLineAttributes(device.get(), &pen, 0x123456, c.xform, &line, &geometric), c.result);
    EXPECT_EQ(geometric, c.geometric);
    if (c.result == 0) continue;
    EXPECT_EQ(line.width, c.lineWidth);
    EXPECT_EQ(line.unitLength, c.unit);
    EXPECT_EQ(line.phase, c.phase);
    EXPECT_EQ(line.join, c.joinOut);
    EXPECT_EQ(line.cap, c.capOut);
    EXPECT_EQ(line.miterLimit, c.miterOut);
    EXPECT_EQ(line.dashMask, c.mask) << std::hex << line.dashMask;
    EXPECT_EQ(line.color, 0x123456u);
  }
}

// The dash work arrays come from the device's pool: a cosmetic pen whose
// pool fails is drawn solid, a geometric one is refused.
TEST(LineAttributes, AFailingPoolMakesCosmeticDashesSolidAndRefusesGeometricOnes) {
  LocalPdev device;
  device->state.resolution = 600;
  std::vector<FLOAT_LONG> style = {Long(1), Long(1)};
  std::vector<FLOAT_LONG> floats = {Float(2.0f), Float(2.0f)};
  // LINEATTRS in aggregate order: fl, iJoin, iEndCap, elWidth, eMiterLimit, cstyle, pstyle,
  // elStyleState.
  LINEATTRS cosmetic{LA_STYLED, 0, 0, Long(0), 0, 2, style.data(), Long(0)};
  LINEATTRS geometric{LA_GEOMETRIC | LA_STYLED, 0, 0, Float(1.0f), 0, 2, floats.data(), Long(0)};
  LineState line{};
  // The allocation fault stays set across both of the following calls until it is cleared below.
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(GrRealizeLineAttributes(device.get(), &cosmetic, 0, nullptr, &line, nullptr), 1);
  EXPECT_EQ(line.dashMask, 0xFFFFFFFFu);
  EXPECT_EQ(GrRealizeLineAttributes(device.get(), &geometric, 0, nullptr, &line, nullptr), 0);
  PlatTestFailAllocation(0, FALSE);
  // With the pool working again, the same geometric pen realises to the {2, 2} mask, which shows
  // the earlier refusal came from the pool alone.
  EXPECT_EQ(GrRealizeLineAttributes(device.get(), &geometric, 0, nullptr, &line, nullptr), 1);
  EXPECT_EQ(line.dashMask, 0xCCCCCCCCu);
}

// Scales are answered in 1/256ths, so a uniform 2.0 is 512. The two axes are compared in truncated
// eighths: 2.0 gives 16 and 2.1 gives 16.8, which truncates to 16, so they count as equal and
// their 1/256ths (512 and 537) are averaged to 524. 2.25 gives 18 eighths, so it is not uniform.
TEST(Xform, ScaleFactors) {
  struct Case {
    const char *name;
    float m11, m22, m12;
    int32_t scale;
  };
  const Case cases[] = {
      {"identity", 1.0f, 1.0f, 0, kXformIdentity},
      {"uniform 2", 2.0f, 2.0f, 0, 512},
      {"unequal in eighths", 2.0f, 2.25f, 0, kXformNotUniform},
      {"equal in eighths, averaged", 2.0f, 2.1f, 0, (512 + 537) / 2},
      {"mirrored", 1.0f, -1.0f, 0, kXformNotUniform},
      {"general: magnitudes averaged", 1.0f, -3.0f, 0.5f, 512},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Xform xform(c.m11, c.m22, c.m12);
    EXPECT_EQ(GrGetXform(xform.object), c.scale);
  }
  EXPECT_EQ(GrGetXform(nullptr), kXformIdentity) << "no transform object is the identity";
  XFORMOBJ foreign{};
  // A zeroed XFORMOBJ that the engine never created cannot be read, and it answers not-uniform
  // rather than identity.
  EXPECT_EQ(GrGetXform(&foreign), kXformNotUniform) << "an unreadable transform sizes nothing";
}

TEST(DrawingColors, MixSwapAndBrushColours) {
  LocalPdev device;
  ColorState color{};
  // The mix 13 is the low byte of 0x0B0D, and the background mode is the last argument. Because
  // the two bytes differ (0x0B and 0x0D), the third-colour flag is set. With 0x0D0D below, both
  // bytes match and the flag is cleared.
  EXPECT_EQ(GrSetMixMode(device.get(), 0x0B0D, &color, 1), 1);
  EXPECT_EQ(color.mix, 13);
  EXPECT_EQ(color.backgroundMode, 1);
  EXPECT_EQ(color.thirdColorFlag, 1);
  GrSetMixMode(device.get(), 0x0D0D, &color, 2);
  EXPECT_EQ(color.backgroundMode, 2);
  EXPECT_EQ(color.thirdColorFlag, 0);

  uint32_t value = 0xAA123456;
  // The low and third bytes trade places and the top byte 0xAA is dropped: 0xAA123456 becomes
  // 0x563412.
  GrSwapRedBlue(&value);
  EXPECT_EQ(value, 0x563412u);
  color.foreground = 0x0000FF;
  color.background = 0xFF0000;
  color.third = 0;
  // Foreground and background each get red and blue swapped, and a third colour of 0 stays 0.
  GrBrushColorsToRgb(&color);
  EXPECT_EQ(color.foreground, 0xFF0000u);
  EXPECT_EQ(color.background, 0x0000FFu);
  EXPECT_EQ(color.third, 0u);

  EXPECT_EQ(GrGetBrushColor(device.get(), nullptr, nullptr), nullptr);
  // BRUSHOBJ in field order: iSolidColor, pvRbrush, flColorType. A solid brush is realised into
  // the device's own fill brush, with white as its second colour and the host-ICM flag carried
  // over.
  BRUSHOBJ solid{0x123456, nullptr, BR_HOST_ICM};
  RealizedBrush *brush = GrGetBrushColor(device.get(), &solid, nullptr);
  ASSERT_EQ(brush, &device->fillBrush);
  EXPECT_EQ(brush->kind, kBrushSolid);
  EXPECT_EQ(brush->solidColor, 0x123456u);
  EXPECT_EQ(brush->secondColor, 0xFFFFFFu);
  EXPECT_EQ(brush->hostColorManaged, 1u);
  // The brush is not solid and has no realised brush attached, so no brush is returned.
  BRUSHOBJ foreignPattern{BRUSHOBJ_PATTERN, nullptr, 0};
  EXPECT_EQ(GrGetBrushColor(device.get(), &foreignPattern, nullptr), nullptr)
      << "a pattern the engine cannot realise gives no brush";
}

TEST(RopTables, MixesAndRops) {
  struct Case {
    uint32_t rop4, mixes;
  };
  const Case cases[] = {{0x0000, 0x0101}, {0xFFFF, 0x1010}, {0xAAF0, 0x0B0D}, {0x5555, 0x0606},
                        {0xCCCC, 0x0000}, {0xAACC, 0x0B00}, {0x5A0F, 0x0704}, {0x1234AF, 0x000C}};
  for (const Case &c : cases) EXPECT_EQ(GrMapRop4(c.rop4), c.mixes) << std::hex << c.rop4;
  // There are 17 mix entries: mix 0 and mix 13 both give 0xCC, and any mix from 17 upward falls
  // back to 0xCC.
  const uint8_t rops[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
  for (uint8_t mix = 0; mix < 17; ++mix) EXPECT_EQ(GrMixToRopText(mix), rops[mix]) << int(mix);
  EXPECT_EQ(GrMixToRopText(17), 0xCC);
  EXPECT_EQ(GrMixToRopText(255), 0xCC);
  // The ROP3 is bits 16–23 of the raster op: 0xCC0020 gives 0xCC and 0x00F00021 gives 0xF0.
  EXPECT_EQ(GrRop3FromRasterOp(0xCC0020), 0xCC);
  EXPECT_EQ(GrRop3FromRasterOp(0x00F00021), 0xF0);

  struct Line {
    ULONG format;
    uint32_t width, bytes;
  };
  // Scanlines are rounded up to whole 4-byte units. For example, 33 pixels at 1 bpp is 5 bytes,
  // padded to 8. 5 pixels at 24 bpp is 15 bytes, padded to 16. A width of 0 gives 0.
  const Line lines[] = {{BMF_1BPP, 1, 4},   {BMF_1BPP, 33, 8},    {BMF_4BPP, 9, 8},   {BMF_8BPP, 5, 8},
                        {BMF_16BPP, 3, 8},  {BMF_24BPP, 5, 16},   {BMF_32BPP, 3, 12}, {0x77, 17, 4},
                        {BMF_24BPP, 0, 0}};
  for (const Line &l : lines) EXPECT_EQ(GrScanlineBytes(l.format, l.width), l.bytes) << l.format << " " << l.width;
}

}  // namespace
}  // namespace melv::test
