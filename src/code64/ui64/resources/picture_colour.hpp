// Colours of the UI's pictures: the colour balance a picture control sets,
// the display palette of an 8-bit display, and the common controls' version
// the themed drawing asks for.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// The colour (COLORREF) adjusted by the context's six balance values
// (lightness, contrast, saturation, red, green, blue; 50 neutral); with
// grey the colour becomes its grey. All six at 50 and no grey: the colour
// unchanged.
uint32_t UiAdjustPictureColor(SettingsContext *context, uint32_t colour, int grey);

// The display palette, process-wide. Without a device context: 1 when the
// display is palette-based (tested once per process), else 0. On a display
// that is not: nothing, 0. Otherwise index >= 0 stores the colour as that
// entry of the 256 (answer 0); a negative index makes a palette of the
// entries, selects it into dc in the foreground, realises it and answers
// the palette selected before (the caller selects that back and deletes
// the one it gets in exchange).
intptr_t UiGetDisplayPalette(HDC dc, int index, uint32_t colour);
// Forgets the display test, so the next call asks the display again (tests
// that change the display between cases).
void UiForgetDisplayPaletteTest();

// comctl32.dll's version as major x 100 + minor, 0 when it cannot be read.
int UiGetCommonControlsVersion();
