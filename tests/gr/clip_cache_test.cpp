// The clip cache of a physical device: what matches the clip in force.
#include <gtest/gtest.h>

#include "gr64/clip_cache.hpp"
#include "gr64/writer/record_writer.hpp"
#include "plat/errors.h"
#include "gr_fixture.hpp"

namespace melv::test {
namespace {

TEST(ClipCache, MatchesTheClipInForceOnly) {
  LocalPdev device;
  ClipCache *cache = GrCreateClipCache(device.get());
  ASSERT_NE(cache, nullptr);
  const int32_t box[4] = {10, 20, 300, 400};
  const int32_t other[4] = {10, 20, 300, 401};
  EXPECT_EQ(GrClipCacheMatch(cache, 5, kClipRect, box), 0u) << "a new cache holds nothing";
  GrClipCacheStore(cache, 5, 0x1234, kClipRect, box);
  struct Case {
    const char *name;
    uint32_t id;
    uint32_t kind;
    const int32_t *bounds;
    uint64_t token;
  };
  const Case rectangles[] = {
      {"the same rectangle", 5, kClipRect, box, 0x1234},
      {"the same rectangle of another clip object", 9, kClipRect, box, 0x1234},
      {"another rectangle", 5, kClipRect, other, 0},
      {"the rectangle's id as a complex clip", 5, kClipComplex, box, 0},
  };
  for (const Case &c : rectangles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GrClipCacheMatch(cache, c.id, c.kind, c.bounds), c.token);
  }
  GrClipCacheStore(cache, 77, 0x5678, kClipComplex, other);
  EXPECT_EQ(cache->bounds[3], 400) << "a complex clip leaves the bounds";
  const Case complex[] = {
      {"the same complex clip", 77, kClipComplex, nullptr, 0x5678},
      {"another complex clip", 78, kClipComplex, nullptr, 0},
      {"the old rectangle", 5, kClipRect, box, 0},
  };
  for (const Case &c : complex) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GrClipCacheMatch(cache, c.id, c.kind, c.bounds), c.token);
  }
  // A complex clip without an id is never cached.
  GrClipCacheStore(cache, 0, 0x9, kClipComplex, nullptr);
  EXPECT_EQ(GrClipCacheMatch(cache, 0, kClipComplex, nullptr), 0u);
  // The page start forgets the clip but keeps its kind.
  GrClipCacheStore(cache, 77, 0x5678, kClipComplex, nullptr);
  GrResetClipCache(cache);
  EXPECT_EQ(GrClipCacheMatch(cache, 77, kClipComplex, nullptr), 0u);
  EXPECT_EQ(cache->kind, kClipComplex);
  GrResetClipCache(nullptr);
  GrClipCacheStore(nullptr, 1, 1, kClipRect, box);
  EXPECT_EQ(GrClipCacheMatch(nullptr, 1, kClipRect, box), 0u);
  GrFreeClipCache(device.get(), cache);
  GrFreeClipCache(device.get(), nullptr);
}


// No clip or a trivial one: the printer's clip is reset only while one is
// in force; a complexity the engine does not name always resets it.
TEST(SetClip, NothingClippedResetsThePrintersClipOnce) {
  LocalPdev device;
  device->clipCache = GrCreateClipCache(device.get());
  ASSERT_NE(device->clipCache, nullptr);
  RecordWriter *writer = &device->state.writer;
  OutResetWriter(writer);
  CLIPOBJ trivial{};
  trivial.iDComplexity = DC_TRIVIAL;
  CLIPOBJ strange{};
  strange.iDComplexity = 7;
  struct Step {
    const char *name;
    uint32_t kindBefore;
    CLIPOBJ *clip;
    uint32_t recordBytes;  // what the call buffered
  };
  const Step steps[] = {
      {"no clip while none is in force", kClipNone, nullptr, 0},
      {"no clip while a rectangle is", kClipRect, nullptr, 4},
      {"a trivial clip while a path is", kClipComplex, &trivial, 4},
      {"a trivial clip while none is", kClipNone, &trivial, 0},
      {"an unknown complexity", kClipNone, &strange, 4},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    device->clipCache->kind = s.kindBefore;
    const uint32_t before = writer->bytesBuffered;
    EXPECT_EQ(GrSetClip(device.get(), s.clip), 0);
    EXPECT_EQ(writer->bytesBuffered - before, s.recordBytes);
    EXPECT_EQ(device->clipCache->kind, kClipNone);
  }
}

}  // namespace
}  // namespace melv::test
