// The colour transforms an application makes on the printer: every created
// pair (transform and the destination profile it was made for) is kept
// until its own delete, the device's disable or a reset hands it on.
#pragma once

#include "plat/types.h"

struct DriverPdev;

// One created transform and its profile, in the device's pool.
struct ColorTransformPair {
  ColorTransformPair *next;
  HANDLE transform;
  HANDLE profile;
};

// Deletes every kept transform and closes its profile (the device's disable).
void GrReleaseColorTransforms(DriverPdev *device);
// Hands every kept pair of `from` to `to` (a device reset); false, with
// nothing moved, when `to` has no room for them.
bool GrMoveColorTransforms(DriverPdev *from, DriverPdev *to);
