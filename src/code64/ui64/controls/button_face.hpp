// The face of an owner-drawn button: filled in the button-face colour with
// a two-line 3-D frame (sunken when pressed), its caption and a focus
// rectangle. The driver-drawn scroll bar draws its end buttons and thumb
// with it too. Also the etched text of a disabled button and the solid
// frame of a spin.
#pragma once

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

// Draws the face into rect of dc; with a window, its caption as the
// context's button-caption word names it ("..." for 0, none for 0xFFFF,
// else that string; a caption "<" or ">" is a filled triangle) → the
// caption's width in pixels, 0 without a window.
int UiDrawButtonFace(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HWND window, HDC dc,
                     const RECT *rect, int pressed, int focused);

// Fills rect of dc and draws its 1-pixel outline, both in colour.
void UiDrawSpinFrame(HDC dc, const RECT *rect, COLORREF colour);

// A disabled control's text: in white one pixel right and below, then in
// the grey text colour at its place; the text colour is put back.
void UiDrawDisabledText(HDC dc, const char16_t *text, int length, const RECT *rect, UINT format);
