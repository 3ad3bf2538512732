// The UI's wait dialog, shown while a device query runs: the modeless
// dialog template 4006 of the UI resource library, captioned with the
// printer name, its control 5005 holding the text of a string id.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// → the dialog, owned by the active window and shown; null when the
// template cannot be loaded. The second argument is not read. The text is
// loaded into the work area's scratch text.
HWND UiShowWaitDialog(SettingsContext *context, HWND unused, uint16_t stringId);
// Destroys the dialog (null: nothing). The first argument is not read.
void UiCloseWaitDialog(HWND unused, HWND window);
