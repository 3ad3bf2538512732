// Whether the user of a context may write the printer's data, asked the way
// the device-option fetch asks it: by reading "BidiFlag" and writing the
// same value back.
#pragma once

#include "core/settings_context.hpp"

inline constexpr const char16_t *kBidiFlagValue = u"BidiFlag";

// → 1 when "BidiFlag" (4 bytes) could be read and written back unchanged.
int PerCanWritePrinterData(SettingsContext *context);
