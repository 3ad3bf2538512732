// Scratch engine bitmaps.
#include "gr64/temp_surface.hpp"

#include "gr64/driver_pdev.hpp"

SURFOBJ *GrCreateTempSurface(PdevWriterState *state, HSURF *handle, LONG width, LONG height, ULONG format) {
  *handle = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  if (format != BMF_1BPP && format != BMF_4BPP && format != BMF_8BPP && format != BMF_24BPP) return nullptr;
  auto surface =
      reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (surface == nullptr) return nullptr;
  // The engine draws into it for the device: its device handles become the
  // surface's. A state of its own (no device yet) leaves it unassociated.
  const DriverPdev *device = GrPdevOfWriterState(state);
  if (device != nullptr && device->engineDevice != nullptr &&
      !EngAssociateSurface(surface, device->engineDevice, 0)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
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
