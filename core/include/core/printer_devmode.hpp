// The printer's stored default device mode.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The device mode of a PRINTER_INFO_2 block of `blockSize` bytes (as
// GetPrinterW filled it) when its size fields and the dmSize +
// dmDriverExtra bytes they state lie inside the block; null otherwise. A
// damaged or foreign store may hand out fewer bytes than a device mode
// claims: such a one counts as absent, so the defaults are used.
const uint8_t *PerDevmodeInBlock(const PRINTER_INFO_2W *info, uint32_t blockSize);

// Copies the printer's default device mode (PRINTER_INFO_2) over the
// context's current device mode when it has a non-zero dmSpecVersion,
// dmSize 220 and dmDriverExtra 1016, and answers whether the copy passes
// the own-size test (CfgIsOwnPrivateSize) → 1 or 0. Nothing is copied
// without a device mode of that shape that fits its block (0).
int PerLoadPrinterDevmode(SettingsContext *context);
