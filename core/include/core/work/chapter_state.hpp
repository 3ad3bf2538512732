// Work-area state of the chapter module: the chapter list and whether the
// chapter data of the per-printer ini has been loaded into this context.
#pragma once

#include <cstdint>

#include "core/item_ids.hpp"

struct ChapterEntry;

inline constexpr uint32_t kMaxChapterTrays = 8;
// wdmChapterUseTray1-8: the trays in use, in order of first use.
inline constexpr uint16_t kChapterUseTrayItems[kMaxChapterTrays] = {
    melv::item::wdmChapterUseTray1, melv::item::wdmChapterUseTray2, melv::item::wdmChapterUseTray3,
    melv::item::wdmChapterUseTray4, melv::item::wdmChapterUseTray5, melv::item::wdmChapterUseTray6,
    melv::item::wdmChapterUseTray7, melv::item::wdmChapterUseTray8};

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
