// Static texts, group boxes and the window text of push buttons: the
// node's choices name format strings filled with the item's value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_context.hpp"

// The last allowed choice whose string is not empty, used as a format with
// the item's option id, becomes the window text; a control without a node
// keeps its template text.
void UiShowStaticText(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);

// A resource format filled with one value: its first integer directive
// (flags, width, precision, h/l/ll, then d i u x X o) takes the value, "%%"
// is a percent sign, and every other directive (a second integer one, a
// text, a pointer, a star width) is printed as written. At most limit - 1
// characters.
std::u16string UiFormatWithValue(std::u16string_view format, int32_t value, size_t limit);
