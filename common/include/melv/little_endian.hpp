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

}  // namespace melv
