// What the last file dialog returned, for the presets module: the path
// buffer of the work area (the dialog's file buffer as it ended, several
// names as "folder name1 name2 ...") and the offset of the first name in
// it, which the open dialog reports.
#pragma once

#include "core/settings_context.hpp"

// The context's path buffer (kFileDialogPathChars), null without a work area.
char16_t *PgGetWorkPathBuffer(SettingsContext *context);
// The offset, in characters, of the first file name in that path: one
// value for the process, as the dialog that set it ran on the UI thread.
void PgSetLastFileDialogSlot(int offset);
int PgGetLastFileDialogSlot();
