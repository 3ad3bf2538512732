// How the device shows a solid colour: the engine halftones every colour
// itself, so the driver keeps no dither cells of its own.
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"

// DCR_HALFTONE also for a device that fails its check (which sets
// ERROR_INVALID_PARAMETER): the engine's own halftoning touches nothing of
// the device, and there is no failure value to give.
ULONG APIENTRY DrvDitherColor(DHPDEV device, ULONG, ULONG, ULONG *) {
  GrCheckedPdev(device);
  return DCR_HALFTONE;
}
