// Work-area state of the chapter module: the chapter list and whether the
// chapter data of the per-printer ini has been loaded into this context.
#pragma once

#include <cstdint>

struct ChapterEntry;

struct ChapterState {
  // wdmChapterMax + 1 entries, allocated zero-filled on first use and freed
  // when the feature modules are detached.
  ChapterEntry *list;
  uint16_t capacity;  // entries in use by the list above, wdmChapterMax at allocation
  uint8_t loaded;     // cleared at module attach
  // The entry the numeric interface's handle has selected for deletion;
  // one handle owns one context, so its index lives here.
  int32_t selected;
  // melvui's chapter dialog: wdmChapterNum before its last delete or clear,
  // which a Cancel brings back.
  uint32_t savedRowCount;
};
