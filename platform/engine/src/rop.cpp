// ROP3 evaluation. The common codes have a loop of their own; every other
// code is the OR of its minterms: bit m of the code set means the result is 1
// where P, S and D equal the bits of m (P in bit 2, S in bit 1, D in bit 0).
#include "rop.hpp"

namespace eng {

namespace {

template <typename Op>
void each(const uint32_t *p, const uint32_t *s, const uint32_t *d, uint32_t *out, size_t count, Op op) {
  for (size_t i = 0; i < count; ++i) out[i] = op(p[i], s[i], d[i]);
}

void minterms(uint8_t rop, const uint32_t *p, const uint32_t *s, const uint32_t *d, uint32_t *out, size_t count) {
  // Per minterm, the value XORed into each input so that the wanted bit
  // pattern reads as all ones.
  uint32_t flip_p[8], flip_s[8], flip_d[8];
  int terms = 0;
  for (int m = 0; m < 8; ++m) {
    if (((rop >> m) & 1) == 0) continue;
    flip_p[terms] = (m & 4) != 0 ? 0u : ~0u;
    flip_s[terms] = (m & 2) != 0 ? 0u : ~0u;
    flip_d[terms] = (m & 1) != 0 ? 0u : ~0u;
    ++terms;
  }
  for (size_t i = 0; i < count; ++i) {
    uint32_t result = 0;
    for (int t = 0; t < terms; ++t) result |= (p[i] ^ flip_p[t]) & (s[i] ^ flip_s[t]) & (d[i] ^ flip_d[t]);
    out[i] = result;
  }
}

}  // namespace

void rop_row(uint8_t rop, const uint32_t *p, const uint32_t *s, const uint32_t *d, uint32_t *out, size_t count) {
  using u = uint32_t;
  switch (rop) {
    case 0x00:  // BLACKNESS
      return each(p, s, d, out, count, [](u, u, u) { return 0u; });
    case 0xFF:  // WHITENESS
      return each(p, s, d, out, count, [](u, u, u) { return ~0u; });
    case 0xCC:  // SRCCOPY
      return each(p, s, d, out, count, [](u, u sv, u) { return sv; });
    case 0x33:  // NOTSRCCOPY
      return each(p, s, d, out, count, [](u, u sv, u) { return ~sv; });
    case 0xF0:  // PATCOPY
      return each(p, s, d, out, count, [](u pv, u, u) { return pv; });
    case 0x0F:
      return each(p, s, d, out, count, [](u pv, u, u) { return ~pv; });
    case 0xAA:
      return each(p, s, d, out, count, [](u, u, u dv) { return dv; });
    case 0x55:  // DSTINVERT
      return each(p, s, d, out, count, [](u, u, u dv) { return ~dv; });
    case 0x88:  // SRCAND
      return each(p, s, d, out, count, [](u, u sv, u dv) { return sv & dv; });
    case 0xEE:  // SRCPAINT
      return each(p, s, d, out, count, [](u, u sv, u dv) { return sv | dv; });
    case 0x66:  // SRCINVERT
      return each(p, s, d, out, count, [](u, u sv, u dv) { return sv ^ dv; });
    case 0x44:  // SRCERASE
      return each(p, s, d, out, count, [](u, u sv, u dv) { return sv & ~dv; });
    case 0x11:  // NOTSRCERASE
      return each(p, s, d, out, count, [](u, u sv, u dv) { return ~(sv | dv); });
    case 0xBB:  // MERGEPAINT
      return each(p, s, d, out, count, [](u, u sv, u dv) { return ~sv | dv; });
    case 0x5A:  // PATINVERT
      return each(p, s, d, out, count, [](u pv, u, u dv) { return pv ^ dv; });
    case 0xC0:  // MERGECOPY
      return each(p, s, d, out, count, [](u pv, u sv, u) { return pv & sv; });
    case 0xA0:
      return each(p, s, d, out, count, [](u pv, u, u dv) { return pv & dv; });
    case 0xFA:
      return each(p, s, d, out, count, [](u pv, u, u dv) { return pv | dv; });
    case 0xB8:  // PSDPxax: the pattern where S is 0, D where S is 1
      return each(p, s, d, out, count, [](u pv, u sv, u dv) { return pv ^ (sv & (dv ^ pv)); });
    case 0xE2:  // DSPDxax: the pattern where S is 1, D where S is 0
      return each(p, s, d, out, count, [](u pv, u sv, u dv) { return dv ^ (sv & (pv ^ dv)); });
    default:
      return minterms(rop, p, s, d, out, count);
  }
}

}  // namespace eng
