// The .ico and .cur files that generators draw at build time: the file
// around its images (a cursor's entries carry the hot spot); each image
// starts with put_icon_image_header (melv/little_endian.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "melv/little_endian.hpp"

namespace melv {

// An .ico (cursor false) or .cur file of square images of the given sizes.
// Each directory entry carries the colour count and two words: an icon's
// planes and bit count, a cursor's hot spot.
inline std::vector<uint8_t> icon_file_of(bool cursor, const std::vector<std::vector<uint8_t>> &images,
                                         const std::vector<int> &sizes, uint8_t colours, uint16_t first,
                                         uint16_t second) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, cursor ? 2 : 1);
  put16(out, static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<uint8_t>(sizes[i]));
    out.push_back(static_cast<uint8_t>(sizes[i]));
    out.push_back(colours);
    out.push_back(0);
    put16(out, first);
    put16(out, second);
    put32(out, static_cast<uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto &image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace melv
