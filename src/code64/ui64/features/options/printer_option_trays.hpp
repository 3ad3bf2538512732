// The tray list of the printer-option dialog: a four-column owner-drawn
// report list (tray, paper size, feed orientation, media type) whose
// selection is the tray the paper, media, orientation and lock controls
// edit.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Item base + k of tray kind k (the per-tray runs of 32 items); 0 (no
// item) for a kind past the runs, so such a tray never writes into the next
// run's items.
uint16_t PgTrayItem(uint16_t base, uint32_t kind);
// The tray kind of the selected tray (the option id in the list's item).
uint32_t PgSelectedTrayKind(SettingsContext *context);
// Builds the list unless it has rows or a page refresh runs: columns, one
// row per offered tray (the first selected), the availability bits of the
// trays, and the selected tray's values into the four controls → 1.
intptr_t PgBuildTrayList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list);
// Empties the list and builds it again.
void PgRebuildTrayList(SettingsContext *context, PageDescriptor *page);
// Redraws the list's rows.
void PgRepaintTrayList(PageDescriptor *page);
// The selected tray's paper, media, orientation and lock into the items of
// the page's four controls.
void PgLoadTrayControls(SettingsContext *context, PageDescriptor *page);
// Messages of the tray list itself (drawing, the selection notice).
intptr_t PgTrayListMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *list, uint32_t message,
                           uintptr_t first, intptr_t second);
