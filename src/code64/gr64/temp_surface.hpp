// Scratch engine bitmaps of the physical device: the image writers bring a
// source into a format, size or orientation the printer takes through one.
#pragma once

#include "plat/engine/surface.h"

struct PdevWriterState;

// A locked, top-down bitmap of width x height pixels in `format` (BMF_1BPP,
// BMF_4BPP, BMF_8BPP or BMF_24BPP), its pixels not zero-filled, associated
// with the engine device of the state's physical device once it has one;
// null when it cannot be had, and then no surface is left behind. The caller gives it
// back with GrDeleteTempSurface.
SURFOBJ *GrCreateTempSurface(PdevWriterState *state, HSURF *handle, LONG width, LONG height, ULONG format);
// Unlocks and deletes a surface of GrCreateTempSurface; null is ignored.
void GrDeleteTempSurface(SURFOBJ *surface, HSURF handle);
