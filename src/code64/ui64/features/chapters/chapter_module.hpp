// melvui's feature module 5, covers, slip sheets and chapters: its command,
// control and event callbacks in the UI's module table. The settings side
// of the module (the chapter table's storage and rules) is the settings
// library's; these callbacks serve the dialogs over it and hand it every
// command and event they do not answer themselves.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Commands 300 add, 301 delete and 302 clear of the chapter dialog (→ 1),
// and the media copies 303-307 of the settings library.
uint32_t PgChapterOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
// Messages of the cover, slip-sheet, back-cover and reverse-cover dialogs
// (tray choices and labels) and of the chapter overview and chapter dialog
// (tray choice, labels, page list, chapter lists, chapter check box)
// → non-zero when handled; 0 for other pages.
intptr_t PgChapterOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// The module's events; the private block holds the table copy the settings
// history keeps (events 26 and 27).
uint32_t PgChapterOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
