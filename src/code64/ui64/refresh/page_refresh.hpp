// The page initialisation (binding every control of a context's pages to
// its item and node, the item update classes, the shared bindings, cursors
// and brushes, the preset name and the stamp checks) and the incremental
// refresh of one page (rebuilding, hidden and disabled states from the
// rules, lock indicators, values, focus).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// Once per context (the given page's, else the first page's, controls
// having nodes marks it done): the update classes and shared bindings
// (UiMarkItemRefreshFlags), every control bound to its item and node, the
// custom sizes, cursors and brushes, the preset name and comment, the
// stamp and user-macro checks; the change states cleared and the settings
// pushed on the history.
void UiInitPages(SettingsContext *context, PageDescriptor *page);
// The item update masks (paper and output-option classes), the control
// flags by control id and the bindings several pages share.
void UiMarkItemRefreshFlags(SettingsContext *context);
// Brings one page up to date; full = 1 treats every item as changed.
// Nothing without a page, while the page initialises or while a refresh
// runs already.
void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int full);
// What the page initialisation made for the context (brushes, the lock
// default image), freed when the UI releases it.
void UiReleasePageResources(SettingsContext *context);

// The lock indicator of a control: a 20 x 20 bitmap static at the
// control's left, top-aligned when the control is taller than 20, else
// bottom-aligned; null when the control or page has no window.
HWND UiCreateLockIndicator(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// Whether the control has an indicator window, and their removal.
bool UiHasLockIndicator(PageDescriptor *page, ControlDescriptor *control);
void UiDestroyLockIndicators(PageDescriptor *page, ControlDescriptor *control);
