// What the engine's own calls need to know of a driver's device.
#pragma once

#include "plat/engine/device.h"

namespace eng {

// The device's physical device; false for a handle that is not a live
// device (last error ERROR_INVALID_HANDLE).
bool device_physical(HDEV hdev, DHPDEV *dhpdev);
// The driver's entry point of that index, or null.
PFN device_function(HDEV hdev, ULONG index);
// What the driver reported of the device; false when it is not a live
// device or reported nothing of that kind.
bool device_gdi_info(HDEV hdev, GDIINFO *out);
bool device_dev_info(HDEV hdev, DEVINFO *out);
// The side of the halftone cell of the device (8 when the device is unknown
// or reported none).
LONG device_halftone_cell(HDEV hdev);

}  // namespace eng
