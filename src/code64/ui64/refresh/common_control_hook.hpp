// The control hook every control message meets before the feature modules'
// callbacks. It only relabels a few controls when their page initialises,
// and never claims a message.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// On WM_INITDIALOG of a page (no control): the edit page names its stamp
// choice "stamp / overlay" while the overlay button is offered, and the
// printer-option dialog puts its two feed-direction labels in the order of
// the machine's feed. → 0 always, so the modules still see the message.
intptr_t UiCommonControlHook(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message);
