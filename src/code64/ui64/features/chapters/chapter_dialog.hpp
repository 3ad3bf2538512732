// The cover, slip-sheet and chapter dialogs of feature module 5: the page
// and control ids they share, and the chapter dialog's table operations
// (add from the page list, delete, clear) with their list of chapters.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

struct ChapterPageList;

// The chapter list of the chapter page (control 2800 of page 1044); null
// without one or its window.
HWND PgChapterListWindow(SettingsContext *context);
// The row the list has selected, -1 for none.
int PgSelectedChapterRow(SettingsContext *context);

// Command 300: the page list of control 2776 read, checked, sorted and
// merged into the chapter table; a refusal is shown over the chapter page
// and the focus goes back to the edit. → 1 (the command is handled).
uint32_t PgAddChapterPages(SettingsContext *context);
// The numbers of a sorted page list merged into the table with the next
// entry's kind, tray and print mode → 0, the last row written selected; or
// 1 when refused: the message shown (10065, 12045, 12046, 10066, 10068),
// the table, tray count and use-tray items as before and the focus on the
// page-list edit.
uint32_t PgMergeChapterEntries(SettingsContext *context, const ChapterPageList *list);
// Commands 301 and 302, each once the user confirms (10064, 12001): the
// selected row removed (nothing without a selection), or every row; the row
// count before kept for Cancel.
void PgDeleteChapterEntry(SettingsContext *context);
void PgClearChapterEntries(SettingsContext *context);
// After the chapter page's OK: the distinct trays of the plain rows in
// order of first use into the use-tray items, their number into
// wdmChapterTrayNum (no limit checked here).
void PgAssignChapterTrayBits(SettingsContext *context);
// After its Cancel: the row count before the last delete or clear back.
void PgRestoreChapterRowCount(SettingsContext *context);
// The row count a Cancel goes back to, set when a dialog opens over the
// settings (a history push) and by delete and clear.
void PgKeepChapterRowCount(SettingsContext *context);
