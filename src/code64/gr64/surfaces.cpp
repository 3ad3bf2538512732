// Surfaces and banding: DrvEnableSurface and DrvDisableSurface, and the
// band loop of a raster page (DrvStartBanding, DrvNextBand), which sends
// each band the engine rendered as image records.
#include "gr64/surfaces.hpp"

#include <cstring>

#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/writer/image_calls.hpp"
#include "gr64/writer/state_cache.hpp"
#include "plat/errors.h"

namespace {

constexpr uint32_t kBandRowStep = 32;
constexpr uint64_t kLargestBand = uint64_t{1} << 31;  // bytes of a band bitmap, exclusive
constexpr uint8_t kRopSourceCopy = 0xCC;
constexpr uint8_t kWhite = 0xFF;
constexpr int16_t kMonoProcess = 1;
constexpr uint32_t kMonochrome = 1;  // dmColor

uint32_t BitsPerPixel(ULONG format) { return format == BMF_1BPP ? 1 : 24; }

bool Monochrome(const DriverPdev *device) {
  return device->colorProcess == kMonoProcess && device->state.color == kMonochrome;
}

// White, as the engine expects a band before it draws.
void WhiteOut(SURFOBJ *band) {
  if (band->pvBits != nullptr) std::memset(band->pvBits, kWhite, band->cjBits);
}

HSURF RasterSurface(DriverPdev *device) {
  const auto width = static_cast<uint32_t>(device->bandWidth);
  const auto length = static_cast<uint32_t>(device->bandHeight);
  if (device->bandWidth <= 0 || device->bandHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ULONG format = GrSurfaceFormat(device);
  const uint32_t rows = GrBandRows(width, length);
  // A band the engine cannot address is refused before anything is taken.
  if (GrScanLineBytes(width, BitsPerPixel(format)) * rows >= kLargestBand) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZEL size{static_cast<LONG>(width), static_cast<LONG>(rows)};
  auto surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, BMF_TOPDOWN, nullptr));
  if (surface == nullptr) return nullptr;
  if (!EngMarkBandingSurface(surface) || !EngAssociateSurface(surface, device->engineDevice, kRasterHooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  return surface;
}

HSURF DeviceSurface(DriverPdev *device) {
  const SIZEL size{static_cast<LONG>(device->state.printableWidthDots),
                   static_cast<LONG>(device->state.printableLengthDots)};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), size, GrSurfaceFormat(device));
  if (surface == nullptr) return nullptr;
  const FLONG hooks = device->reducedHooks != 0 ? kReducedVectorHooks : kVectorHooks;
  if (!EngAssociateSurface(surface, device->engineDevice, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

uint64_t GrScanLineBytes(uint64_t width, uint32_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

uint32_t GrBandRows(uint32_t width, uint32_t pageLength) {
  const uint64_t scanLine = GrScanLineBytes(width, 1);
  const uint64_t rows = (scanLine == 0 ? 0 : kBandBudgetBytes / scanLine) / kBandRowStep * kBandRowStep + kBandRowStep;
  return rows > pageLength ? pageLength : static_cast<uint32_t>(rows);
}

ULONG GrSurfaceFormat(const DriverPdev *device) {
  if (GrIsRasterMode(device)) return Monochrome(device) ? BMF_1BPP : BMF_24BPP;
  return device->monoDeviceSurface != 0 && Monochrome(device) ? BMF_1BPP : BMF_24BPP;
}

HSURF APIENTRY DrvEnableSurface(DHPDEV handle) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device == nullptr) return nullptr;
  HSURF surface = GrIsRasterMode(device) ? RasterSurface(device) : DeviceSurface(device);
  device->surface = surface;
  return surface;
}

VOID APIENTRY DrvDisableSurface(DHPDEV handle) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device == nullptr || device->surface == nullptr) return;
  EngDeleteSurface(device->surface);
  device->surface = nullptr;
}

BOOL APIENTRY DrvStartBanding(SURFOBJ *band, POINTL *origin) {
  DriverPdev *device = GrCheckedSurfacePdev(band);
  if (device == nullptr) return FALSE;
  // Spooled playback starts the page here: the engine calls no page start.
  if (device->emfSpool != 0) {
    if (device->pageStarted == 0 && !DrvStartPage(band)) return FALSE;
    device->pageStarted = 0;
  }
  device->bandX = device->bandY = device->bandCount = 0;
  if (origin != nullptr) *origin = POINTL{0, 0};
  if (GrSetClip(device, nullptr) == -1 || OutSetRop(&device->state, kRopSourceCopy) == 0) return FALSE;
  WhiteOut(band);
  return TRUE;
}

BOOL APIENTRY DrvNextBand(SURFOBJ *band, POINTL *origin) {
  DriverPdev *device = GrCheckedSurfacePdev(band);
  if (device == nullptr) return FALSE;
  ++device->bandCount;
  const LONG width = band->sizlBitmap.cx, height = band->sizlBitmap.cy;
  const RECTL finished{device->bandX, device->bandY, device->bandX + width, device->bandY + height};
  // A page of an exact number of bands gets one more, at the page's end.
  const bool last = int64_t{device->bandY} + height > device->bandHeight;
  const POINTL next = last ? POINTL{-1, -1} : POINTL{device->bandX, device->bandY + height};
  if (origin != nullptr) *origin = next;
  if (OutBandToImage(&device->state, nullptr, band, POINTL{0, 0}, finished) == 0) {
    // A stripe missing from the page: the job is lost, the output closes
    // the page it opened.
    device->state.flags |= kPdevAborted;
    DrvSendPage(band);
    if (origin != nullptr) *origin = POINTL{-1, -1};
    return FALSE;
  }
  WhiteOut(band);
  device->bandX = next.x;
  device->bandY = next.y;
  return last ? DrvSendPage(band) : TRUE;
}
