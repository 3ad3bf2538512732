// The clip last sent to the printer: one per physical device, taken from
// its pool, so a drawing call whose clip equals the one in force sends no
// clip records.
#pragma once

#include <cstdint>

#include "plat/engine/engine.h"

struct DriverPdev;

inline constexpr uint32_t kClipNone = 0;     // no clip is active on the printer
inline constexpr uint32_t kClipRect = 1;     // a rectangle clip
inline constexpr uint32_t kClipComplex = 3;  // a clip path

struct ClipCache {
  uint32_t valid;     // 0: a lookup always misses
  uint32_t clipId;    // the engine's id of the clip object (CLIPOBJ.iUniq)
  uint64_t token;     // the record write's result, given back on a hit
  uint32_t kind;      // kClip*: kept when the page start clears valid
  int32_t bounds[4];  // left, top, right, bottom; for kClipRect only
};

// A cleared cache from the device's pool, or null.
ClipCache *GrCreateClipCache(DriverPdev *device);
// Clears valid (the page start); nothing for null.
void GrResetClipCache(ClipCache *cache);
// The cached token when it describes this clip, else 0. A rectangle
// matches by its bounds alone (a new clip object of the same rectangle
// needs no record); a complex clip matches by a non-zero id alone.
uint64_t GrClipCacheMatch(const ClipCache *cache, uint32_t clipId, uint32_t kind, const int32_t *bounds);
// Records the clip now in force: valid, id, token, kind, and the bounds for
// a rectangle. Nothing for null.
void GrClipCacheStore(ClipCache *cache, uint32_t clipId, uint64_t token, uint32_t kind, const int32_t *bounds);
// Gives the cache back to the device's pool; null is ignored.
void GrFreeClipCache(DriverPdev *device, ClipCache *cache);

// Brings the printer's clip to the clip object's: -1 on failure, else 0 or
// the token of the clip now in force. No clip, a trivial clip or a
// complexity the engine does not name resets the printer's clip (record
// 55), the former two only when a clip is in force. A rectangle is sent as
// record 16 and a complex clip as a clip path, each unless the cache holds
// it; their failed write answers 0 (nothing cached), a complex clip the
// engine cannot give as a path -1.
int64_t GrSetClip(DriverPdev *device, CLIPOBJ *clip);
