// The resolution limit: the paper-size tests on the paper items, and the
// print quality the settings are brought down to through the device-mode
// fields (item 14 leads) and through item 835 (item 38 leads), with the
// resolution lock and the tint block.
#include <gtest/gtest.h>

#include "core/description/computed_items.hpp"
#include "core/resolution_limit.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {

namespace item = melv::item;

// Each case writes every item its check reads before checking it, so the fixture's one context can
// be reused from case to case.
class ResolutionLimit : public ContextFixture {
 protected:
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  uint64_t get(uint16_t id) { return CfgGetItemValue(context_, id); }

  // The source paper; the output paper the user size of the custom-size
  // items, so that the refresh gives it exactly these dots at 1200 dpi.
  void papers(uint32_t outputWidth, uint32_t outputLength) {
    set(item::dmFields, DM_PRINTQUALITY | DM_PAPERSIZE);
    set(item::dmPaperSize, 9);  // A4
    set(item::kdmOutPaperSize, 256);
    set(item::kdmPaperFreeSizeWidth, outputWidth);
    set(item::kdmPaperFreeSizeLength, outputLength);
  }
  // The device-mode quality and the destination resolution are always written together, cut to 16
  // bits. The tests write them again before each path, so the item 835 path starts from the same
  // inputs as the device-mode path.
  void quality(int32_t dpi) {
    set(item::dmPrintQuality, static_cast<uint16_t>(dpi));
    set(item::kdmDstResolutionW, static_cast<uint16_t>(dpi));
  }
  // The tests read 0 here as a lowered quality and 1 as a kept one.
  uint32_t item835() { return RulComputeItemValue(context_, 835); }
};

// The table shows the limits. Sides up to 30708 dots pass the narrow test and sides up to 32124
// pass the wide test. One side over its limit fails, whichever side it is. An all-ones width fails
// both tests.
TEST_F(ResolutionLimit, ThePaperTestsCompareBothSidesWithTheirLimit) {
  struct Case {
    uint32_t w, l;
    int narrow, wide;
  };
  const Case cases[] = {
      {30708, 30708, 1, 1}, {30709, 100, 0, 1}, {100, 30709, 0, 1}, {32124, 32124, 0, 1},
      {32125, 100, 0, 0},   {100, 32125, 0, 0}, {0xffffffff, 1, 0, 0},
  };
  for (const Case &c : cases) {
    // The trace puts the size into any failure the checks below report.
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.l);
    set(item::kdmDstPaperWidthDot, c.w);
    set(item::kdmDstPaperLengthDot, c.l);
    set(item::kdmSrcPaperWidthDot, c.w);
    set(item::kdmSrcPaperLengthDot, c.l);
    // The source and the output get the same size, so the source's wide test must agree with the
    // output's wide test.
    EXPECT_EQ(RulIsOutPaperWithinLimit(context_), c.narrow);
    EXPECT_EQ(RulIsOutPaperWithinWideLimit(context_), c.wide);
    EXPECT_EQ(RulIsSrcPaperWithinWideLimit(context_), c.wide);
  }
}

