// Click-to-cycle: a click on a picture moves its item to the next allowed
// choice of its node, wrapping to the first.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The click procedure of the picture kinds → 1 when it wrote a value.
intptr_t UiCycleToNextValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second);
