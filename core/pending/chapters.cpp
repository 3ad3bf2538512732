// Least behaviour of the chapter list until the chapter module exists: no
// entries.
#include "core/pending.hpp"

ChapterEntry *RulGetChapterEntry(SettingsContext *, int) { return nullptr; }
