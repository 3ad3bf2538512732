// A job's device mode as the graphics engine hands it to melvgr: any bytes,
// in a block of the size its own dmSize and dmDriverExtra claim (at least
// the 72 bytes that hold them), through DrvEnablePDEV and DrvDisablePDEV on
// a printer of the test driver. A device that comes back must be whole: both
// guards, the caller's device mode kept byte for byte, the context's device
// mode the driver's own, a resolution for the engine.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_bytes.hpp"
#include "core/buffer_fields.hpp"
#include "core/model_types.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/devmode.h"
#include "gr_fuzz_printer.hpp"

namespace {

constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;

using melv::fuzz::Get16;

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "the device is not whole: %s\n", what);
  __builtin_trap();
}

void CheckDevice(const DriverPdev *device, const uint8_t *given, size_t claimed, const GDIINFO &gdi) {
  if (!GrValidatePdev(device)) Fail("a guard");
  if (device->devmodeCopy == nullptr || std::memcmp(device->devmodeCopy, given, claimed) != 0)
    Fail("the device mode's copy");
  const uint8_t *own = device->settings->buffer;
  if (Get16(own + offsetof(DEVMODEW, dmSize)) != kPublicDevmodeSize ||
      Get16(own + offsetof(DEVMODEW, dmDriverExtra)) != kPrivateDevmodeSize ||
      CfgBufGetPrivateSize(own) != kPrivateDevmodeSize)
    Fail("the context's device mode");
  if (gdi.ulLogPixelsX == 0 || gdi.ulLogPixelsX != device->state.resolution) Fail("the resolution");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static HANDLE printer = melv::fuzz::OpenGrFuzzPrinter();
  if (size < kSizesEnd) return 0;
  const size_t claimed = size_t{Get16(data + offsetof(DEVMODEW, dmSize))} + Get16(data + offsetof(DEVMODEW, dmDriverExtra));
  const size_t block = claimed < kSizesEnd ? kSizesEnd : claimed;
  auto *devmode = static_cast<uint8_t *>(malloc(block));
  if (!devmode) return 0;
  std::memset(devmode, 0, block);
  std::memcpy(devmode, data, size < block ? size : block);
  const std::vector<uint8_t> given(devmode, devmode + block);
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  DHPDEV device = DrvEnablePDEV(reinterpret_cast<DEVMODEW *>(devmode), nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                                reinterpret_cast<ULONG *>(&gdi), sizeof dev, &dev, nullptr, nullptr, printer);
  if (device != nullptr) {
    CheckDevice(reinterpret_cast<DriverPdev *>(device), given.data(), claimed, gdi);
    DrvDisablePDEV(device);
  } else if (Get16(given.data() + offsetof(DEVMODEW, dmSize)) >= kSizesEnd) {
    Fail("a readable device mode was refused");
  }
  if (std::memcmp(devmode, given.data(), block) != 0) Fail("the caller's device mode changed");
  free(devmode);
  return 0;
}
