// A module's own resources as devdata reads them: its version record and
// its bitmaps, found through the module itself (its load base and its file
// name), so a copy loaded from any folder or with plain dlopen finds them.
// Resource names arrive as narrow text in the machine's code page.
#pragma once

#include <cstdint>

#include "plat/types.h"

// The module's file version from its version resource, packed a byte per
// part (1.0.16.0 gives 0x01001000). 0, or the error to report: the layer's
// last error of the step that failed, or PAT_ERROR_MISSING when it left
// none (then also for a null module).
uint32_t PatReadModuleVersion(HMODULE module, uint32_t *packed);
// A bitmap object of the module's bitmap resource; null with the last
// error set.
void *PatLoadModuleBitmap(HMODULE module, const char *name);
// The packed device-independent bitmap resource, read-only; null with the
// last error set.
const void *PatFindModuleBitmap(HMODULE module, const char *name);
