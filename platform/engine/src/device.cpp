// The engine's device records: a driver's entry points and what it reported
// of its physical device.
#include "device.hpp"

#include "memory.hpp"
#include "plat/handles.h"

namespace eng {

namespace {

// Used when the device is unknown, reported no GDIINFO, or reported a pattern-size code past the
// supercell range.
constexpr LONG kDefaultHalftoneCell = 8;

// Entry points are indexed by their INDEX_ value; each has_ flag tells whether the info field
// after it holds what the driver reported.
struct EngineDevice {
  DHPDEV dhpdev;
  PFN functions[INDEX_LAST];
  bool has_gdi_info;
  GDIINFO gdi_info;
  bool has_dev_info;
  DEVINFO dev_info;
};

EngineDevice *device_of(HDEV hdev) {
  return static_cast<EngineDevice *>(PlatHandleObject(hdev, PLAT_HANDLE_ENGINE_DEVICE));
}

void destroy_device(void *object) { destroy(static_cast<EngineDevice *>(object)); }

// A null table stands for a driver with no entry points; every iFunc must be below INDEX_LAST so
// that PlatEngCreateDevice can index functions with it unchecked.
bool valid_table(const DRVENABLEDATA *pded) {
  if (pded == nullptr) return true;
  if (pded->c != 0 && pded->pdrvfn == nullptr) return false;
  for (ULONG i = 0; i < pded->c; ++i)
    if (pded->pdrvfn[i].iFunc >= INDEX_LAST) return false;
  return true;
}

}  // namespace

bool device_physical(HDEV hdev, DHPDEV *dhpdev) {
  const EngineDevice *device = device_of(hdev);
  if (device == nullptr) return false;
  *dhpdev = device->dhpdev;
  return true;
}

PFN device_function(HDEV hdev, ULONG index) {
  const EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  return device == nullptr || index >= INDEX_LAST ? nullptr : device->functions[index];
}

bool device_gdi_info(HDEV hdev, GDIINFO *out) {
  const EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  if (device == nullptr || !device->has_gdi_info) return false;
  *out = device->gdi_info;
  return true;
}

bool device_dev_info(HDEV hdev, DEVINFO *out) {
  const EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  if (device == nullptr || !device->has_dev_info) return false;
  *out = device->dev_info;
  return true;
}

LONG device_halftone_cell(HDEV hdev) {
  const EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  if (device == nullptr || !device->has_gdi_info) return kDefaultHalftoneCell;
  const ULONG code = device->gdi_info.ulHTPatternSize;
  // Pairs of codes share a side: for example, codes 4 and 5 both give 2 + 2 * (5 / 2) = 6.
  if (code <= HT_PATSIZE_16x16_M) return static_cast<LONG>(2 + 2 * (code / 2));
  // Codes above the 16x16 range, up to the supercell limit, all give 16.
  if (code <= HT_PATSIZE_SUPERCELL_M) return 16;
  return kDefaultHalftoneCell;
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI HDEV PlatEngCreateDevice(const DRVENABLEDATA *pded, DHPDEV dhpdev, const GDIINFO *pGdiInfo) {
  // The table is checked before anything is allocated, so a refused table leaves nothing to free.
  if (!valid_table(pded)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *device = create<EngineDevice>();
  if (device == nullptr) return nullptr;
  device->dhpdev = dhpdev;
  if (pded != nullptr)
    for (ULONG i = 0; i < pded->c; ++i) device->functions[pded->pdrvfn[i].iFunc] = pded->pdrvfn[i].pfn;
  if (pGdiInfo != nullptr) {
    device->has_gdi_info = true;
    device->gdi_info = *pGdiInfo;
  }
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_ENGINE_DEVICE, device, destroy_device);
  // The handle did not take the record, so it is freed here, and the null handle is returned.
  if (handle == nullptr) destroy(device);
  return static_cast<HDEV>(handle);
}

PLATAPI BOOL PlatEngDeleteDevice(HDEV hdev) { return PlatHandleClose(hdev, PLAT_HANDLE_ENGINE_DEVICE); }

PLATAPI BOOL PlatEngSetDevicePhysical(HDEV hdev, DHPDEV dhpdev, const GDIINFO *pGdiInfo) {
  EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  device->dhpdev = dhpdev;
  // A null pGdiInfo keeps any earlier reported GDIINFO, while dhpdev is always replaced.
  if (pGdiInfo != nullptr) {
    device->has_gdi_info = true;
    device->gdi_info = *pGdiInfo;
  }
  return TRUE;
}

PLATAPI BOOL PlatEngSetDeviceInfo(HDEV hdev, const DEVINFO *pDevInfo) {
  EngineDevice *device = hdev == nullptr ? nullptr : device_of(hdev);
  if (device == nullptr || pDevInfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  device->dev_info = *pDevInfo;
  device->has_dev_info = true;
  return TRUE;
}

// A null handle or an index of INDEX_LAST or more gives null.
PLATAPI PFN PlatEngDriverFunction(HDEV hdev, ULONG iFunc) { return device_function(hdev, iFunc); }

}  // extern "C"
