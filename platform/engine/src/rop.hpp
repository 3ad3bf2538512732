// The ROP3 evaluator: any of the 256 codes over rows of pattern, source and
// destination pixel values, bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/types.h"

namespace eng {

// Whether a ROP3 code's result depends on the pattern, the source or the
// destination: whether flipping that input ever changes the truth table.
constexpr bool rop_uses_pattern(uint8_t rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
constexpr bool rop_uses_source(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
constexpr bool rop_uses_dest(uint8_t rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

// The ROP3 of a binary mix code: its truth table over pen and target, with
// the source not used.
inline uint8_t rop3_of_mix(ULONG mix) {
  const ULONG table = (mix - 1) & 0xF;  // bit (P << 1 | D) is the result
  uint8_t rop = 0;
  for (int m = 0; m < 8; ++m) {
    const int p = (m >> 2) & 1, d = m & 1;
    if (((table >> ((p << 1) | d)) & 1) != 0) rop = static_cast<uint8_t>(rop | (1 << m));
  }
  return rop;
}

// out[i] = rop(p[i], s[i], d[i]) for each bit; out may be d. Every input row
// must hold count values (zeros where the code does not use it); results are
// not cut to a pixel's bits.
void rop_row(uint8_t rop, const uint32_t *p, const uint32_t *s, const uint32_t *d, uint32_t *out, size_t count);

}  // namespace eng
