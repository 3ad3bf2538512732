// Text in vector mode on the device-font route: which form a string takes
// (a printer font named with glyph runs, text runs, outlines), the font
// record and its cache across strings and pages, end-user characters, the
// rectangles around the text, and what the entry refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "gr64/text/text_output.hpp"
#include "plat/errors.h"
#include "plat/testing.h"
#include "text_records_fixture.hpp"

namespace melv::test {
namespace {

using Names = std::vector<std::string>;

// One routing case: the font and its em transform, the string layout, the end-user mode and major
// system version set on the device, and the record names TextRecords must return. In these names,
// 80 is the font record, 82 a glyph run, 81 a text run and 81+path an outline.
struct RouteCase {
  const char *name;
  const char *font;
  XFORML em;
  StringLayout layout;
  uint32_t endUser;  // item 364
  DWORD osMajor;
  Names records;
};

TEST(VectorText, EachStringTakesTheFormItsFontAndPlacementAllow) {
  const XFORML upright = EmTransform(50);
  // Many cases come in pairs that differ in one field. For example, "editable" is named at major
  // version 10 but outlined at 5, and "digits" and "underscores" behave the other way round, so
  // each condition is checked from both sides.
  const RouteCase cases[] = {
      {"a proportional string: a glyph run in the named font", "plain", upright, {u"Text"}, 0, 10, {"80", "82"}},
      {"a family ending in .tmp: outlines", "temporary", upright, {u"AB"}, 0, 10, {"80", "81+path", "81+path"}},
      {"a mirrored font: outlines", "plain", EmTransform(50, 0, true), {u"AB"}, 0, 10, {"80", "81+path", "81+path"}},
      {"escapement 90 with proportional positions: one text run a character", "plain", EmTransform(50, 90),
       {u"ABC", {100, 900}, 90}, 0, 10, {"80", "81", "81", "81"}},
      {"an advance of 70,000 pixels: text runs", "plain", upright, {u"AB", {100, 200}, 0, 0, 0, 70000}, 0, 10,
       {"80", "81", "81"}},
      {"fixed pitch: one glyph run", "plain", upright, {u"ABC", {100, 200}, 0, SO_FLAG_DEFAULT_PLACEMENT, 30}, 0, 10,
       {"80", "82"}},
      {"a vertical string: a glyph run down the page", "plain", upright, {u"ABC", {100, 200}, 0, SO_VERTICAL}, 0, 10,
       {"80", "82"}},
      {"embedding restricted: outlines", "restricted", upright, {u"A"}, 0, 10, {"80", "81+path"}},
      {"editable embedding on a later system: named", "editable", upright, {u"A"}, 0, 10, {"80", "82"}},
      {"editable embedding on an earlier system: outlines", "editable", upright, {u"A"}, 0, 5, {"80", "81+path"}},
      {"a family of digits on a later system: outlines", "digits", upright, {u"A"}, 0, 10, {"80", "81+path"}},
      {"a family of digits on an earlier system: named", "digits", upright, {u"A"}, 0, 5, {"80", "82"}},
      {"a family with three underscores on a later system: outlines", "underscores", upright, {u"A"}, 0, 10,
       {"80", "81+path"}},
      {"a family with three underscores on an earlier system: named", "underscores", upright, {u"A"}, 0, 5,
       {"80", "82"}},
      {"the external-character word with end-user characters: outlines", "gaiji", upright, {u"A"}, 1, 10,
       {"80", "81+path"}},
      {"the external-character word without them: named", "gaiji", upright, {u"A"}, 0, 10, {"80", "82"}},
      {"glyph indices: outlines", "plain", upright, {u"\x24\x25", {100, 200}, 0, SO_GLYPHINDEX_TEXTOUT}, 0, 10,
       {"80", "81+path", "81+path"}},
      {"EUDC without end-user characters: named", "eudc", upright, {u"A"}, 0, 10, {"80", "82"}},
      {"EUDC with end-user characters: outlines", "eudc", upright, {u"A"}, 1, 10, {"80", "81+path"}},
      {"an end-user character in any font: outlines", "plain", upright, {u"A\uE001"}, 1, 10,
       {"80", "81+path", "81+path"}},
      {"a space has no outline: nothing for it", "temporary", upright, {u"A B"}, 0, 10, {"80", "81+path", "81+path"}},
  };
  // A fresh device per case keeps a font record cached by one case from hiding the next case's 80.
  for (const RouteCase &c : cases) {
    SCOPED_TRACE(c.name);
    VectorDevice device;
    device->altFontMode = c.endUser;
    device->osVersion.dwMajorVersion = c.osMajor;
    TestFont font(c.font, c.em);
    ASSERT_NE(font.get(), nullptr);
    TestString string(font, c.layout);
    ASSERT_NE(string.get(), nullptr);
    // device.page runs the drawing within one page and returns the records written on it.
    const auto records = device.page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
    EXPECT_EQ(TextRecords(device, records), c.records);
  }
}

// An empty subclass, so the test gets GrPrinterFixture's setup, including use_platform_ini.
class DoubleByteNames : public GrPrinterFixture {};

// Under the double-byte code page a family whose bytes begin with the
// full-width D, F and G goes as outlines; elsewhere its name converts to
// other bytes and it is named.
TEST_F(DoubleByteNames, AFamilyBeginningWithFullWidthDfgGoesAsOutlines) {
  for (const char *codePage : {"932", "1252"}) {
    SCOPED_TRACE(codePage);
    // The code page is written to the platform ini before the device is made, so it applies to
    // that device.
    use_platform_ini(std::string("[system]\nansi_code_page = ") + codePage + "\n");
    VectorDevice device;
    device->osVersion.dwMajorVersion = 10;
    TestFont font("dfg");
    TestString string(font, {u"A"});
    const auto records = device.page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
    EXPECT_EQ(TextRecords(device, records),
              std::string(codePage) == "932" ? (Names{"80", "81+path"}) : (Names{"80", "82"}));
  }
}

TEST(VectorText, GlyphRunsCarryTheAdvancesTheOriginAndTheCodes) {
  VectorDevice device;
  TestFont font("plain");
  // proportional gives explicit positions. fixed uses default placement with a 30-pixel pitch and
  // SO_REVERSED, so its single advance runs leftwards.
  TestString proportional(font, {u"Wo", {100, 200}});
  TestString fixed(font, {u"ab", {100, 300}, 0, SO_FLAG_DEFAULT_PLACEMENT | SO_REVERSED, 30});
  const auto records = device.page([&] {
    EXPECT_EQ(DrawText(device, proportional, font), TRUE);
    EXPECT_EQ(DrawText(device, fixed, font), TRUE);
  });
  const auto runs = RecordsOf(records, 82);
  ASSERT_EQ(runs.size(), 2u);
  const auto first = device.bytes(*runs[0]);
  // The glyph run layout read here is as follows. Byte 2 marks per-glyph advances (0x80) or one
  // shared advance (0). The x origin is at 24, y at 28, the glyph count at 32, advances start at
  // 36 and the codes follow them. So "Wo" has advances at 36 and 38 and codes at 40 and 42, while
  // "ab" has its one advance at 36 and codes from 38.
  EXPECT_EQ(first[2], 0x80) << "one advance per glyph";
  EXPECT_EQ(I32At(first, 24), 100);
  const IFIMETRICS *metrics = FONTOBJ_pifi(font.get());
  TextSizes sizes{};
  ASSERT_TRUE(GrTextSizes(font.get(), metrics, &sizes));
  // The y origin is the baseline, 200, minus the ascent that GrTextSizes reports.
  EXPECT_EQ(I32At(first, 28), 200 - static_cast<int32_t>(sizes.ascent)) << "the origin is the cell's top";
  EXPECT_EQ(U16At(first, 32), 2);
  // The first advance is the distance from the first glyph's x, 100, to the second glyph's x.
  EXPECT_EQ(static_cast<int16_t>(U16At(first, 36)), proportional.positions()[1].x - 100);
  EXPECT_EQ(U16At(first, 38), 0) << "the last advance";
  EXPECT_EQ(U16At(first, 40), u'W');
  EXPECT_EQ(U16At(first, 42), u'o');
  const auto second = device.bytes(*runs[1]);
  EXPECT_EQ(second[2], 0) << "one advance for all";
  EXPECT_EQ(static_cast<int16_t>(U16At(second, 36)), -30) << "reversed";
  EXPECT_EQ(U16At(second, 38), u'a');
}

TEST(VectorText, AFontIsDescribedOnceAPageAndAgainOnTheNext) {
  VectorDevice device;
  TestFont font("plain");
  TestFont other("plain", EmTransform(80));
  TestString one(font, {u"one"}), two(font, {u"two", {100, 300}}), three(other, {u"three", {100, 400}});
  TestString indexes(font, {u"\x24", {100, 500}, 0, SO_GLYPHINDEX_TEXTOUT});
  // The expected page-1 sequence works like this. "one" brings the font record and "two" reuses
  // it. "three" in other brings its own record, and its second drawing reuses that. The
  // glyph-index string in font, drawn as outlines, brings another 80.
  auto page1 = device.page([&] {
    DrawText(device, one, font);
    DrawText(device, two, font);
    DrawText(device, three, other);
    DrawText(device, three, other);
    DrawText(device, indexes, font);
  });
  EXPECT_EQ(TextRecords(device, page1), (Names{"80", "82", "82", "80", "82", "82", "80", "81+path"}));
  // On a new page the same string brings an 80 again before its run.
  auto page2 = device.page([&] { DrawText(device, two, font); });
  EXPECT_EQ(TextRecords(device, page2), (Names{"80", "82"}));
}

TEST(VectorText, TheFontRecordCarriesItsSizesAndName) {
  VectorDevice device;
  // An em of 40 with a 1.5 width scale gives a width of 60. Bold and italic are simulated through
  // the font flags.
  TestFont font("plain", EmTransform(40, 0, false, 1.5), FO_SIM_BOLD | FO_SIM_ITALIC);
  TestString string(font, {u"A"});
  const auto records = device.page([&] { DrawText(device, string, font); });
  const auto fonts = RecordsOf(records, 80);
  ASSERT_EQ(fonts.size(), 1u);
  const auto bytes = device.bytes(*fonts[0]);
  EXPECT_EQ(U16At(bytes, 10), 60) << "em width";
  EXPECT_EQ(U16At(bytes, 12), 40) << "em height";
  EXPECT_EQ(U16At(bytes, 4) & 0x23, 0x23) << "italic, bold and its copy";
  // The simulated bold does not raise the weight above 400.
  EXPECT_EQ(U16At(bytes, 6), 400) << "weight";
  EXPECT_EQ(FontRecordName(bytes), u"Kestro Test Sans");
}

TEST(VectorText, EndUserTextNamesItsFontAfterTheFontObjectAndIsDescribedEachTime) {
  VectorDevice device;
  device->altFontMode = 1;
  TestFont font("eudc");
  TestString string(font, {u"\uE001"});
  const auto records = device.page([&] {
    DrawText(device, string, font);
    DrawText(device, string, font);
  });
  const auto fonts = RecordsOf(records, 80);
  ASSERT_EQ(fonts.size(), 2u) << "a temporary description leaves the cache empty";
  // The expected name is "EUDC" followed by "_" and iUniq in lower-case hex, widened character by
  // character. For example, iUniq 0x2a gives u"EUDC_2a".
  const std::string hex = [&] {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "_%x", font.get()->iUniq);
    return std::string(buffer);
  }();
  std::u16string expected = u"EUDC";
  for (char ch : hex) expected += static_cast<char16_t>(ch);
  EXPECT_EQ(FontRecordName(device.bytes(*fonts[0])), expected);
  EXPECT_EQ(U16At(device.bytes(*fonts[0]), 4) & 0x200, 0x200) << "outlines";
}

TEST(VectorText, OpaqueAndExtraRectanglesFrameTheText) {
  VectorDevice device;
  TestFont font("plain");
  TestString string(font, {u"Hi"});
  RECTL opaque{90, 150, 300, 220};
  // The all-zero rectangle ends the list of extra rectangles.
  RECTL extra[] = {{100, 205, 160, 208}, {100, 180, 160, 183}, {0, 0, 0, 0}};
  BRUSHOBJ white{0xFFFFFF, nullptr, 0};
  const auto records = device.page([&] { EXPECT_EQ(DrawText(device, string, font, extra, &opaque, &white), TRUE); });
  std::vector<int> order;
  // Only rectangle (16), font (80) and glyph run (82) records are kept, in order. The opaque
  // rectangle must come before the text, and both extra rectangles after it.
  for (const dump::Record &r : records)
    if (r.opcode == 16 || r.opcode == 80 || r.opcode == 82) order.push_back(r.opcode);
  EXPECT_EQ(order, (std::vector<int>{16, 80, 82, 16, 16}));
  const auto first = device.bytes(*RecordsOf(records, 16)[0]);
  // Offsets 8 and 20 of the first 16 record hold the opaque rectangle's left edge, 90, and bottom
  // edge, 220.
  EXPECT_EQ(I32At(first, 8), 90);
  EXPECT_EQ(I32At(first, 20), 220);
}

TEST(VectorText, TheEntryRefusesWhatItCannotDraw) {
  VectorDevice device;
  TestFont font("plain");
  TestString string(font, {u"A"});
  BRUSHOBJ black{0, nullptr, 0};
  device.page([&] {
    // The last error is cleared before each call, so the error checked afterwards comes from that
    // call.
    SetLastError(0);
    EXPECT_EQ(DrvTextOut(device.surface(), nullptr, font.get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                         0x0D0D),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(DrvTextOut(device.surface(), string.get(), nullptr, nullptr, nullptr, nullptr, &black, nullptr,
                         nullptr, 0x0D0D),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A missing foreground brush is refused as well; its last error is not checked.
    EXPECT_EQ(DrvTextOut(device.surface(), string.get(), font.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0x0D0D),
              FALSE)
        << "no foreground brush";
    // With skipDrawing set, the call answers TRUE without drawing anything.
    device->skipDrawing = 1;
    EXPECT_EQ(DrawText(device, string, font), TRUE) << "drawing switched off";
    device->skipDrawing = 0;
  });
  // A device surface the driver never made must be refused with ERROR_INVALID_PARAMETER.
  SURFOBJ stranger{};
  stranger.iType = STYPE_DEVICE;
  SetLastError(0);
  EXPECT_EQ(DrvTextOut(&stranger, string.get(), font.get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                       0x0D0D),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // For this font the driver asks the engine for glyph bitmaps.
  EXPECT_EQ(DrvGetGlyphMode(reinterpret_cast<DHPDEV>(device.get()), font.get()), ULONG{FO_GLYPHBITS});
}

// Every record of a string is checked: a call that answers TRUE wrote its
// whole string, whichever allocation failed.
TEST(VectorText, AStringThePrinterDidNotReceiveFailsTheCall) {
  // count is the number of records of that kind that a complete string must produce.
  struct Form {
    const char *name;
    const char *font;
    double degrees;
    int repeats;  // enough records to need more buffer
    const char *record;
    size_t count;
  };
  const std::u16string line = u"Kestro prints every glyph of a long string, or says it did not";
  // The line is 62 characters long and contains 12 spaces. Six copies at 90 degrees give 372 text
  // runs, one per character. One copy as outlines gives 50, because spaces have no outline. Fifty
  // copies still make a single glyph run.
  for (const Form &form : {Form{"a glyph run", "plain", 0, 50, "82", 1}, Form{"text runs", "plain", 90, 6, "81", 372},
                           Form{"outlines", "temporary", 0, 1, "81+path", 50}}) {
    std::u16string text;
    for (int k = 0; k < form.repeats; ++k) text += line;
    TestFont font(form.font, EmTransform(300, form.degrees));
    TestString string(font, {text, {100, 5000}, form.degrees});
    int failures = 0;
    // Each pass fails every allocation from the n-th onward. A TRUE answer must come with all the
    // records; a FALSE answer counts as a failure.
    for (LONG n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::string(form.name) + ", every allocation from " + std::to_string(n));
      VectorDevice device;
      BOOL answer = FALSE;
      LONG made = 0;
      const auto records = device.page([&] {
        // Counting and failing are switched on only around DrawText and reset before the page
        // ends, so only the call's own allocations are measured or failed.
        const LONG before = PlatTestAllocationCount();
        PlatTestFailAllocation(n, TRUE);
        answer = DrawText(device, string, font);
        PlatTestFailAllocation(0, FALSE);
        made = PlatTestAllocationCount() - before;
      });
      const Names names = TextRecords(device, records);
      if (answer == TRUE) {
        EXPECT_EQ(size_t(std::count(names.begin(), names.end(), form.record)), form.count);
      } else {
        ++failures;
      }
      // Once the call makes fewer than n allocations, the n-th allocation is never reached and any
      // higher n would repeat the same run, so the loop stops.
      if (made < n) break;
    }
    EXPECT_GT(failures, 0);
  }
}

TEST(VectorText, VectorMagnitudeRoundsUp) {
  struct Case {
    int32_t a, b;
    uint32_t m;
  };
  // The magnitude is sqrt(a² + b²) rounded up: (1, 1) gives 1.414, so 2, and (10, 1) gives 10.05,
  // so 11. With both values at INT32_MAX the true value is 3037000498.56, giving 3037000499. With
  // both at INT32_MIN it is 3037000499.97, giving 3037000500.
  for (const Case &c : {Case{0, -7, 7}, Case{-9, 0, 9}, Case{3, 4, 5}, Case{1, 1, 2}, Case{-5, 12, 13},
                        Case{10, 1, 11}, Case{2147483647, 2147483647, 3037000499u}, Case{INT32_MIN, INT32_MIN, 3037000500u}}) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    EXPECT_EQ(GrVectorMagnitude(c.a, c.b), c.m);
  }
}

}  // namespace
}  // namespace melv::test
