// The clip cache of a physical device.
#include "gr64/clip_cache.hpp"

#include <cstdint>
#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/state_records.hpp"

// The cache is taken from the device's pool, so destroying the pool frees it as well. It starts
// zeroed and therefore not valid. The result is null for a null device or failed memory.
ClipCache *GrCreateClipCache(DriverPdev *device) {
  if (device == nullptr) return nullptr;
  auto *cache = static_cast<ClipCache *>(GrPoolAlloc(device->state.pool, sizeof(ClipCache)));
  if (cache != nullptr) *cache = ClipCache{};
  return cache;
}

// Only the flag is cleared, so the next match misses whatever kind was kept.
void GrResetClipCache(ClipCache *cache) {
  if (cache != nullptr) cache->valid = 0;
}

// This returns the kept token when the same kind is cached. A rectangle matches by its four
// bounds, a complex clip by a non-zero id equal to the kept one. A miss or an unknown kind gives
// 0.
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
  // Bounds are copied only for a rectangle. For a complex clip the old bounds remain but are never
  // compared.
  if (kind == kClipRect && bounds != nullptr) std::memcpy(cache->bounds, bounds, sizeof cache->bounds);
}

void GrFreeClipCache(DriverPdev *device, ClipCache *cache) {
  if (device != nullptr) GrPoolFree(device->state.pool, cache);
}

namespace {

// Writes record 55 when `always` or a clip is in force; -1 when it fails.
int64_t ResetClip(DriverPdev *device, ClipCache *cache, bool always) {
  // With no cache, the reset is always written, since nothing records that no clip is in force.
  if (always || cache == nullptr || cache->kind != kClipNone) {
    if (OutWriteClipReset(&device->state.writer) == nullptr) return -1;
  }
  if (cache != nullptr) cache->kind = kClipNone;
  return 0;
}

int64_t SetRectClip(DriverPdev *device, ClipCache *cache, const CLIPOBJ &clip) {
  const int32_t bounds[4] = {clip.rclBounds.left, clip.rclBounds.top, clip.rclBounds.right, clip.rclBounds.bottom};
  const uint64_t hit = GrClipCacheMatch(cache, clip.iUniq, kClipRect, bounds);
  if (hit != 0) return static_cast<int64_t>(hit);
  const uint8_t *record = OutWriteClipRect(&device->state.writer, clip.rclBounds);
  // A failed write gives 0 here and is not cached.
  if (record == nullptr) return 0;
  // The token is the address of the record just written, which is why any cached token is
  // non-zero.
  const auto token = static_cast<int64_t>(reinterpret_cast<uintptr_t>(record));
  GrClipCacheStore(cache, clip.iUniq, static_cast<uint64_t>(token), kClipRect, bounds);
  return token;
}

int64_t SetComplexClip(DriverPdev *device, ClipCache *cache, CLIPOBJ *clip) {
  if (clip->iUniq != 0) {
    const uint64_t hit = GrClipCacheMatch(cache, clip->iUniq, kClipComplex, nullptr);
    if (hit != 0) return static_cast<int64_t>(hit);
  }
  PATHOBJ *path = CLIPOBJ_ppoGetPath(clip);
  // A path the engine cannot give is a failure, -1.
  if (path == nullptr) return -1;
  const uint8_t *record = GrPathToRecords(&device->state, path, kPathClip);
  EngDeletePath(path);
  const auto token = static_cast<int64_t>(reinterpret_cast<uintptr_t>(record));
  // An id of 0 says the clip must not be kept.
  if (token != 0 && clip->iUniq != 0) GrClipCacheStore(cache, clip->iUniq, static_cast<uint64_t>(token), kClipComplex, nullptr);
  return token;
}

}  // namespace

// The result is -1 on failure, else a record address or 0. A null clip counts as trivial.
int64_t GrSetClip(DriverPdev *device, CLIPOBJ *clip) {
  ClipCache *cache = device->clipCache;
  const uint32_t complexity = clip != nullptr ? clip->iDComplexity : DC_TRIVIAL;
  switch (complexity) {
    case DC_TRIVIAL: return ResetClip(device, cache, false);
    case DC_RECT: return SetRectClip(device, cache, *clip);
    case DC_COMPLEX: return SetComplexClip(device, cache, clip);
    // A complexity the engine does not name: no clip, said again.
    default: return ResetClip(device, cache, true);
  }
}
