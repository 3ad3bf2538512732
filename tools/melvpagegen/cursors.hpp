// The UI's two cursors, drawn here: the hand over a clickable picture
// (8000) and the hand that presses it (8001), as .cur files of one 32 x 32
// image of 1 bit with its mask.
#pragma once

#include <cstdint>
#include <vector>

namespace pagegen {

inline constexpr int kHandCursor = 8000;
inline constexpr int kPressedCursor = 8001;

// The bytes of the .cur file of one of the two cursors.
std::vector<uint8_t> cursor_file(int id);

}  // namespace pagegen
