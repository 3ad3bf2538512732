// The per-page glyph cache: found only on the page its glyph was sent on,
// emptied and moved to the next page when a page is sent.
#include <gtest/gtest.h>

#include "gr64/text/glyph_cache.hpp"
#include "gr_fixture.hpp"

namespace melv::test {
namespace {

TEST(GlyphCache, APageEndEmptiesEveryBucketAndMovesToTheNextSerial) {
  LocalPdev device;
  DriverPdev *d = device.get();
  const uint32_t bucket = GrGlyphHash(d, 7, 0, u'A');
  EXPECT_EQ(bucket, (7u + 0u + u'A') & 0x3FF);
  ASSERT_NE(GrGlyphCacheInsert(d, bucket, 7, 0, u'A', 2), nullptr);
  // Another glyph in the same bucket is chained after it.
  ASSERT_NE(GrGlyphCacheInsert(d, bucket, 7 + 0x400, 0, u'A', 2), nullptr);
  EXPECT_EQ(GrGlyphCacheFind(d, bucket, 7, 0, u'A', 2), 1);
  EXPECT_EQ(GrGlyphCacheFind(d, bucket, 7 + 0x400, 0, u'A', 2), 1);
  EXPECT_EQ(GrGlyphCacheFind(d, bucket, 7, 0, u'A', 3), 0) << "glyph-index text is another glyph";
  EXPECT_EQ(GrGlyphCacheFind(d, kGlyphBuckets, 7, 0, u'A', 2), 0);
  EXPECT_EQ(GrGlyphCacheInsert(d, kGlyphBuckets, 7, 0, u'A', 2), nullptr);

  EXPECT_EQ(GrResetGlyphCache(d), 1);
  EXPECT_EQ(d->glyphPageSerial, 1);
  EXPECT_EQ(GrGlyphCacheFind(d, bucket, 7, 0, u'A', 2), 0);
  for (void *head : d->glyphBuckets) EXPECT_EQ(head, nullptr);
  d->glyphPageSerial = static_cast<int16_t>(0xFFFF);
  GrResetGlyphCache(d);
  EXPECT_EQ(d->glyphPageSerial, 0) << "the serial wraps at 65536";
}

}  // namespace
}  // namespace melv::test
