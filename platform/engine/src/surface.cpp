// Engine bitmaps and device surfaces: creation, association with a device,
// locking, deletion and erasing.
#include "surface.hpp"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "device.hpp"
#include "memory.hpp"
#include "pixels.hpp"
#include "plat/handles.h"
#include "uniq.hpp"

namespace eng {

namespace {

// Guards lock counts and the deleted flag of every surface.
std::mutex &lock_guard_mutex() {
  // The mutex is made on the heap and never deleted, so no destructor runs for it at exit and
  // locking still works for surfaces closed or unlocked late in shutdown.
  static std::mutex *instance = new std::mutex;
  return *instance;
}

// The record leaves the live set first, so surface_record stops finding it; bits supplied by the
// caller (owns_bits false) are never freed here.
void free_surface(EngineSurface *surface) {
  live<EngineSurface>().remove(surface);
  if (surface->owns_bits) heap_free(surface->obj.pvBits);
  destroy(surface);
}

// Runs when the surface's handle is closed: the memory goes now, or with the
// last unlock.
void on_handle_closed(void *object) {
  auto *surface = static_cast<EngineSurface *>(object);
  bool free_now;
  {
    // The deleted flag and the lock count are read under one lock, so whichever of this call and
    // EngUnlockSurface sees deleted with zero locks does the freeing, outside the lock.
    std::lock_guard<std::mutex> guard(lock_guard_mutex());
    surface->deleted = true;
    free_now = surface->locks == 0;
  }
  if (free_now) free_surface(surface);
}

// Gives a filled-in record its handle and registers it; on failure frees it
// (and its memory) and returns null.
HSURF publish(EngineSurface *surface) {
  // Registration failed, so no live entry exists and free_surface, which removes one, is not used;
  // the owned bits and record go directly.
  if (!live<EngineSurface>().add(surface)) {
    if (surface->owns_bits) heap_free(surface->obj.pvBits);
    destroy(surface);
    return nullptr;
  }
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_SURFACE, surface, on_handle_closed);
  if (handle == nullptr) {
    // Past registration, free_surface also takes the record out of the live set.
    free_surface(surface);
    return nullptr;
  }
  surface->obj.hsurf = static_cast<HSURF>(handle);
  return surface->obj.hsurf;
}

EngineSurface *surface_of_handle(HSURF hsurf) {
  return static_cast<EngineSurface *>(PlatHandleObject(hsurf, PLAT_HANDLE_SURFACE));
}

// The scan-line size of a new bitmap, or 0 when lWidth cannot hold a line.
uint64_t stride_for(ULONG format, LONG width, LONG lWidth, bool caller_memory) {
  // Example with 30 needed bytes: lWidth 32 gives 32, lWidth 20 gives 0 (rejected); lWidth 0 or
  // negative gives 0 with caller memory, whose stride must be stated, else 30 rounded up to 32.
  const uint64_t needed = min_row_bytes(format, width);
  if (lWidth > 0) return static_cast<uint64_t>(lWidth) >= needed ? static_cast<uint64_t>(lWidth) : 0;
  if (caller_memory) return 0;
  return (needed + 3) & ~uint64_t{3};
}

}  // namespace

EngineSurface *surface_record(const SURFOBJ *so) { return find_live<EngineSurface>(so); }

TempBitmap::TempBitmap(LONG width, LONG height, ULONG format, bool zero) {
  // Top-down, so row 0 is the first line in memory; without zero the contents start undefined and
  // every row must be written.
  const FLONG flags = BMF_TOPDOWN | (zero ? 0u : BMF_NOZEROINIT);
  handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, format, flags, nullptr));
  if (handle_ != nullptr) so_ = EngLockSurface(handle_);
}

