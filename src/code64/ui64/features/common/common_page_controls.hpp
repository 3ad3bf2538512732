// melvui's common pages, the sheet pages' own choices and buttons: a tray,
// size or scale chosen on the preset and basic pages, the finishing page's
// default button, and the initial-settings page's option button and
// print-area choice.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// A WM_COMMAND from one of these controls → 1 when handled here, 0 when the
// module and the page engine are to go on (the option button and the
// print-area choice act first, then leave the command to the engine).
intptr_t PgCommonPageControlOnCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                      uint32_t message, uintptr_t first, intptr_t second);
