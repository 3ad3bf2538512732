// Scratch engine bitmaps.
#include "gr64/temp_surface.hpp"

SURFOBJ *GrCreateTempSurface(PdevWriterState * /*state*/, HSURF *handle, LONG width, LONG height, ULONG format) {
  *handle = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  if (format != BMF_1BPP && format != BMF_4BPP && format != BMF_8BPP && format != BMF_24BPP) return nullptr;
  auto surface =
      reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (surface == nullptr) return nullptr;
  SURFOBJ *locked = EngLockSurface(surface);
  if (locked == nullptr) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  *handle = surface;
  return locked;
}

void GrDeleteTempSurface(SURFOBJ *surface, HSURF handle) {
  if (surface != nullptr) EngUnlockSurface(surface);
  if (handle != nullptr) EngDeleteSurface(handle);
}
