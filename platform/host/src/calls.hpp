// Drawing calls of the driver host: each call is kept as its own copy of
// what it draws with, so it can be drawn at once (device surface) or later
// on every band of a raster page.
#pragma once

#include <memory>
#include <vector>

#include "plat/driver_host.h"

namespace plathost {

// The entry points the host calls for drawing, by index.
struct DrawEntries {
  PFN_DrvFillPath fill_path = nullptr;
  PFN_DrvStrokePath stroke_path = nullptr;
  PFN_DrvStrokeAndFillPath stroke_and_fill_path = nullptr;
  PFN_DrvBitBlt bit_blt = nullptr;
  PFN_DrvStretchBlt stretch_blt = nullptr;
};

enum class CallKind { kFill, kStroke, kStrokeAndFill, kBitBlt, kStretchBlt };

// One drawing call with copies of its inputs, in page pixels.
class Call {
 public:
  Call() = default;
  ~Call();
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;

  // Copies what the caller gave; false with the last error set.
  bool take_path(PATHOBJ *ppo);
  bool take_clip(CLIPOBJ *pco);
  bool take_pen(const LINEATTRS *plineattrs, const XFORML *pxform);
  bool take_source(SURFOBJ *psoSrc, HPALETTE hpalSrc, HPALETTE hpalDevice);

  // Draws the call on a surface with every page position moved by (dx,
  // dy): a band whose origin on the page is (-dx, -dy).
  BOOL draw(SURFOBJ *target, const DrawEntries &entries, LONG dx, LONG dy) const;

  CallKind kind = CallKind::kFill;
  bool has_brush = false, has_fill = false;
  PLATHOSTBRUSH brush{}, fill{};
  MIX mix = 0;
  FLONG options = 0;
  ROP4 rop4 = 0;
  ULONG mode = 0;
  RECTL dest{0, 0, 0, 0}, source_rect{0, 0, 0, 0};
  POINTL source_point{0, 0};

 private:
  BOOL draw_path(SURFOBJ *target, const DrawEntries &entries, PATHOBJ *path, CLIPOBJ *clip, LONG dx, LONG dy) const;
  BOOL draw_blit(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, LONG dx, LONG dy) const;

  PATHOBJ *path_ = nullptr;
  CLIPOBJ *clip_ = nullptr;
  bool has_pen_ = false, has_xform_ = false;
  LINEATTRS pen_{};
  std::vector<FLOAT_LONG> style_;
  XFORML xform_{};
  HSURF source_ = nullptr;
  SURFOBJ *source_so_ = nullptr;
  XLATEOBJ *xlate_ = nullptr;
};

using CallPtr = std::unique_ptr<Call>;

}  // namespace plathost
