// The driver host's record: the loaded driver, its entry points, the
// engine device, physical device and surface, and the document and page
// state.
#pragma once

#include <memory>
#include <vector>

#include "calls.hpp"
#include "fonts.hpp"
#include "plat/driver_host.h"

namespace plathost {

using PFN_DrvIcmCreateColorTransform = HANDLE(APIENTRY *)(DHPDEV, PVOID, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG,
                                                          DWORD);
using PFN_DrvIcmDeleteColorTransform = BOOL(APIENTRY *)(DHPDEV, HANDLE);

// Entry points kept by index, each as its own type.
struct Entries {
  PFN_DrvEnablePDEV enable_pdev = nullptr;
  PFN_DrvCompletePDEV complete_pdev = nullptr;
  PFN_DrvDisablePDEV disable_pdev = nullptr;
  PFN_DrvResetPDEV reset_pdev = nullptr;
  PFN_DrvEnableSurface enable_surface = nullptr;
  PFN_DrvDisableSurface disable_surface = nullptr;
  PFN_DrvStartDoc start_doc = nullptr;
  PFN_DrvEndDoc end_doc = nullptr;
  PFN_DrvStartPage start_page = nullptr;
  PFN_DrvSendPage send_page = nullptr;
  PFN_DrvStartBanding start_banding = nullptr;
  PFN_DrvNextBand next_band = nullptr;
  PFN_DrvEscape escape = nullptr;
  PFN_DrvDisableDriver disable_driver = nullptr;
  PFN_DrvIcmCreateColorTransform icm_create = nullptr;
  PFN_DrvIcmDeleteColorTransform icm_delete = nullptr;
  DrawEntries draw;
};

// One physical device of the driver with its engine device and surface.
struct Device {
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF surface = nullptr;
  SURFOBJ *so = nullptr;
  bool banding = false;
};

struct Host {
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  std::u16string printer_name;
  FLONG options = 0;
  DRVENABLEDATA enabled{};
  Entries entries;
  bool driver_enabled = false;
  Device device;
  DWORD job = 0;
  bool doc_open = false, page_open = false;
  HostFonts fonts;            // declared before the calls that use them
  std::vector<CallPtr> page;  // the calls of the open raster page
  SharedClip last_clip;       // the clip of the last call, for the next that has it
  std::vector<std::unique_ptr<OwnedBitmap>> patterns;  // of PlatHostPatternBrush, by number
  PFN_PlatHostBand band_callback = nullptr;
  PVOID band_context = nullptr;
};

// Enables a physical device and its surface for a device mode; false with
// the last error set, nothing left enabled.
bool enable_device(Host &host, const DEVMODEW *devmode, Device &out);
// Enables a physical device without its surface (the first half of the
// above, for a reset).
bool enable_physical(Host &host, const DEVMODEW *devmode, Device &out);
bool enable_surface(Host &host, Device &device);
void disable_device(Host &host, Device &device);

// Runs the band loop of the open raster page.
BOOL run_bands(Host &host);

}  // namespace plathost
