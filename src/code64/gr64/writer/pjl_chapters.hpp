// The chapter lines of the job header (item 69 kdmFuncSelectChapter): the
// node's Boolean text, then, with chapters on, the trays the chapter list
// uses and one group of lines per chapter entry.
#pragma once

#include <cstdint>

#include "gr64/writer/pjl_text.hpp"

struct ChapterEntry;

// Entry n of a chapter list, none past its end (the settings library's
// RulGetChapterEntry in the driver).
using ChapterEntryGetter = ChapterEntry *(*)(SettingsContext *context, int n);

void OutWriteChapterSettings(SettingsContext *context, uint32_t value, DescriptionNode *node,
                             ChapterEntryGetter entryAt, PjlText *out);
