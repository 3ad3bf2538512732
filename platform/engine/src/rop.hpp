// The ROP3 evaluator: any of the 256 codes over rows of pattern, source and
// destination pixel values, bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

// Whether a ROP3 code's result depends on the pattern, the source or the
// destination: whether flipping that input ever changes the truth table.
constexpr bool rop_uses_pattern(uint8_t rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
constexpr bool rop_uses_source(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
constexpr bool rop_uses_dest(uint8_t rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

// out[i] = rop(p[i], s[i], d[i]) for each bit; out may be d. Every input row
// must hold count values (zeros where the code does not use it); results are
// not cut to a pixel's bits.
void rop_row(uint8_t rop, const uint32_t *p, const uint32_t *s, const uint32_t *d, uint32_t *out, size_t count);

}  // namespace eng
