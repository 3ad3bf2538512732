// The packed glyph outlines of a physical device (see outline_cache.hpp).
#include "gr64/text/outline_cache.hpp"

#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/driver_pdev.hpp"

constexpr uint32_t kOutlineBuckets = 4096;  // a power of two
constexpr uint32_t kNoEntry = 0;            // offset 0 is the header, never an entry

// The block: bucket heads, the fill mark, then the entries.
struct OutlineCache {
  uint32_t buckets[kOutlineBuckets];
  uint32_t used;  // offset of the first free byte
};

static_assert(sizeof(OutlineCache) < kOutlineCacheBytes / 4);

namespace {

// An entry, followed by its outline's bytes; `next` is the offset of the
// next entry of its bucket.
struct OutlineEntry {
  uint32_t next;
  ULONG fontId;
  HGLYPH glyph;
  uint32_t length;
  RECTFX bounds;
};

uint32_t OutlineBucket(ULONG fontId, HGLYPH glyph) {
  return ((fontId * 0x9E3779B1u) ^ glyph) & (kOutlineBuckets - 1);
}

uint8_t *OutlineBytes(OutlineCache *cache) { return reinterpret_cast<uint8_t *>(cache); }

void EmptyOutlines(OutlineCache *cache) {
  std::memset(cache->buckets, 0, sizeof cache->buckets);
  cache->used = sizeof(OutlineCache);
}

OutlineEntry *OutlineAt(OutlineCache *cache, uint32_t offset) {
  return reinterpret_cast<OutlineEntry *>(OutlineBytes(cache) + offset);
}

}  // namespace

bool GrFindOutline(DriverPdev *device, ULONG fontId, HGLYPH glyph, PackedOutline *out) {
  OutlineCache *cache = device->outlineCache;
  if (cache == nullptr || fontId == 0) return false;
  for (uint32_t at = cache->buckets[OutlineBucket(fontId, glyph)]; at != kNoEntry;) {
    const OutlineEntry *entry = OutlineAt(cache, at);
    if (entry->fontId == fontId && entry->glyph == glyph) {
      *out = PackedOutline{entry->bounds, entry->length, OutlineBytes(cache) + at + sizeof(OutlineEntry)};
      return true;
    }
    at = entry->next;
  }
  return false;
}

void GrKeepOutline(DriverPdev *device, ULONG fontId, HGLYPH glyph, const PackedOutline &outline) {
  if (fontId == 0 || outline.length > kOutlineCacheBytes / 4 || (outline.length > 0 && outline.bytes == nullptr))
    return;
  OutlineCache *cache = device->outlineCache;
  if (cache == nullptr) {
    cache = static_cast<OutlineCache *>(GrPoolAlloc(device->state.pool, kOutlineCacheBytes));
    if (cache == nullptr) return;
    EmptyOutlines(cache);
    device->outlineCache = cache;
  }
  // Entries stay 4-byte aligned, as their fields need.
  const uint32_t size = static_cast<uint32_t>(sizeof(OutlineEntry)) + ((outline.length + 3) & ~3u);
  if (size > kOutlineCacheBytes - cache->used) EmptyOutlines(cache);
  const uint32_t at = cache->used;
  OutlineEntry *entry = OutlineAt(cache, at);
  uint32_t &head = cache->buckets[OutlineBucket(fontId, glyph)];
  *entry = OutlineEntry{head, fontId, glyph, outline.length, outline.bounds};
  if (outline.length > 0) std::memcpy(OutlineBytes(cache) + at + sizeof(OutlineEntry), outline.bytes, outline.length);
  head = at;
  cache->used = at + size;
}
