// Clip-span records (19) from engine clips, read back with melvdump's
// library: one span per row, sets of 2000, and the span width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gr64/writer/clip_spans.hpp"
#include "plat/engine/clip.h"
#include "plat/testing.h"
#include "image_test_support.hpp"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

struct EngineClip {
  // The clip is made by the member initializer before the constructor body fills in its
  // rectangles, and copying is deleted so EngDeleteClip runs once per clip.
  CLIPOBJ *clip = EngCreateClip();
  explicit EngineClip(const std::vector<RECTL> &rects) {
    PlatEngSetClipRects(clip, static_cast<ULONG>(rects.size()), rects.data());
  }
  ~EngineClip() { EngDeleteClip(clip); }
  EngineClip(const EngineClip &) = delete;
  EngineClip &operator=(const EngineClip &) = delete;
};

// at() throws on a missing field, so an item with too few fields fails the test instead of reading
// past its end.
std::int64_t ItemField(const dump::Item &item, std::size_t i) { return item.fields.at(i).value; }

TEST(ClipSpans, OneSpanPerRowOfEachRectangle) {
  WriterHarness h;
  EngineClip clip({{100, 5, 200, 15}});
  const RECTL bounds{0, 0, 300, 300};
  const auto records = PageRecords(h, [&] { ASSERT_NE(OutClipToRecords(h.writer(), clip.clip, bounds), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  const dump::Record &r = records[0];
  // Rows 5 to 14 give 10 spans of 6 bytes (row, left, right) after a 24-byte header: 24 + 60.
  EXPECT_EQ(r.length, 24u + 60u);
  EXPECT_EQ(FieldOf(r, "flags"), 0x0A);
  EXPECT_EQ(FieldOf(r, "spans"), 10);
  ASSERT_EQ(r.items.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ItemField(r.items[i], 0), static_cast<std::int64_t>(5 + i));
    EXPECT_EQ(ItemField(r.items[i], 1), 100);
    // The right end is stored inclusive: the rectangle's right of 200 becomes 199.
    EXPECT_EQ(ItemField(r.items[i], 2), 199);
  }
}

TEST(ClipSpans, SetsOfTwoThousandAndTheSpanWidth) {
  struct Case {
    const char *name;
    std::vector<RECTL> rects;
    RECTL bounds;
    std::vector<std::pair<std::int64_t, std::int64_t>> flagsAndSpans;
    std::vector<std::uint32_t> lengths;
  };
  // Lengths work out as 24 plus 6 bytes per span rounded up to 4, or 12 bytes per span when spans
  // are wide: 5 spans take 30 bytes padded to 32 and 1 span takes 8, while a bound of 32768 or
  // 40000 exceeds 32767 and switches to 12-byte spans; 2001 and 4001 rows split into sets of 2000
  // plus a set of 1.
  const Case cases[] = {
      {"2001 rows", {{0, 0, 10, 2001}}, {0, 0, 10, 2001}, {{0x02, 2000}, {0x0C, 1}}, {24 + 12000, 24 + 8}},
      {"two rectangles in one set", {{0, 0, 10, 3}, {20, 10, 30, 12}}, {0, 0, 30, 12}, {{0x0A, 5}}, {24 + 32}},
      {"a bound of 32768 widens every span", {{0, 0, 10, 2}}, {0, 0, 32768, 10}, {{0x1A, 2}}, {24 + 24}},
      {"4001 wide rows", {{0, 0, 10, 4001}}, {0, 0, 40000, 4001},
       {{0x12, 2000}, {0x14, 2000}, {0x1C, 1}}, {24 + 24000, 24 + 24000, 24 + 12}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    EngineClip clip(c.rects);
    const auto records = PageRecords(h, [&] { ASSERT_NE(OutClipToRecords(h.writer(), clip.clip, c.bounds), nullptr); });
    ASSERT_EQ(records.size(), c.flagsAndSpans.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(FieldOf(records[i], "flags"), c.flagsAndSpans[i].first);
      EXPECT_EQ(FieldOf(records[i], "spans"), c.flagsAndSpans[i].second);
      EXPECT_EQ(records[i].length, c.lengths[i]);
    }
  }
}

TEST(ClipSpans, SixteenBitSpansHoldTheDrawingsPixelsOfAFarClip) {
  // The drawing lies within 16 bits; the clip reaches beyond them. Rows past
  // 32767 are outside the drawing and left out; the right end is held at
  // 32767 instead of wrapping to a negative pixel.
  WriterHarness h;
  // Rows 32766 to 32769 and right end 39999: only rows 32766 and 32767 fall within the bound, and
  // the right end is clamped to 32767.
  EngineClip clip({{10, 32766, 40000, 32770}});
  const RECTL bounds{0, 0, 32767, 32767};
  const auto records = PageRecords(h, [&] { ASSERT_NE(OutClipToRecords(h.writer(), clip.clip, bounds), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  const dump::Record &r = records[0];
  EXPECT_EQ(FieldOf(r, "flags"), 0x0A);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(ItemField(r.items[0], 0), 32766);
  EXPECT_EQ(ItemField(r.items[1], 0), 32767);
  EXPECT_EQ(ItemField(r.items[1], 1), 10);
  EXPECT_EQ(ItemField(r.items[1], 2), 32767);
}

TEST(ClipSpans, NoSpansNoRecord) {
  WriterHarness h;
  EngineClip empty({});
  const RECTL bounds{0, 0, 100, 100};
  const auto records = PageRecords(h, [&] {
    // An empty clip, a null clip and a write of zero spans each return null and emit no record.
    EXPECT_EQ(OutClipToRecords(h.writer(), empty.clip, bounds), nullptr);
    EXPECT_EQ(OutClipToRecords(h.writer(), nullptr, bounds), nullptr);
    EXPECT_EQ(OutWriteClipRects(h.writer(), 0, kSpansFirst | kSpansLast, bounds, nullptr), nullptr);
  });
  EXPECT_TRUE(records.empty());
}

TEST(ClipSpans, NoSpanBufferNoRecordAndNothingKept) {
  WriterHarness h;
  EngineClip clip({{0, 0, 10, 10}});
  const RECTL bounds{0, 0, 10, 10};
  const auto records = PageRecords(h, [&] {
    const LONG live = PlatTestLiveBlocks();
    // The first allocation fails, so no span buffer is obtained, null is returned and the count of
    // live blocks is unchanged.
    PlatTestFailAllocation(1, FALSE);
    EXPECT_EQ(OutClipToRecords(h.writer(), clip.clip, bounds), nullptr);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(PlatTestLiveBlocks(), live);
    // A successful call leaves its span buffer in the pool; kept counts it.
    ASSERT_NE(OutClipToRecords(h.writer(), clip.clip, bounds), nullptr);
    // The span buffer went back to the pool, which hands it to the next clip.
    const LONG kept = PlatTestLiveBlocks();
    PlatTestFailAllocation(1, TRUE);
    EXPECT_NE(OutClipToRecords(h.writer(), clip.clip, bounds), nullptr);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(PlatTestLiveBlocks(), kept);
  });
  // Only the two successful calls wrote records.
  EXPECT_EQ(records.size(), 2u);
}

}  // namespace
}  // namespace melv::test
