// A control's label: the templates place the text naming a field directly
// before the field, as a static text without an id of its own, so the label
// shows and hides with its field.
#pragma once

#include "plat/window.h"

// The label of a control window: the previous sibling when that is a static
// text without an id; null when the control has none.
HWND UiLabelOfControl(HWND control);

// Shows or hides a control window (`how`: SW_SHOW or SW_HIDE) and brings
// its label to the same state, which the page's layout may have shown.
void UiShowControlWithLabel(HWND control, int how);
