// The printer's stored default device mode.
#pragma once

#include "core/settings_context.hpp"

// Copies the printer's default device mode (PRINTER_INFO_2) over the
// context's current device mode when it has a non-zero dmSpecVersion,
// dmSize 220 and dmDriverExtra 1016, and answers whether the copy passes
// the own-size test (CfgIsOwnPrivateSize) → 1 or 0. Nothing is copied
// without a device mode of that shape (0).
int PerLoadPrinterDevmode(SettingsContext *context);
