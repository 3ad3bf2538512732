// What melvpages reads back from a drawn window: its class and text in
// UTF-8 and the entries of a list, combo, list view or tree.
#pragma once

#include <string>

#include "plat/window.h"

namespace melv::pages {

// UTF-8 of a UTF-16 text, line breaks and tabs as spaces (one line of a
// table or report).
std::string Narrow(const char16_t *text);

std::string ClassOf(HWND window);
std::string TextOf(HWND window);

// The entries of a list, combo, list view or tree; -1 for other classes.
int EntriesOf(HWND control, const std::string &kind);

// The text a control shows, whole: its window text, or for a list of
// strings (which has none) its first entry.
std::string ShownTextOf(HWND control, const std::string &kind, int entries);

}  // namespace melv::pages
