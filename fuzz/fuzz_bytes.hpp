// Reading little-endian fields out of the byte buffers the fuzz targets
// check (device modes, settings buffers), without alignment assumptions.
#pragma once

#include <cstdint>
#include <cstring>

namespace melv::fuzz {

inline uint16_t Get16(const uint8_t *at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace melv::fuzz
