// Reading little-endian fields out of the byte buffers the fuzz targets
// check (device modes, settings buffers), without alignment assumptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/devmode.h"

namespace melv::fuzz {

inline uint16_t Get16(const uint8_t *at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A caller's device mode from the input bytes, in a block of exactly the
// size its dmSize and dmDriverExtra claim (at least the bytes that hold
// them; the rest zero), so a read past it is caught.
inline std::vector<uint8_t> ClaimedDevmodeBlock(const uint8_t *bytes, size_t length) {
  constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
  if (length < kSizesEnd) return {};
  const size_t claimed = size_t{Get16(bytes + offsetof(DEVMODEW, dmSize))} + Get16(bytes + offsetof(DEVMODEW, dmDriverExtra));
  std::vector<uint8_t> block(claimed < kSizesEnd ? kSizesEnd : claimed, 0);
  std::memcpy(block.data(), bytes, length < block.size() ? length : block.size());
  return block;
}

}  // namespace melv::fuzz