// The scaled size is held against the narrow limit of 30708 dots. Zoom type 1 scales both sides by
// H: 15354 doubled is 30708 and passes, 15355 doubled is 30710 and fails. Type 3 scales the width
// by H and the length by V. Type 2 leaves the sizes as they are. The poster sizes apply only with
// N-up on, kind 9, and a type above 32768. Selected scaling takes precedence over the poster.
TEST_F(ResolutionLimit, TheScaledSourceIsTestedAfterScalingOrPosterEnlargement) {
  struct Case {
    const char *what;
    uint32_t w, l;
    uint64_t scale, type, h, v, nup, kind, poster;
    int within;
  };
  // Poster type 32769 doubles the shorter side, so 10000 x 20000 becomes 20000 x 20000. On a
  // square it doubles the length. Type 32770 doubles both sides and 32771 triples them: 10237
  // times 3 is 30711, one over the limit. The zoom-40000 row multiplies 59528 by 400, which must
  // still read as over the limit.
  const Case cases[] = {
      {"plain, at the limit", 30708, 30708, 0, 0, 0, 0, 0, 0, 0, 1},
      {"plain, one dot over", 30709, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {"zoom 200 doubles both sides", 15354, 15354, 1, 1, 200, 50, 0, 0, 0, 1},
      {"zoom 200 doubles the length too", 100, 15355, 1, 1, 200, 50, 0, 0, 0, 0},
      {"type 3 scales the length by V", 30000, 15355, 1, 3, 100, 200, 0, 0, 0, 0},
      {"type 3 scales the width by H", 15355, 100, 1, 3, 200, 100, 0, 0, 0, 0},
      {"fit to paper leaves the sizes", 30000, 30000, 1, 2, 400, 400, 0, 0, 0, 1},
      {"zoom 40000 on the longest custom length wraps no sum", 100, 59528, 1, 1, 40000, 100, 0, 0, 0, 0},
      {"poster two sheets doubles the shorter", 10000, 20000, 0, 0, 0, 0, 1, 9, 32769, 1},
      {"poster two sheets, the doubled width over", 16000, 20000, 0, 0, 0, 0, 1, 9, 32769, 0},
      {"poster two sheets, a square doubles the length", 16000, 16000, 0, 0, 0, 0, 1, 9, 32769, 0},
      {"poster two by two", 15354, 15354, 0, 0, 0, 0, 1, 9, 32770, 1},
      {"poster three by three", 10237, 100, 0, 0, 0, 0, 1, 9, 32771, 0},
      {"no poster at 32768", 30000, 30000, 0, 0, 0, 0, 1, 9, 32768, 1},
      {"another N-up kind", 30000, 30000, 0, 0, 0, 0, 1, 3, 32770, 1},
      {"poster kind with N-up off", 30000, 30000, 0, 0, 0, 0, 0, 9, 32770, 1},
      {"scaling wins over the poster", 20000, 20000, 1, 2, 0, 0, 1, 9, 32770, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(item::kdmSrcPaperWidthDot, c.w);
    set(item::kdmSrcPaperLengthDot, c.l);
    set(item::kdmFuncSelectScale, c.scale);
    set(item::kdmScaleType, c.type);
    set(item::kdmScaleH, c.h);
    set(item::kdmScaleV, c.v);
    set(item::kdmFuncSelectNup, c.nup);
    set(item::kdmNUPPOSTKind, c.kind);
    set(item::kdmNUPType, c.poster);
    // 1 means the scaled sides fit, 0 means one is over.
    EXPECT_EQ(RulIsScaledPaperWithinLimit(context_), c.within);
  }
}

// At 600 dpi even the 59528-dot length keeps its quality. At 1200 dpi with load share 0 nothing is
// lowered. Share 2 allows lengths up to the wide limit of 32124. Shares 3, 16 and 17 lower the
// quality at 30709 dots.
TEST_F(ResolutionLimit, Above600DpiALongOutputPaperLowersThePrintQuality) {
  struct Case {
    int32_t dpi;
    uint64_t share;
    uint32_t length;
    uint16_t lowered;
  };
  const Case cases[] = {
      {600, 16, 59528, 0},  {1200, 16, 30708, 0}, {1200, 16, 30709, 600}, {1200, 0, 30709, 0},
      {1200, 2, 32124, 0},  {1200, 1, 32125, 600}, {1200, 17, 30709, 600}, {1200, 3, 30709, 600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, load share " << c.share << ", " << c.length << " dots");
    // The custom output length is given in 1200 dpi dots.
    papers(10000, c.length);
    set(item::kdmLoadShare, c.share);
    quality(c.dpi);
    // The return is the lowered quality, 600, or 0 when nothing is lowered.
    EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), c.lowered);
    // The refresh brought the output paper up to date at the resolution.
    EXPECT_EQ(get(item::kdmDstPaperLengthDot), c.dpi == 1200 ? c.length : c.length / 2);
    quality(c.dpi);
    EXPECT_EQ(item835(), c.lowered ? 0u : 1u);
  }
}

// With output 1024 the source size decides, and output 9 is judged by its described A4. Load share
// 0 still lowers the 7000 source here, although share 0 kept 1200 dpi in the output-length test.
TEST_F(ResolutionLimit, ACustomOutputPaperIsJudgedByTheSource) {
  // The source from the device mode's size in tenths of a millimetre, the
  // output the described A4.
  struct Case {
    uint64_t output;
    int32_t lengthTenths;
    uint16_t lowered;
  };
  const Case cases[] = {{1024, 7000, 600}, {1024, 6000, 0}, {9, 7000, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "output " << c.output << ", source " << c.lengthTenths);
    set(item::dmFields, DM_PRINTQUALITY | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
    set(item::dmPaperSize, 9);
    set(item::dmPaperLength, static_cast<uint16_t>(c.lengthTenths));
    set(item::dmPaperWidth, 2100);
    set(item::kdmOutPaperSize, c.output);
    set(item::kdmLoadShare, 0);
    quality(1200);
    EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), c.lowered);
    // 7000 tenths of a millimetre is 700 mm, about 33071 dots at 1200 dpi, over the wide limit.
    // 6000 tenths gives about 28346 dots.
    EXPECT_GT(get(item::kdmSrcPaperLengthDot), c.lengthTenths == 7000 ? 32124u : 28000u);
  }
}

