// Text as bitmaps: the downloaded font, the choice among kept bitmaps (83),
// bitmaps not kept (87) and glyph definitions with a glyph string (84,
// 85), the page's glyph cache, the printer's resident fonts, and what a
// failed record leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gr64/text/glyph_cache.hpp"
#include "gr64/writer/text_records.hpp"
#include "plat/errors.h"
#include "plat/testing.h"
#include "text_records_fixture.hpp"

namespace melv::test {
namespace {

using Names = std::vector<std::string>;

// A vector device with textAsBitmap set in its pdev. sent_page ends a page the way the driver
// does, by resetting the glyph cache, so a later page starts with empty buckets and the next
// serial.
class DownloadDevice : public VectorDevice {
 public:
  DownloadDevice() { get()->textAsBitmap = 1; }
  // A page as the driver sends it: the glyph cache emptied after it.
  template <typename Body>
  std::vector<dump::Record> sent_page(Body body) {
    // The reset comes after the body's records are collected, so code inside the body can still
    // find the glyphs it cached.
    auto records = page(body);
    GrResetGlyphCache(get());
    return records;
  }
};

// One table row: the font kind, its em transform, the string's layout, the print method, and the
// record names expected in order.
struct DownloadCase {
  const char *name;
  const char *font;
  XFORML em;
  StringLayout layout;
  uint32_t printMethod;
  Names records;
};

TEST(GlyphDownload, EachStringTakesTheFormItsFontAndPlacementAllow) {
  const XFORML upright = EmTransform(50);
  // In each case "86" comes first. A repeated glyph is defined once: "ABA" upright gives two 84s,
  // and ".." gives one. A step of 40000 is past the 16-bit range, while 32000 is within it.
  const DownloadCase cases[] = {
      {"a horizontal string: each glyph defined once, then one glyph string", "plain", upright, {u"ABA"}, 0,
       {"86", "84", "84", "85"}},
      {"the same character twice at 90 degrees: bits, then a reference", "plain", EmTransform(50, 90),
       {u"AA", {100, 900}, 90}, 0, {"86", "83", "83+ref"}},
      {"an EUDC font: bitmaps not kept", "eudc", upright, {u"AA"}, 0, {"86", "87", "87"}},
      {"a mirrored font: bitmaps not kept", "plain", EmTransform(50, 0, true), {u"AB"}, 0, {"86", "87", "87"}},
      {"steps past 16 bits: bitmaps not kept", "plain", upright, {u"AB", {100, 200}, 0, 0, 0, 40000}, 0,
       {"86", "87", "87"}},
      {"a step just within 16 bits: a glyph string", "plain", upright, {u"..", {100, 200}, 0, 0, 0, 32000}, 0,
       {"86", "84", "85"}},
      {"fixed pitch: a glyph string", "plain", upright, {u"ABC", {100, 200}, 0, SO_FLAG_DEFAULT_PLACEMENT, 30}, 0,
       {"86", "84", "84", "84", "85"}},
      {"a vertical string: kept bitmaps", "plain", upright, {u"ABA", {100, 200}, 0, SO_VERTICAL}, 0,
       {"86", "83", "83", "83+ref"}},
      {"images in one piece: the device-font route", "plain", upright, {u"AB"}, 5, {"80", "82"}},
  };
  for (const DownloadCase &c : cases) {
    SCOPED_TRACE(c.name);
    DownloadDevice device;
    // Print method 5 takes the device-font route, so that row expects 80 and 82 rather than
    // downloaded glyphs.
    device->state.printMethod = c.printMethod;
    TestFont font(c.font, c.em);
    TestString string(font, c.layout);
    ASSERT_NE(string.get(), nullptr);
    // Each case builds a fresh device, so its cache starts empty and one case's glyphs never count
    // as sent for another.
    const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
    EXPECT_EQ(TextRecords(device, records), c.records);
  }
}

TEST(GlyphDownload, GlyphsAreSentOnceAPageAndAgainOnTheNext) {
  DownloadDevice device;
  TestFont font("plain");
  // "cab" reuses the letters of "abc". On page 1 it adds only a second 85. Page 2 follows a cache
  // reset, so all three letters are defined again.
  TestString first(font, {u"abc"}), again(font, {u"cab", {100, 300}});
  const auto page1 = device.sent_page([&] {
    EXPECT_EQ(DrawText(device, first, font), TRUE);
    EXPECT_EQ(DrawText(device, again, font), TRUE);
  });
  EXPECT_EQ(TextRecords(device, page1), (Names{"86", "84", "84", "84", "85", "85"}));
  const auto page2 = device.sent_page([&] { EXPECT_EQ(DrawText(device, again, font), TRUE); });
  EXPECT_EQ(TextRecords(device, page2), (Names{"86", "84", "84", "84", "85"}));
}

TEST(GlyphDownload, GlyphsWhoseBucketsCoincideAreEachSentOnce) {
  DownloadDevice device;
  TestFont font("plain");
  // The codes are 36, 1060 and 2084, and each appears twice. The bucket is (id + serial + code) &
  // 0x3FF, so codes 1024 apart share a bucket and must be told apart down the chain.
  const std::u16string indexes = {36, 36 + 1024, 36 + 2048, 36, 36 + 2048, 36 + 1024};
  TestString string(font, {indexes, {100, 200}, 0, SO_GLYPHINDEX_TEXTOUT});
  const ULONG id = font.get()->iUniq;
  const auto serial = static_cast<uint16_t>(device->glyphPageSerial);
  ASSERT_EQ(GrGlyphHash(device.get(), id, serial, 36), GrGlyphHash(device.get(), id, serial, 36 + 2048));
  const auto records = device.sent_page([&] {
    EXPECT_EQ(DrawText(device, string, font), TRUE);
    // This check runs inside the body, before sent_page resets the cache. Each distinct code is
    // found once.
    for (uint16_t code : {36, 36 + 1024, 36 + 2048})
      EXPECT_EQ(GrGlyphCacheFind(device.get(), GrGlyphHash(device.get(), id, serial, code), id, serial, code,
                                 kTextGlyphIndexes),
                1);
  });
  EXPECT_EQ(TextRecords(device, records), (Names{"86", "84", "84", "84", "85"}));
  std::vector<uint16_t> codes;
  // Each 84 record flags glyph-index text at byte 2 and carries its code at offset 24. Codes are
  // sent in order of first appearance, one record per distinct code.
  for (const dump::Record *r : RecordsOf(records, 84)) {
    const auto bytes = device.bytes(*r);
    EXPECT_EQ(bytes[2], 0x04) << "glyph-index text";
    codes.push_back(U16At(bytes, 24));
  }
  EXPECT_EQ(codes, (std::vector<uint16_t>{36, 36 + 1024, 36 + 2048}));
}

// The engine's bits of a glyph, rows of whole bytes.
std::vector<uint8_t> EngineBits(const TestFont &font, WCHAR code, SIZEL *size, POINTL *origin) {
  // Gets the engine's glyph bits for one character and hands back their size and origin through
  // the pointers.
  HGLYPH glyph = PlatEngGlyphOfChar(font.get(), code);
  GLYPHDATA *data = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID *>(&data)), 1u);
  const GLYPHBITS *bits = data->gdf.pgb;
  *size = bits->sizlBitmap;
  *origin = bits->ptlOrigin;
  // Rows are padded to whole bytes. A width of 10 pixels gives 2 bytes a row, times cy rows.
  return {bits->aj, bits->aj + (bits->sizlBitmap.cx + 7) / 8 * bits->sizlBitmap.cy};
}

