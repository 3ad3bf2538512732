// Clip objects: rectangles merged into bands, and their enumeration.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"

namespace {

using melv::test::Clip;

// Starts a full rectangle enumeration, then reads batches into a buffer sized for the ENUMRECTS
// count plus batch_size rectangles. CLIPOBJ_bEnum returns whether more remain, and the batch that
// returns FALSE can still hold rectangles, so each batch is appended before the loop test.
std::vector<RECTL> all_rects(CLIPOBJ *clip, ULONG direction, ULONG batch_size = 3) {
  std::vector<RECTL> rects;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, direction, 0);
  std::vector<BYTE> buffer(sizeof(ULONG) + batch_size * sizeof(RECTL));
  bool more;
  do {
    more = CLIPOBJ_bEnum(clip, static_cast<ULONG>(buffer.size()), reinterpret_cast<ULONG *>(buffer.data())) != FALSE;
    const auto *batch = reinterpret_cast<const ENUMRECTS *>(buffer.data());
    const auto *first = reinterpret_cast<const RECTL *>(buffer.data() + sizeof(ULONG));
    EXPECT_LE(batch->c, batch_size);
    rects.insert(rects.end(), first, first + batch->c);
  } while (more);
  return rects;
}

bool same(const RECTL &a, const RECTL &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Clips, OverlappingRectanglesBecomeDisjointBands) {
  // Two overlapping squares: a band above, the shared band, a band below.
  Clip clip({RECTL{0, 0, 4, 4}, RECTL{2, 2, 6, 6}});
  CLIPOBJ *pco = clip.get();
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(pco->iFComplexity, FC_RECT4);
  EXPECT_TRUE(same(pco->rclBounds, RECTL{0, 0, 6, 6}));
  const std::vector<RECTL> expected = {RECTL{0, 0, 4, 2}, RECTL{0, 2, 6, 4}, RECTL{2, 4, 6, 6}};
  const std::vector<RECTL> got = all_rects(pco, CD_RIGHTDOWN);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], expected[i])) << i;

  // Side by side and touching: one rectangle; equal bands stacked: one.
  Clip touching({RECTL{0, 0, 2, 2}, RECTL{2, 0, 4, 2}, RECTL{0, 2, 4, 5}});
  EXPECT_EQ(touching.get()->iDComplexity, DC_RECT);
  EXPECT_TRUE(same(touching.get()->rclBounds, RECTL{0, 0, 4, 5}));
}

TEST(Clips, EnumerationFollowsTheDirection) {
  // Four 1 x 1 corners. The direction decides which corner comes first, for example top right
  // first for CD_LEFTDOWN.
  Clip clip({RECTL{0, 0, 1, 1}, RECTL{5, 0, 6, 1}, RECTL{0, 5, 1, 6}, RECTL{5, 5, 6, 6}});
  const struct {
    ULONG direction;
    LONG first_left, first_top, last_left, last_top;
  } cases[] = {
      {CD_RIGHTDOWN, 0, 0, 5, 5},
      {CD_LEFTDOWN, 5, 0, 0, 5},
      {CD_RIGHTUP, 0, 5, 5, 0},
      {CD_LEFTUP, 5, 5, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.direction);
    // A batch size of 1 makes every CLIPOBJ_bEnum call return a single rectangle.
    const std::vector<RECTL> rects = all_rects(clip.get(), c.direction, 1);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects.front().left, c.first_left);
    EXPECT_EQ(rects.front().top, c.first_top);
    EXPECT_EQ(rects.back().left, c.last_left);
    EXPECT_EQ(rects.back().top, c.last_top);
  }
  // With CD_ANY, CLIPOBJ_cEnumStart returns the rectangle count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 4u);
}

TEST(Clips, SimpleClipsAndIds) {
  CLIPOBJ *pco = EngCreateClip();
  ASSERT_NE(pco, nullptr);
  EXPECT_EQ(pco->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(all_rects(pco, CD_ANY).size(), 0u) << "a trivial clip has nothing to enumerate";
  // Left is greater than right and top greater than bottom; the clip stores the rectangle
  // reordered.
  const RECTL one{7, 8, 3, 4};
  ASSERT_TRUE(PlatEngSetClipRects(pco, 1, &one));
  EXPECT_EQ(pco->iDComplexity, DC_RECT);
  EXPECT_TRUE(same(pco->rclBounds, RECTL{3, 4, 7, 8}));
  const std::vector<RECTL> rects = all_rects(pco, CD_ANY);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(same(rects[0], pco->rclBounds));
  const ULONG first_id = pco->iUniq;
  EXPECT_NE(first_id, 0u);
  // Setting identical rectangles again still gives a new iUniq.
  ASSERT_TRUE(PlatEngSetClipRects(pco, 1, &one));
  EXPECT_NE(pco->iUniq, first_id) << "each set of rectangles has its own id";

  // Nothing left: a rectangle clip that lets nothing through.
  const RECTL empty{5, 5, 5, 9};
  // A zero-width rectangle leaves the clip DC_RECT, but with empty bounds and nothing to
  // enumerate.
  ASSERT_TRUE(PlatEngSetClipRects(pco, 1, &empty));
  EXPECT_EQ(pco->iDComplexity, DC_RECT);
  EXPECT_TRUE(same(pco->rclBounds, RECTL{0, 0, 0, 0}));
  EXPECT_EQ(all_rects(pco, CD_ANY).size(), 0u);

  // A rectangle clip whose public fields a caller sets itself.
  pco->iDComplexity = DC_RECT;
  pco->rclBounds = RECTL{1, 2, 3, 4};
  const std::vector<RECTL> set_by_hand = all_rects(pco, CD_ANY);
  ASSERT_EQ(set_by_hand.size(), 1u);
  EXPECT_TRUE(same(set_by_hand[0], RECTL{1, 2, 3, 4}));

  ENUMRECTS tiny;
  SetLastError(0);
  // A buffer holding only the count has no room for even one rectangle, so the call is refused.
  EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof(ULONG), reinterpret_cast<ULONG *>(&tiny)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A non-zero count with a null array is refused.
  EXPECT_FALSE(PlatEngSetClipRects(pco, 2, nullptr));
  EngDeleteClip(pco);
}

}  // namespace