// The 40000-dot length with share 16 is too long for 1200 dpi. With the lock bit on, code 3 writes
// 600 and code 4 writes 1200 into the quality. Code 4 then lowers the result if the paper is too
// long.
TEST_F(ResolutionLimit, ALockedResolutionHoldsItsValue) {
  papers(10000, 40000);
  set(item::kdmLoadShare, 16);
  set(item::kdmLock000InfoBitResolution, 1);
  struct Case {
    const char *what;
    uint64_t code;
    int32_t before;
    uint16_t devmodePath, item835Path;
    int32_t qualityAfter;
  };
  const Case cases[] = {
      // 600 dpi locked: the quality takes it, the paper fits.
      {"600 dpi over 1200", 3, 1200, 0, 1, 600},
      // 1200 dpi locked on too long a paper: lowered unless it already was.
      {"1200 dpi over 1200", 4, 1200, 600, 0, 1200},
      {"1200 dpi over 600", 4, 600, 0, 1, 1200},
      // An unknown code (or 0) is no lock: the quality stays and the paper
      // decides.
      {"unknown code 99", 99, 1200, 600, 0, 1200},
      {"code 0", 0, 600, 0, 1, 600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(item::kdmLockDstResolutionBoth, c.code);
    quality(c.before);
    EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), c.devmodePath);
    // A lock code writes its value into the quality. A lowering shows only in the return value: on
    // the "1200 over 1200" row it returns 600 but the item still reads 1200.
    EXPECT_EQ(static_cast<int16_t>(get(item::dmPrintQuality)), c.qualityAfter);
    quality(c.before);
    EXPECT_EQ(item835(), c.item835Path == 0 ? 0u : 1u);
    // The item 835 path likewise writes the lock value into the destination resolution, even when
    // it reports a lowering.
    EXPECT_EQ(static_cast<int16_t>(get(item::kdmDstResolutionW)), c.qualityAfter);
  }
  // Without the lock bit the code means nothing.
  set(item::kdmLock000InfoBitResolution, 0);
  set(item::kdmLockDstResolutionBoth, 3);
  quality(1200);
  // Code 3 is ignored here, so the long paper lowers the return to 600 and the quality item keeps
  // 1200.
  EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), 600);
  EXPECT_EQ(get(item::dmPrintQuality), 1200u);
}

// With the tint block on, the device-mode path returns 600 whatever the quality. It writes neither
// the resolution nor a refreshed paper length: 300 and 123 stay.
TEST_F(ResolutionLimit, TheTintBlockPrintsAt600DpiWritingNothing) {
  papers(10000, 20000);
  set(item::kdmFunc2SelectTintBlockUI, 1);
  set(item::dmPrintQuality, 200);
  set(item::kdmDstResolutionW, 300);
  set(item::kdmDstPaperLengthDot, 123);
  EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), 600);
  EXPECT_EQ(get(item::kdmDstResolutionW), 300u);
  EXPECT_EQ(get(item::kdmDstPaperLengthDot), 123u);
  // Only the device-mode path knows the tint block.
  set(item::kdmDstResolutionW, 200);
  EXPECT_EQ(RulCheckResolutionOver(context_, 1), 0);
  // This path ignores the tint block. It returns 0 and refreshes the length at 200 dpi: 20000 dots
  // at 1200 dpi become 20000 / 6, 3333 dots.
  EXPECT_EQ(get(item::kdmDstPaperLengthDot), 20000u / 6);
  set(item::kdmFunc2SelectTintBlockUI, 0);
  set(item::dmPrintQuality, 200);
  // With the tint block off, 200 dpi on a 20000-dot paper is not lowered.
  EXPECT_EQ(RulApplyDevmodeResolution(context_, 0), 0);
}

}  // namespace
}  // namespace melv::test
