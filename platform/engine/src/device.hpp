// What the engine's own calls need to know of a driver's device.
#pragma once

#include "plat/engine/device.h"

namespace eng {

// The device's physical device; false for a handle that is not a live
// device (last error ERROR_INVALID_HANDLE).
bool device_physical(HDEV hdev, DHPDEV *dhpdev);
// The driver's entry point of that index, or null.
PFN device_function(HDEV hdev, ULONG index);
// The side of the halftone cell of the device (8 when the device is unknown
// or reported none).
LONG device_halftone_cell(HDEV hdev);

}  // namespace eng
