// The kept glyph outlines: what is found is exactly what was kept for that
// font and glyph, also after the block filled and was emptied; a string's
// outlines are those a device meeting the glyphs for the first time writes.
#include <gtest/gtest.h>

#include <cstring>

#include "gr64/text/outline_cache.hpp"
#include "gr_fixture.hpp"
#include "text_records_fixture.hpp"

namespace melv::test {
namespace {

// Outline bytes that tell a kept outline from any other: its font, glyph
// and a running number.
std::vector<uint8_t> Pattern(ULONG font, HGLYPH glyph, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(font * 31 + glyph * 7 + i);
  return bytes;
}

bool Holds(DriverPdev *device, ULONG font, HGLYPH glyph, uint32_t length, const RECTFX &bounds) {
  PackedOutline found{};
  if (!GrFindOutline(device, font, glyph, &found)) return false;
  const std::vector<uint8_t> expected = Pattern(font, glyph, length);
  EXPECT_EQ(found.length, length);
  EXPECT_EQ(std::memcmp(&found.bounds, &bounds, sizeof bounds), 0);
  EXPECT_TRUE(length == 0 || std::memcmp(found.bytes, expected.data(), length) == 0);
  return true;
}

TEST(OutlineCache, FindsWhatWasKeptForThatFontAndGlyphOnly) {
  LocalPdev device;
  DriverPdev *d = device.get();
  struct Case {
    const char *name;
    ULONG font;
    HGLYPH glyph;
    uint32_t length;
    bool kept;
  };
  const Case cases[] = {
      {"an outline", 7, 36, 120, true},
      {"the same glyph of another font", 8, 36, 64, true},
      {"the same glyph of a font whose id shares the bucket", 7 + 4096, 36, 64, true},
      {"a glyph of the font that shares the bucket", 7, 36 + 4096, 16, true},
      {"another glyph of the font", 7, 37, 4, true},
      {"a glyph without figures", 7, 3, 0, true},
      {"a font the engine gave no id", 0, 36, 120, false},
      {"an outline of more than a quarter of the block", 9, 1, kOutlineCacheBytes / 4 + 4, false},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> bytes = Pattern(c.font, c.glyph, c.length);
    GrKeepOutline(d, c.font, c.glyph, PackedOutline{RECTFX{1, 2, 3, 4}, c.length, bytes.data()});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Holds(d, c.font, c.glyph, c.length, RECTFX{1, 2, 3, 4}), c.kept);
  }
  PackedOutline none{};
  EXPECT_FALSE(GrFindOutline(d, 7, 38, &none));
  EXPECT_FALSE(GrFindOutline(d, 9, 36, &none));
}

TEST(OutlineCache, AFullBlockIsEmptiedAndWhatIsFoundStaysExact) {
  LocalPdev device;
  DriverPdev *d = device.get();
  // Outlines of a fifth of the block: it fills after a few and is emptied.
  const uint32_t length = kOutlineCacheBytes / 5 / 4 * 4;
  for (HGLYPH glyph = 1; glyph <= 12; ++glyph) {
    const std::vector<uint8_t> bytes = Pattern(5, glyph, length);
    const RECTFX bounds{LONG(glyph), 0, LONG(glyph) + 16, 16};
    GrKeepOutline(d, 5, glyph, PackedOutline{bounds, length, bytes.data()});
    ASSERT_TRUE(Holds(d, 5, glyph, length, bounds)) << "the newest is always held, " << glyph;
    for (HGLYPH older = 1; older < glyph; ++older)
      Holds(d, 5, older, length, RECTFX{LONG(older), 0, LONG(older) + 16, 16});
  }
  PackedOutline first{};
  EXPECT_FALSE(GrFindOutline(d, 5, 1, &first)) << "emptied when full";
}

using Bytes = std::vector<std::vector<uint8_t>>;

// The records 81 with an outline that a string drawn on `device` writes.
Bytes OutlinesOf(VectorDevice &device, const std::vector<dump::Record> &records) {
  Bytes out;
  for (const dump::Record *r : RecordsOf(records, 81)) out.push_back(device.bytes(*r));
  return out;
}

// A glyph drawn again, on the page or a later one and at another place,
// carries what a device drawing it for the first time writes; the same
// glyphs of the face at another size or mirrored carry their own.
TEST(OutlineCache, AStringCarriesTheOutlinesOfItsOwnFontAtItsOwnPlaces) {
  TestFont font("temporary", EmTransform(300));
  TestFont larger("temporary", EmTransform(310));
  TestFont mirrored("temporary", EmTransform(300, 0, true));
  struct Draw {
    const TestFont *font;
    StringLayout layout;
  };
  const Draw draws[] = {
      {&font, {u"AB", {100, 400}}},   {&font, {u"BAA", {731, 1999}}}, {&larger, {u"AB", {100, 1000}}},
      {&mirrored, {u"BA", {900, 1600}}}, {&font, {u"AB", {3001, 400}}},
  };
  VectorDevice shared;
  for (int page = 0; page < 2; ++page) {
    for (const Draw &draw : draws) {
      SCOPED_TRACE(testing::Message() << "page " << page + 1 << ", at " << draw.layout.start.x);
      TestString string(*draw.font, draw.layout);
      VectorDevice fresh;
      const Bytes expected = OutlinesOf(fresh, fresh.page([&] { EXPECT_EQ(DrawText(fresh, string, *draw.font), TRUE); }));
      ASSERT_EQ(expected.size(), draw.layout.codes.size());
      const Bytes got = OutlinesOf(shared, shared.page([&] { EXPECT_EQ(DrawText(shared, string, *draw.font), TRUE); }));
      EXPECT_EQ(got, expected);
    }
  }
  // The fonts' outlines differ, so a kept outline of one font would show.
  TestString a(font, {u"A"}), b(larger, {u"A"});
  VectorDevice one, two;
  const Bytes ofFont = OutlinesOf(one, one.page([&] { DrawText(one, a, font); }));
  const Bytes ofLarger = OutlinesOf(two, two.page([&] { DrawText(two, b, larger); }));
  ASSERT_EQ(ofFont.size(), 1u);
  ASSERT_EQ(ofLarger.size(), 1u);
  EXPECT_NE(std::vector<uint8_t>(ofFont[0].begin() + 36, ofFont[0].end()),
            std::vector<uint8_t>(ofLarger[0].begin() + 36, ofLarger[0].end()));
}

}  // namespace
}  // namespace melv::test
