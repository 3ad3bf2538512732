// Stand-ins for the control kinds' own operations that the page, subclass
// and change procedures call directly, until the kinds are built: each does
// nothing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// A picture control, into its own window (no dc) or into rect of dc.
void UiDrawPictureControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc,
                          const RECT *rect);
