// The engine's record of a surface and the temporary bitmaps of its own
// drawing calls.
#pragma once

#include "plat/engine/surface.h"

namespace eng {

struct EngineSurface {
  SURFOBJ obj;        // first: the SURFOBJ handed out is this record
  FLONG hooks;        // recorded by EngAssociateSurface
  bool banding;       // EngMarkBandingSurface
  bool owns_bits;     // the engine allocated the pixels
  bool deleted;       // the handle is gone; freed at the last unlock
  LONG locks;
};

// The engine's record of a live surface, or null.
EngineSurface *surface_record(const SURFOBJ *so);

// A locked top-down engine bitmap that deletes itself; empty (null) when it
// could not be made, with the last error set.
class TempBitmap {
 public:
  TempBitmap(LONG width, LONG height, ULONG format, bool zero);
  ~TempBitmap();
  TempBitmap(const TempBitmap &) = delete;
  TempBitmap &operator=(const TempBitmap &) = delete;
  SURFOBJ *get() const { return so_; }
  HSURF handle() const { return handle_; }
  explicit operator bool() const { return so_ != nullptr; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ *so_ = nullptr;
};

}  // namespace eng
