// The transfer core shared by copies, bit-block transfers and stretches.
#pragma once

#include <optional>

#include "plat/engine/blit.h"
#include "surface.hpp"

namespace eng {

// The source of a call as the engine reads it: the source bitmap itself, or
// a copy of the part the call reads (a device surface's pixels asked of its
// driver, or pixels the call is about to overwrite). Source pixel (x, y) is
// pixel (x - origin().x, y - origin().y) of bitmap().
class SourceView {
 public:
  // Opens the part needed (source coordinates) of a source; with copy, a
  // bitmap source is copied too. False with the last error set when it
  // cannot be read.
  bool open(SURFOBJ *source, const RECTL &needed, bool copy);
  // Nothing of the part needed lies within the source.
  bool empty() const { return bitmap_ == nullptr; }
  SURFOBJ *bitmap() const { return bitmap_; }
  POINTL origin() const { return origin_; }

 private:
  std::optional<TempBitmap> copy_;
  SURFOBJ *bitmap_ = nullptr;
  POINTL origin_{0, 0};
};

// Calls the driver's DrvCopyBits of a device; FALSE with
// ERROR_INVALID_PARAMETER when it has none, or when the engine is already
// inside a DrvCopyBits it called on this thread (a driver that hands its own
// surface back to the engine would otherwise loop).
BOOL call_driver_copy(HDEV hdev, SURFOBJ *dest, SURFOBJ *source, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                      POINTL *pptlSrc);

// EngBitBlt on an engine-bitmap target with every optional point given.
BOOL bit_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo, const RECTL &target_rect,
             POINTL source_point, POINTL mask_point, BRUSHOBJ *pbo, POINTL brush_origin, ROP4 rop4);

}  // namespace eng
