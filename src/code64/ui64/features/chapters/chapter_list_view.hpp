// The owner-drawn chapter lists (2800 on the chapter dialog, 2813 on the
// overview): a line per row the chapter table can hold.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// WM_INITDIALOG: the table's trays re-checked (event 11), a line per
// possible row, the first selected → 1.
intptr_t PgInitChapterList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control);
// WM_DRAWITEM meant for the list: the row's number, page or range text,
// kind, tray and print mode drawn → 1; 0 for anything else.
intptr_t PgDrawChapterList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, intptr_t second);
