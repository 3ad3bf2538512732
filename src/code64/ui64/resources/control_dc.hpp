// The device context a control's picture is drawn on: the paint context a
// control's painting lent to the context, else the window's own, clipped to
// its client area.
#pragma once

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

HDC UiGetControlDC(SettingsContext *context, HWND window);
// Releases a context UiGetControlDC got from the window; the lent paint
// context stays with its owner.
void UiReleaseControlDC(SettingsContext *context, HWND window, HDC dc);
