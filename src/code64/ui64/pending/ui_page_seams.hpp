// The page initialisation and the page refresh as far as the page
// procedures need them, until the page refresh is built.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// Once per context (the page's, else the first page's, controls having
// nodes marks it done): every control bound to its item and node by name
// index (a caption of 0 becomes the control id), the hand cursors, the
// button-face colour and its brush and a white brush, the change states
// cleared and the settings pushed on the history.
void UiInitPages(SettingsContext *context, PageDescriptor *page);
// Clears the change states and shows every control's value through its
// kind. Nothing without a page or while the page initialises.
void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int full);
// What the page initialisation made for the context (brushes, the lock
// default image), freed when the UI releases it.
void UiReleasePageResources(SettingsContext *context);
