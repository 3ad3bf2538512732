// The owner-drawn push buttons (0x15, and 0x18 with a two-part caption):
// captions from the caption table or the two-part record, the face with the
// node's pictures, and the command handed to the node's action.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

intptr_t UiSetButtonCaption(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiSetJoinedCaption(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
intptr_t UiOnButtonCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uintptr_t first, intptr_t second);
// WM_MEASUREITEM and WM_DRAWITEM of the button.
intptr_t UiDrawButton(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                      uintptr_t first, intptr_t second);
// Hands every message to the control subclass once the window's user data
// holds the control record; before that answers 0.
LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
