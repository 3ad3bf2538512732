// The window procedure every subclassed control of a page gets.
#pragma once

#include "plat/window.h"

LRESULT CALLBACK UiControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
