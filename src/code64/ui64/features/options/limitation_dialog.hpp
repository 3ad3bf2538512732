// The LIMITATION and LIMITATION_STATUS dialogs of module 9.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings_context.hpp"

// Messages of the two dialogs → non-zero when handled (a Cancel of the
// confirmation keeps the LIMITATION dialog open).
intptr_t PgLimitationOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second);
// The N-up text: every N-up kind the EDIT page offers (one a line) while
// all kinds are to be listed, else the locked kind's text.
std::u16string PgLimitationNupText(SettingsContext *context);
