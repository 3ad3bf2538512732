// The tray choices and value labels of the cover, slip-sheet, back-cover,
// reverse-cover and chapter dialogs.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// WM_INITDIALOG of a tray choice (2440, 2443, 2752, 2846, 2771): the trays
// the rules allow, the printer's default for the sheet (or the trays
// serving a chapter role) marked by its label, the item's tray selected
// → 1, the control taken over. 0 for any other control or message.
intptr_t PgHandleTrayCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message);
// A value label of these dialogs painted for the tray kind of its item's
// option (the page's tray choice's item when the label has none) in the
// label's mode → the painter's answer; 0 for any other control.
intptr_t PgHandleValueLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message);
