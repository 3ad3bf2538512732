// Whether a settings file is in use by an entry of the preset or quality
// list, whatever spelling of its path the entry or the caller has.
#pragma once

#include "core/settings_context.hpp"

// Every entry's file gets "USED"=1 in its section "MELV", written through
// the entry's own path; the given file's mark is read, then every entry's
// mark is reset to 0 → 1 when the given file was marked (in use). An entry
// whose file is missing is left out, so no file is created by a mark.
int UiMarkUsedSettingsFiles(SettingsContext *context, const char16_t *path);
