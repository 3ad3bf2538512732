// Physical devices of the driver host: the engine device, DrvEnablePDEV
// with the GDIINFO and DEVINFO the engine keeps, DrvCompletePDEV and the
// surface.
#include "host.hpp"
#include "plat/errors.h"

namespace plathost {

namespace {

// The DrvEnablePDEV argument that names the device.
std::u16string device_name(const Host &host) { return host.printer_name; }

}  // namespace

bool enable_physical(Host &host, const DEVMODEW *devmode, Device &out) {
  out = Device{};
  out.hdev = PlatEngCreateDevice(&host.enabled, nullptr, nullptr);
  if (out.hdev == nullptr) return false;
  // The driver keeps what it needs of the device mode; give it its own copy.
  std::vector<BYTE> mode;
  if (devmode != nullptr) {
    mode.assign(reinterpret_cast<const BYTE *>(devmode),
                reinterpret_cast<const BYTE *>(devmode) + devmode->dmSize + devmode->dmDriverExtra);
  }
  HSURF patterns[HS_DDI_MAX] = {};
  std::u16string name = device_name(host);
  SetLastError(0);
  out.dhpdev = host.entries.enable_pdev(mode.empty() ? nullptr : reinterpret_cast<DEVMODEW *>(mode.data()), nullptr,
                                        HS_DDI_MAX, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG *>(&out.gdi),
                                        sizeof(DEVINFO), &out.dev, out.hdev, reinterpret_cast<LPWSTR>(name.data()),
                                        host.printer);
  if (out.dhpdev == nullptr) {
    PlatEngDeleteDevice(out.hdev);
    out.hdev = nullptr;
    if (GetLastError() == 0) SetLastError(ERROR_BAD_DRIVER);
    return false;
  }
  if (!PlatEngSetDevicePhysical(out.hdev, out.dhpdev, &out.gdi) || !PlatEngSetDeviceInfo(out.hdev, &out.dev)) {
    host.entries.disable_pdev(out.dhpdev);
    PlatEngDeleteDevice(out.hdev);
    out = Device{};
    return false;
  }
  return true;
}

bool enable_surface(Host &host, Device &device) {
  // A driver that says why it has no surface (no memory for its bands) is
  // taken at its word.
  SetLastError(0);
  device.surface = host.entries.enable_surface(device.dhpdev);
  device.so = device.surface == nullptr ? nullptr : EngLockSurface(device.surface);
  if (device.so == nullptr) {
    if (GetLastError() == 0) SetLastError(ERROR_BAD_DRIVER);
    return false;
  }
  device.banding = PlatEngIsBandingSurface(device.so) != FALSE;
  return true;
}

bool enable_device(Host &host, const DEVMODEW *devmode, Device &out) {
  if (!enable_physical(host, devmode, out)) return false;
  host.entries.complete_pdev(out.dhpdev, out.hdev);
  if (!enable_surface(host, out)) {
    const DWORD error = GetLastError();
    disable_device(host, out);
    SetLastError(error);
    return false;
  }
  return true;
}

void disable_device(Host &host, Device &device) {
  if (device.so != nullptr) EngUnlockSurface(device.so);
  if (device.dhpdev != nullptr) {
    if (device.surface != nullptr) host.entries.disable_surface(device.dhpdev);
    host.entries.disable_pdev(device.dhpdev);
  }
  // The palette the driver reported is the driver's own; the device only
  // kept a copy of the record.
  if (device.hdev != nullptr) PlatEngDeleteDevice(device.hdev);
  device = Device{};
}

}  // namespace plathost
