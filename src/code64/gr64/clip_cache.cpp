// The clip cache of a physical device.
#include "gr64/clip_cache.hpp"

#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/pending/not_built.hpp"
#include "gr64/writer/state_records.hpp"

ClipCache *GrCreateClipCache(DriverPdev *device) {
  if (device == nullptr) return nullptr;
  auto *cache = static_cast<ClipCache *>(GrPoolAlloc(device->state.pool, sizeof(ClipCache)));
  if (cache != nullptr) *cache = ClipCache{};
  return cache;
}

void GrResetClipCache(ClipCache *cache) {
  if (cache != nullptr) cache->valid = 0;
}

uint64_t GrClipCacheMatch(const ClipCache *cache, uint32_t clipId, uint32_t kind, const int32_t *bounds) {
  if (cache == nullptr || cache->valid == 0 || cache->kind != kind) return 0;
  switch (kind) {
    case kClipRect:
      return bounds != nullptr && std::memcmp(cache->bounds, bounds, sizeof cache->bounds) == 0 ? cache->token : 0;
    case kClipComplex:
      return clipId != 0 && cache->clipId == clipId ? cache->token : 0;
    default:
      return 0;
  }
}

void GrClipCacheStore(ClipCache *cache, uint32_t clipId, uint64_t token, uint32_t kind, const int32_t *bounds) {
  if (cache == nullptr) return;
  cache->valid = 1;
  cache->clipId = clipId;
  cache->token = token;
  cache->kind = kind;
  if (kind == kClipRect && bounds != nullptr) std::memcpy(cache->bounds, bounds, sizeof cache->bounds);
}

void GrFreeClipCache(DriverPdev *device, ClipCache *cache) {
  if (device != nullptr) GrPoolFree(device->state.pool, cache);
}

int64_t GrSetClip(DriverPdev *device, CLIPOBJ *clip) {
  ClipCache *cache = device->clipCache;
  const uint32_t complexity = clip != nullptr ? clip->iDComplexity : DC_TRIVIAL;
  if (complexity == DC_RECT || complexity == DC_COMPLEX) return GrNotBuilt(device, int64_t{-1});
  // Nothing clipped: the reset is needed only while a clip is in force,
  // or when the engine names a complexity of its own.
  const bool known = complexity == DC_TRIVIAL;
  if (!known || cache == nullptr || cache->kind != kClipNone) {
    if (OutWriteClipReset(&device->state.writer) == nullptr) return -1;
  }
  if (cache != nullptr) cache->kind = kClipNone;
  return 0;
}