TempBitmap::~TempBitmap() {
  // Unlocking first leaves zero locks, so the delete below frees the surface at once.
  if (so_ != nullptr) EngUnlockSurface(so_);
  if (handle_ != nullptr) EngDeleteSurface(handle_);
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  // Zero or negative sizes and unknown formats skip stride_for and end as stride 0, the
  // invalid-parameter case.
  const uint64_t stride = sizl.cx > 0 && sizl.cy > 0 && format_bits(iFormat) != 0
                              ? stride_for(iFormat, sizl.cx, lWidth, pvBits != nullptr)
                              : 0;
  if (stride == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint64_t total = stride * static_cast<uint64_t>(sizl.cy);
  // Kept in 64 bits: the stride must fit lDelta's LONG and the total cjBits' ULONG; stride 40000
  // over 200000 rows is 8,000,000,000 bytes, refused as out of memory.
  if (stride > INT32_MAX || total > UINT32_MAX) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto *surface = create<EngineSurface>();
  if (surface == nullptr) return nullptr;
  BYTE *memory = static_cast<BYTE *>(pvBits);
  if (memory == nullptr) {
    memory = static_cast<BYTE *>(heap_alloc(static_cast<size_t>(total), (fl & BMF_NOZEROINIT) == 0));
    if (memory == nullptr) {
      destroy(surface);
      return nullptr;
    }
    // Only heap bits are marked owned, so free_surface releases them and never the caller's
    // pvBits.
    surface->owns_bits = true;
  }
  const bool top_down = (fl & BMF_TOPDOWN) != 0;
  SURFOBJ &obj = surface->obj;
  obj.sizlBitmap = sizl;
  obj.cjBits = static_cast<ULONG>(total);
  obj.pvBits = memory;
  obj.lDelta = top_down ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
  // Bottom-up bitmaps start at the last line in memory with a negative lDelta; stride 32 and 10
  // rows give pvScan0 = memory + 288, so line y is pvScan0 + y * lDelta either way.
  obj.pvScan0 = top_down ? memory : memory + stride * static_cast<uint64_t>(sizl.cy - 1);
  obj.iUniq = 1;
  obj.iBitmapFormat = iFormat;
  obj.iType = STYPE_BITMAP;
  obj.fjBitmap = static_cast<USHORT>(top_down ? BMF_TOPDOWN : 0);
  return reinterpret_cast<HBITMAP>(publish(surface));
}

PLATAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  // A device surface gets no bits: only the driver's dhsurf, size and compatible format.
  if (sizl.cx <= 0 || sizl.cy <= 0 || format_bits(iFormatCompat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *surface = create<EngineSurface>();
  if (surface == nullptr) return nullptr;
  SURFOBJ &obj = surface->obj;
  obj.dhsurf = dhsurf;
  obj.sizlBitmap = sizl;
  obj.iUniq = 1;
  obj.iBitmapFormat = iFormatCompat;
  obj.iType = STYPE_DEVICE;
  return publish(surface);
}

PLATAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  EngineSurface *surface = surface_of_handle(hsurf);
  DHPDEV dhpdev = nullptr;
  if (surface == nullptr || !device_physical(hdev, &dhpdev)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->obj.hdev = hdev;
  surface->obj.dhpdev = dhpdev;
  // Hook bits outside HOOK_FLAGS are dropped.
  surface->hooks = flHooks & HOOK_FLAGS;
  return TRUE;
}

PLATAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  EngineSurface *surface = surface_of_handle(hsurf);
  if (surface == nullptr) return FALSE;
  surface->banding = true;
  return TRUE;
}

PLATAPI SURFOBJ *APIENTRY EngLockSurface(HSURF hsurf) {
  EngineSurface *surface = surface_of_handle(hsurf);
  if (surface == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(lock_guard_mutex());
  ++surface->locks;
  return &surface->obj;
}

PLATAPI VOID APIENTRY EngUnlockSurface(SURFOBJ *pso) {
  EngineSurface *surface = surface_record(pso);
  if (surface == nullptr) return;
  bool free_now;
  {
    std::lock_guard<std::mutex> guard(lock_guard_mutex());
    // An unlock with no lock outstanding leaves the count at 0 rather than wrapping.
    if (surface->locks > 0) --surface->locks;
    free_now = surface->deleted && surface->locks == 0;
  }
  if (free_now) free_surface(surface);
}

PLATAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf) { return PlatHandleClose(hsurf, PLAT_HANDLE_SURFACE); }

PLATAPI BOOL APIENTRY EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor) {
  if (!is_drawable(pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null rectangle erases the whole bitmap; otherwise the rectangle is normalised and clipped to
  // the bitmap.
  const RECTL area = prcl == nullptr ? bounds_of(pso) : intersect(normalized(*prcl), bounds_of(pso));
  // Whole rows of all-zero or all-one pixels clear or set the scan line's
  // padding too, so that a band erased to white is white to the last byte.
  const uint32_t value = iColor & format_mask(pso->iBitmapFormat);
  const bool whole_rows = area.left == 0 && area.right == pso->sizlBitmap.cx;
  // Only values whose pixels are all zero bits or all one bits fill bytes uniformly; with 4 bits
  // per pixel, 0xF (the mask) writes 0xFF bytes, while 0x5 goes pixel by pixel.
  const bool uniform_bytes = value == 0 || value == format_mask(pso->iBitmapFormat);
  // The line size is lDelta's magnitude, so bottom-up bitmaps fill the same bytes per row.
  const size_t line_bytes = static_cast<size_t>(pso->lDelta < 0 ? -int64_t{pso->lDelta} : int64_t{pso->lDelta});
  for (LONG y = area.top; y < area.bottom; ++y) {
    if (whole_rows && uniform_bytes)
      std::memset(scan_line(pso, y), value == 0 ? 0 : 0xFF, line_bytes);
    else
      fill_pixels(pso, area.left, y, area.right - area.left, iColor);
  }
  // Advancing iUniq marks the bits as changed.
  pso->iUniq = next_uniq(pso->iUniq);
  return TRUE;
}

PLATAPI FLONG PlatEngSurfaceHooks(const SURFOBJ *pso) {
  // Surfaces not made here report no hooks.
  const EngineSurface *surface = surface_record(pso);
  return surface == nullptr ? 0 : surface->hooks;
}

PLATAPI BOOL PlatEngIsBandingSurface(const SURFOBJ *pso) {
  const EngineSurface *surface = surface_record(pso);
  return surface != nullptr && surface->banding;
}

}  // extern "C"
