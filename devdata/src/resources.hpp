// devdata's own resources: its version record and its bitmaps.
//
// Seam: these wait on the platform layer's resource and version-information
// functions. Until the layer offers them, every call fails with
// PAT_ERROR_MISSING and the exports built on them report that.
#pragma once

#include <cstdint>

#include "plat/types.h"

// The module's file version from its version resource, packed a byte per
// part (1.0.16.0 gives 0x01001000). 0, or the error to report.
uint32_t PatReadModuleVersion(HMODULE module, uint32_t *packed);
// A bitmap object of the module's bitmap resource; null with the last
// error set.
void *PatLoadModuleBitmap(HMODULE module, const char *name);
// The packed device-independent bitmap resource, read-only; null with the
// last error set.
const void *PatFindModuleBitmap(HMODULE module, const char *name);