TEST(GlyphDownload, DefinitionsCarryTheEnginesBitsAndTheStringTheirPlaces) {
  DownloadDevice device;
  TestFont font("plain", EmTransform(120));
  TestString string(font, {u"Wa", {300, 400}});
  const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
  const auto definitions = RecordsOf(records, 84);
  ASSERT_EQ(definitions.size(), 2u);
  SIZEL size[2];
  POINTL origin[2];
  for (int k = 0; k < 2; ++k) {
    const WCHAR code = k == 0 ? u'W' : u'a';
    EXPECT_EQ(definitions[k]->bitmap, EngineBits(font, code, &size[k], &origin[k])) << char(code);
    EXPECT_EQ(definitions[k]->bitmap_width, static_cast<uint32_t>(size[k].cx));
  }
  const auto strings = RecordsOf(records, 85);
  ASSERT_EQ(strings.size(), 1u);
  const auto bytes = device.bytes(*strings[0]);
  const auto &at = string.positions();
  // The glyph string starts at the first glyph's position plus its bitmap origin.
  EXPECT_EQ(I32At(bytes, 24), at[0].x + origin[0].x);
  EXPECT_EQ(I32At(bytes, 28), at[0].y + origin[0].y);
  // Offsets 42 and 44 hold the step from the first glyph's placed origin to the second's, as
  // signed 16 bits. Offset 46 holds the second glyph's character.
  EXPECT_EQ(static_cast<int16_t>(U16At(bytes, 42)), (at[1].x + origin[1].x) - (at[0].x + origin[0].x));
  EXPECT_EQ(static_cast<int16_t>(U16At(bytes, 44)), (at[1].y + origin[1].y) - (at[0].y + origin[0].y));
  EXPECT_EQ(U16At(bytes, 46), u'a');
}

TEST(GlyphDownload, KeptBitmapsCarryTheEnginesBits) {
  DownloadDevice device;
  TestFont font("plain", EmTransform(90, 90));
  TestString string(font, {u"g", {300, 900}, 90});
  const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
  const auto kept = RecordsOf(records, 83);
  ASSERT_EQ(kept.size(), 1u);
  SIZEL size{};
  POINTL origin{};
  EXPECT_EQ(kept[0]->bitmap, EngineBits(font, u'g', &size, &origin));
  const auto bytes = device.bytes(*kept[0]);
  // A kept bitmap carries its own absolute placement at offsets 36 and 40: the position plus the
  // glyph origin.
  EXPECT_EQ(I32At(bytes, 36), string.positions()[0].x + origin.x);
  EXPECT_EQ(I32At(bytes, 40), string.positions()[0].y + origin.y);
}

