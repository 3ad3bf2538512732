// The wait window the UI shows while the printer is asked: for now a plain
// top-level window of the window layer with the text in it, until the UI's
// resources hold the wait dialog.
#pragma once

#include "plat/window.h"

// → the window, shown over the owner; null when it cannot be made.
HWND UiShowWaitDialog(HWND owner, const char16_t *text);
void UiCloseWaitDialog(HWND window);
