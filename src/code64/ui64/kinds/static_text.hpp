// Static texts, group boxes and the window text of push buttons: the
// node's choices name format strings filled with the item's value.
#pragma once

#include "core/settings_context.hpp"

void UiShowStaticText(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
