// The picture controls: 0x02 drawn from the item's value (printer, paper
// and preview pictures), 0x03 icons. The preset icon list draws its entries
// with the same drawing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// Show value of 0x02: invalidates the window; its WM_PAINT draws it.
void UiInvalidateControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Show value of 0x03: the resource icon of each allowed choice.
void UiShowPictureValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// A picture control, into its own window (no dc) or into rect of dc.
void UiDrawPictureControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc,
                          const RECT *rect);