// A failed record leaves its glyph out of the cache and fails the call:
// each allocation of the call fails in turn (alone, and with every later
// one), for glyph definitions and for kept bitmaps.
TEST(GlyphDownload, AGlyphEntersTheCacheOnlyOnceItsRecordWasWritten) {
  // At 0 degrees glyphs go as definitions (84) with a glyph string. At 90 degrees they go as kept
  // bitmaps (83). definition picks which records to read codes from.
  struct Form {
    const char *name;
    double degrees;
    int definition;  // the record that sends a glyph's bits
  };
  const std::u16string text = u"WMQ@&%WM";
  for (const Form &form : {Form{"definitions and a glyph string", 0, 84}, Form{"kept bitmaps", 90, 83}}) {
    TestFont font("plain", EmTransform(400, form.degrees));
    TestString string(font, {text, {100, 3000}, form.degrees});
    for (char16_t code : text) {  // the engine makes its glyphs before the faults
      HGLYPH glyph = PlatEngGlyphOfChar(font.get(), code);
      PVOID data = nullptr;
      FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &glyph, &data);
    }
    // TRUE fails allocation n and every later one. FALSE fails allocation n alone.
    for (BOOL allAfter : {TRUE, FALSE}) {
      int failures = 0;
      // The bound of 400 is only a cap. The loop ends once n passes the number of allocations the
      // call makes.
      for (LONG n = 1; n < 400; ++n) {
        SCOPED_TRACE(std::string(form.name) + (allAfter ? ", every allocation from " : ", allocation ") +
                     std::to_string(n));
        DownloadDevice device;
        BOOL answer = FALSE;
        LONG made = 0;
        std::set<uint16_t> cached;
        const ULONG id = font.get()->iUniq;
        const auto records = device.page([&] {
          // made counts the call's own allocations. Faults are switched off right after the call,
          // so the cache lookups below run without them.
          const LONG before = PlatTestAllocationCount();
          PlatTestFailAllocation(n, allAfter);
          answer = DrawText(device, string, font);
          PlatTestFailAllocation(0, FALSE);
          made = PlatTestAllocationCount() - before;
          // The serial is read on the same page the glyphs were drawn on, so the hash and the
          // lookup match what the call used.
          const auto serial = static_cast<uint16_t>(device->glyphPageSerial);
          for (char16_t code : text)
            if (GrGlyphCacheFind(device.get(), GrGlyphHash(device.get(), id, serial, code), id, serial, code,
                                 kTextCharacters) == 1)
              cached.insert(code);
        });
        std::set<uint16_t> defined;
        for (const dump::Record *r : RecordsOf(records, form.definition)) {
          const auto bytes = device.bytes(*r);
          // The character code sits at offset 24 in a definition and at offset 60 in a kept
          // bitmap.
          defined.insert(U16At(bytes, form.definition == 84 ? 24 : 60));
        }
        // std::includes needs sorted ranges, which std::set provides. Every cached glyph must
        // appear among the glyphs actually written.
        EXPECT_TRUE(std::includes(defined.begin(), defined.end(), cached.begin(), cached.end()))
            << "a glyph in the cache was never sent";
        // If the call made fewer than n allocations, the fault was never reached and the call must
        // succeed. Every larger n is the same, so the sweep stops here.
        if (made < n) {  // the fault fell after the call
          EXPECT_EQ(answer, TRUE);
          break;
        }
        if (answer == FALSE) ++failures;
      }
      // Only the run that fails every later allocation must see at least one failed call. Single
      // faults carry no count requirement.
      if (allAfter) {
        EXPECT_GT(failures, 0);
      }
    }
  }
}

TEST(GlyphDownload, AStringWithGlyphsWithoutInkStillPlacesTheOthers) {
  DownloadDevice device;
  TestFont font("plain");
  // Space, A and B are three distinct glyphs, so three definitions are sent. The second space is a
  // cache hit. One string places all four.
  TestString string(font, {u" A B", {100, 200}});
  const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
  EXPECT_EQ(TextRecords(device, records), (Names{"86", "84", "84", "84", "85"}));
}

class ResidentFonts : public GrPrinterFixture {};

TEST_F(ResidentFonts, TheMinchoAndGothicNamesAreNamedUnderTheirCodePage) {
  // Under code page 932 the mincho and gothic fonts go to the printer by name (80, 82) instead of
  // being downloaded.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  for (const char *name : {"mincho", "gothic"}) {
    SCOPED_TRACE(name);
    DownloadDevice device;
    TestFont font(name);
    TestString string(font, {u"AB"});
    const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
    EXPECT_EQ(TextRecords(device, records), (Names{"80", "82"}));
  }
  // The same mincho font under code page 1252 takes the download route.
  use_platform_ini("[system]\nansi_code_page = 1252\n");
  DownloadDevice device;
  TestFont font("mincho");
  TestString string(font, {u"AB"});
  const auto records = device.sent_page([&] { EXPECT_EQ(DrawText(device, string, font), TRUE); });
  EXPECT_EQ(TextRecords(device, records), (Names{"86", "84", "84", "85"})) << "other code pages: downloaded";
}

}  // namespace
}  // namespace melv::test
