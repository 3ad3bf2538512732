// One message in the control subclass procedure, as its handlers see it:
// the context, the page and the control, the control's and the page's
// windows, and the message itself.
#pragma once

#include "core/settings_context.hpp"
#include "plat/window.h"

struct SubclassCall {
  SettingsContext *context;
  PageDescriptor *page;
  ControlDescriptor *control;
  HWND window;
  HWND pageWindow;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The control's saved window procedure with the call's message, or with
// another one.
LRESULT UiCallSavedProcedure(const SubclassCall &call);
LRESULT UiCallSavedProcedureWith(const SubclassCall &call, UINT message, WPARAM wParam, LPARAM lParam);

// WM_LBUTTONUP (also a step button's space bar released): ends a repeat,
// turns the pressed cursor back, and runs clicks on pictures and on what
// they are linked to.
LRESULT UiSubclassRelease(const SubclassCall &call);
// WM_NCHITTEST: hover over clickable areas, the hand cursor and the hint.
LRESULT UiSubclassHitTest(const SubclassCall &call);
// WM_PAINT of pictures and of the driver-drawn scroll bar, with the windows
// above them clipped out.
LRESULT UiSubclassClippedPaint(const SubclassCall &call);
// WM_ERASEBKGND of pictures and picture lists.
LRESULT UiSubclassEraseBackground(const SubclassCall &call);
// WM_LBUTTONDOWN and WM_LBUTTONDBLCLK of the driver-drawn scroll bar.
LRESULT UiSubclassScrollClick(const SubclassCall &call);
// 32770 with a starting message: the step button's repeat loop → 0.
LRESULT UiRunStepRepeat(const SubclassCall &call);
// True when the client x of the driver-drawn scroll bar lies on an end
// button whose direction is at its limit.
bool UiIsOnScrollLimitArrow(const SubclassCall &call, int clientX);
