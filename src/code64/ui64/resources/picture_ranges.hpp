// Which resource library holds a picture id: the read-only range table the
// UI looks pictures up by, also read by the build-time picture generator so
// every picture lands in the library its id names. Header only: the
// generator includes it without linking melvui.
#pragma once

#include <cstdint>

inline constexpr int32_t kLanguageLibrary = 0;  // strings, dialogs, language-dependent pictures
inline constexpr int32_t kPictureLibrary = 1;   // the pictures every language shares
inline constexpr int32_t kNoPictureLibrary = -1;

struct PictureModuleRange {
  int32_t first;
  int32_t last;
  int32_t library;
};

// The first row containing an id decides; ended by a zero row.
inline constexpr PictureModuleRange kPictureModuleRanges[] = {
    {8213, 10000, kPictureLibrary}, {6001, 6228, kLanguageLibrary}, {6239, 6400, kLanguageLibrary},
    {7955, 7972, kLanguageLibrary}, {7983, 7999, kLanguageLibrary}, {8101, 8169, kLanguageLibrary},
    {8184, 8212, kLanguageLibrary}, {6229, 6238, kPictureLibrary},  {6401, 7954, kPictureLibrary},
    {7973, 7982, kPictureLibrary},  {8000, 8100, kPictureLibrary},  {8170, 8183, kPictureLibrary},
    {0, 0, 0},
};

// The library of a picture id, kNoPictureLibrary for an id in no range.
constexpr int32_t UiPictureLibraryOf(int64_t id) {
  for (const PictureModuleRange *row = kPictureModuleRanges; row->first != 0; ++row) {
    if (id >= row->first && id <= row->last) return row->library;
  }
  return kNoPictureLibrary;
}
