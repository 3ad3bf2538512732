// The glyph cache of a physical device.
#include "gr64/text/glyph_cache.hpp"

#include "gr64/allocation_pool.hpp"
#include "gr64/driver_pdev.hpp"

namespace {

// kBucketMask is kGlyphBuckets - 1, so masking keeps a hash inside the bucket array only when
// kGlyphBuckets is a power of two.
constexpr uint32_t kBucketMask = kGlyphBuckets - 1;

// Returns the bucket slot by reference as its chain's head pointer, so assigning through Head
// relinks or empties the bucket in place.
GlyphCacheEntry *&Head(DriverPdev *device, uint32_t bucket) {
  return reinterpret_cast<GlyphCacheEntry *&>(device->glyphBuckets[bucket]);
}

}  // namespace

uint32_t GrGlyphHash(const DriverPdev *, uint32_t fontId, uint16_t pageSerial, uint16_t character) {
  // The device is not used. The sum wraps in 32 bits before the mask: font 5, serial 2 and
  // character 65 sum to 72, which is the bucket whenever kGlyphBuckets exceeds 72.
  return (fontId + pageSerial + character) & kBucketMask;
}

int GrGlyphCacheFind(const DriverPdev *device, uint32_t bucket, uint32_t fontId, uint16_t pageSerial,
                     uint16_t character, uint8_t indexFlag) {
  if (bucket >= kGlyphBuckets) return 0;
  for (auto *entry = static_cast<const GlyphCacheEntry *>(device->glyphBuckets[bucket]); entry != nullptr;
       entry = entry->next) {
    if (entry->fontId == fontId && entry->pageSerial == pageSerial && entry->character == character &&
        entry->indexFlag == indexFlag)
      return 1;
  }
  return 0;
}

GlyphCacheEntry *GrGlyphCacheInsert(DriverPdev *device, uint32_t bucket, uint32_t fontId, uint16_t pageSerial,
                                    uint16_t character, uint8_t indexFlag) {
  if (bucket >= kGlyphBuckets) return nullptr;
  auto *entry = static_cast<GlyphCacheEntry *>(GrPoolAlloc(device->state.pool, sizeof(GlyphCacheEntry)));
  if (entry == nullptr) return nullptr;
  *entry = GlyphCacheEntry{fontId, pageSerial, character, nullptr, indexFlag};
  // Walks to the last link and appends there, so a chain keeps insertion order. No equal entry is
  // looked for, so callers here run the find first.
  GlyphCacheEntry **link = &Head(device, bucket);
  while (*link != nullptr) link = &(*link)->next;
  *link = entry;
  return entry;
}

int GrResetGlyphCache(DriverPdev *device) {
  for (uint32_t bucket = 0; bucket < kGlyphBuckets; ++bucket) {
    GlyphCacheEntry *entry = Head(device, bucket);
    while (entry != nullptr) {
      GlyphCacheEntry *next = entry->next;
      GrPoolFree(device->state.pool, entry);
      entry = next;
    }
    Head(device, bucket) = nullptr;
  }
  // The signed serial is stepped as unsigned, so -1 (65535) moves to 0. Later lookups use the new
  // serial and never match entries keyed by the old one.
  device->glyphPageSerial = static_cast<int16_t>(static_cast<uint16_t>(device->glyphPageSerial) + 1);
  return 1;
}
