// The physical device: its creation from the printer and the job's device
// mode, its completion with the engine's device, its validation and its
// release. Every block it takes comes from its own pool.
#include <cstddef>
#include <cstring>

#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/persistence/plugins.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/device_description.hpp"
#include "gr64/driver_entry.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/output_binding.hpp"
#include "gr64/pdev_settings.hpp"
#include "plat/errors.h"

namespace {

// DrvEnablePDEV gets no buffer size: the device mode's own sizes must be
// readable before either is used, and dmDriverExtra ends at byte 72.
constexpr WORD kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// A zero-filled record on a new pool, both guards set, bound to the
// printer; null when memory fails.
DriverPdev *NewPdev(HANDLE printer) {
  AllocationPool *pool = GrCreatePool();
  if (pool == nullptr) return nullptr;
  auto *device = static_cast<DriverPdev *>(GrPoolAlloc(pool, sizeof(DriverPdev)));
  if (device == nullptr) {
    GrDestroyPool(pool);
    return nullptr;
  }
  std::memset(device, 0, sizeof *device);
  GrInitWriterState(&device->state, pool);
  pool->device = device;
  device->headSignature = kPdevSignature;
  device->tailSignature = kPdevSignature;
  device->printer = printer;
  device->state.writer.printer = printer;
  device->module = GrModuleHandle();
  return device;
}

// A pool copy of the device mode as the engine gives it: dmSize +
// dmDriverExtra bytes.
bool KeepDevmodeCopy(DriverPdev *device, const DEVMODEW *devmode) {
  const size_t size = size_t{devmode->dmSize} + devmode->dmDriverExtra;
  auto *copy = static_cast<uint8_t *>(GrPoolAlloc(device->state.pool, size));
  if (copy == nullptr) return false;
  std::memcpy(copy, devmode, size);
  device->devmodeCopy = copy;
  return true;
}

// Everything a device holds outside its pool, then the device itself.
void ReleasePdev(DriverPdev *device) {
  // A device given up with its document open still closes the output.
  if (device->state.writer.sinkModule != nullptr) GrCloseOutput(device);
  if (device->surface != nullptr) EngDeleteSurface(device->surface);
  device->surface = nullptr;
  GrFreeClipCache(device, device->clipCache);
  device->clipCache = nullptr;
  if (device->palette != nullptr) EngDeletePalette(device->palette);
  device->palette = nullptr;
  device->deviceFonts = nullptr;  // no device-font tables are built yet
  PerFreePluginList(device->filterList);
  device->filterList = nullptr;
  PerFreeStringList(device->filterChain);
  device->filterChain = nullptr;
  GrFreePdevResources(device);
}

DHPDEV Fail(DriverPdev *device, DWORD error) {
  ReleasePdev(device);
  SetLastError(error);
  return nullptr;
}

// The steps after the device's settings: the caller's pattern handles,
// font count and the clip cache.
bool FinishPdev(DriverPdev *device, ULONG patternCount, HSURF *patterns, ULONG devInfoSize, DEVINFO *devInfo) {
  device->deviceFonts = nullptr;
  if (devInfo != nullptr && devInfoSize >= offsetof(DEVINFO, cFonts) + sizeof devInfo->cFonts) devInfo->cFonts = 0;
  if (patterns != nullptr) {
    for (ULONG n = 0; n < patternCount; ++n) patterns[n] = nullptr;
  }
  device->clipCache = GrCreateClipCache(device);
  if (device->clipCache == nullptr) return false;
  device->osVersion.dwOSVersionInfoSize = sizeof device->osVersion;
  GetVersionExW(&device->osVersion);
  return true;
}

}  // namespace

bool GrValidatePdev(const DriverPdev *device) {
  return device != nullptr && device->headSignature == kPdevSignature && device->tailSignature == kPdevSignature;
}

DriverPdev *GrCheckedPdev(DHPDEV handle) {
  auto *device = reinterpret_cast<DriverPdev *>(handle);
  if (GrValidatePdev(device)) return device;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

DriverPdev *GrCheckedSurfacePdev(const SURFOBJ *surface) {
  return GrCheckedPdev(surface != nullptr ? surface->dhpdev : nullptr);
}

void GrFreePdevResources(DriverPdev *device) {
  if (device == nullptr) return;
  AllocationPool *pool = device->state.pool;
  GrPoolFree(pool, device->devmodeCopy);
  device->devmodeCopy = nullptr;
  if (device->settings != nullptr) CfgReleaseContext(device->settings);
  device->settings = nullptr;
  GrDestroyPool(pool);
}

DriverPdev *GrPdevOfWriterState(const PdevWriterState *state) {
  return state != nullptr && state->pool != nullptr ? state->pool->device : nullptr;
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW *devmode, LPWSTR, ULONG patternCount, HSURF *patterns, ULONG gdiInfoSize,
                              ULONG *gdiInfo, ULONG devInfoSize, DEVINFO *devInfo, HDEV, LPWSTR, HANDLE printer) {
  if (devmode != nullptr && devmode->dmSize < kSizesEnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DriverPdev *device = NewPdev(printer);
  if (device == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (device->module == nullptr) return Fail(device, ERROR_INVALID_HANDLE);
  device->settings = CfgOpenContext(printer, printer, nullptr, kModeGraphicsCall);
  if (device->settings == nullptr) return Fail(device, ERROR_NOT_ENOUGH_MEMORY);
  // Every device mode enters a context through the settings library's merge.
  if (!CfgMergeIncomingDevmode(device->settings, reinterpret_cast<const uint8_t *>(devmode), kMergeFromRenderer))
    return Fail(device, ERROR_NOT_ENOUGH_MEMORY);
  if (devmode != nullptr && !KeepDevmodeCopy(device, devmode)) return Fail(device, ERROR_NOT_ENOUGH_MEMORY);
  GrInitPdevFromSettings(device);
  const ULONG patternSize = GrFillGdiInfo(device, gdiInfoSize, reinterpret_cast<GDIINFO *>(gdiInfo));
  if (!GrFillDevInfo(device, devInfoSize, devInfo, patternSize)) return Fail(device, ERROR_NOT_ENOUGH_MEMORY);
  if (!FinishPdev(device, patternCount, patterns, devInfoSize, devInfo)) return Fail(device, ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<DHPDEV>(device);
}

VOID APIENTRY DrvCompletePDEV(DHPDEV handle, HDEV engineDevice) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device != nullptr) device->engineDevice = engineDevice;
}

VOID APIENTRY DrvDisablePDEV(DHPDEV handle) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device != nullptr) ReleasePdev(device);
}
