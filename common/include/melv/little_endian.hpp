// Little-endian fields appended to a byte buffer, as the file formats the
// tools and generators write (.bmp, .ico, resource images) lay them out.
#pragma once

#include <cstdint>
#include <vector>

namespace melv {

inline void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The 40-byte header of an image of an .ico or .cur file: its height counts
// the colour image and the mask below it.
inline void put_icon_image_header(std::vector<uint8_t> &out, uint32_t size, uint32_t bits, uint32_t colours) {
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);
  put16(out, 1);
  put16(out, bits);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  put32(out, colours);
  put32(out, 0);
}

}  // namespace melv
