// Small operations the page engine shares: the end-of-dialog bookkeeping,
// context help, the hit test of clickable pictures, text measuring and two
// message helpers.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

// Releases the rule-dialog guard when forced, on PSN_APPLY or PSN_RESET, or
// on WM_COMMAND 1, 2, 6, 7 or 8.
void UiIsDialogEndCommand(SettingsContext *context, uint32_t message, uintptr_t wParam, intptr_t lParam, int force);

// The context's page shown in window, else null.
PageDescriptor *UisFindPageByWindow(SettingsContext *context, HWND window);

// Help for a control of a page (WM_HELP, else the context menu form), not
// for a hidden control; a group box's menu belongs to the page.
void UiShowContextHelp(HWND pageWindow, HWND controlWindow, uint32_t message);

// The first clickable area (key 0 ends the table) whose conditions hold and
// whose rectangle, moved by its shifts, holds the point; a negative x tests
// a mirrored rectangle (right <= x < left). The moved rectangle is copied
// to rect when given. Null when none is hit.
const PictureAreaEntry *UiHitTestPicture(SettingsContext *context, RECT *rect, POINT point,
                                         const PictureAreaEntry *entries);

// The extent of text; without one the font's average character width and
// height.
void UiMeasureText(HDC dc, const char16_t *text, SIZE *size);

// The notification code of a WM_COMMAND (bits 16-31 of wParam).
uint16_t UiGetCommandNotifyCode(uintptr_t wParam);
int UiIsSameHandle(const void *ignored, const void *a, const void *b);
