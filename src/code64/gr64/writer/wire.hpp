// Little-endian stores into a record being filled.
#pragma once

#include <cstdint>

#include "plat/types.h"

inline void PutU16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutI32(uint8_t *at, int32_t value) { PutU32(at, static_cast<uint32_t>(value)); }

inline void PutI16(uint8_t *at, int16_t value) { PutU16(at, static_cast<uint16_t>(value)); }

// The low 24 bits, low byte first.
inline void PutU24(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 3; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline constexpr uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }

// True when `bytes` more bytes at `out` stay within `limit`.
inline bool FitsBefore(const uint8_t *out, const uint8_t *limit, uint64_t bytes) {
  return out <= limit && bytes <= static_cast<uint64_t>(limit - out);
}

// A rectangle as four i32: left, top, right, bottom.
inline void PutRect(uint8_t *at, const RECTL &rect) {
  PutI32(at, rect.left);
  PutI32(at + 4, rect.top);
  PutI32(at + 8, rect.right);
  PutI32(at + 12, rect.bottom);
}
