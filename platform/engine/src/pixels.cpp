// Reading and writing rows of pixels in the six bitmap formats.
#include "pixels.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace eng {

// The 32-bit cases copy whole values with memcpy. Only on a little-endian host does that put the
// low byte first, as the 16- and 24-bit cases do byte by byte.
static_assert(std::endian::native == std::endian::little, "pixel values are read as little-endian words");

// The 0 returned for an unknown format is what is_drawable and format_mask test for; a new format
// needs a case here before it can be drawn.
ULONG format_bits(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

bool is_drawable(const SURFOBJ *so) {
  if (so == nullptr || so->iType != STYPE_BITMAP || so->pvScan0 == nullptr) return false;
  if (format_bits(so->iBitmapFormat) == 0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return false;
  // lDelta is negative for a bitmap whose rows run upwards. It is widened before negating so that
  // the lowest LONG has a magnitude too.
  const int64_t step = so->lDelta < 0 ? -int64_t{so->lDelta} : int64_t{so->lDelta};
  // The step must hold the width rounded up to whole bytes: 1 bpp and width 10 need at least 2
  // bytes.
  return static_cast<uint64_t>(step) >= min_row_bytes(so->iBitmapFormat, so->sizlBitmap.cx);
}

// x and count are taken as non-negative; a negative one turns into a huge size_t.
void read_pixels(const SURFOBJ *so, LONG x, LONG y, LONG count, uint32_t *values) {
  const BYTE *row = scan_line(so, y);
  const size_t first = static_cast<size_t>(x);
  const size_t n = static_cast<size_t>(count);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (size_t i = 0; i < n; ++i) {
        const size_t bit = first + i;
        // The leftmost pixel sits in the byte's top bit: pixel 10 is byte 1, shifted right by 7 -
        // 2 = 5.
        values[i] = (row[bit >> 3] >> (7 - (bit & 7))) & 1u;
      }
      break;
    case BMF_4BPP:
      for (size_t i = 0; i < n; ++i) {
        const size_t nibble = first + i;
        const BYTE byte = row[nibble >> 1];
        // An even pixel is the high nibble, an odd one the low nibble.
        values[i] = (nibble & 1) != 0 ? byte & 0x0Fu : byte >> 4;
      }
      break;
    case BMF_8BPP:
      for (size_t i = 0; i < n; ++i) values[i] = row[first + i];
      break;
    case BMF_16BPP: {
      const BYTE *p = row + first * 2;
      for (size_t i = 0; i < n; ++i, p += 2) values[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8;
      break;
    }
    case BMF_24BPP: {
      const BYTE *p = row + first * 3;
      for (size_t i = 0; i < n; ++i, p += 3) values[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
      break;
    }
    case BMF_32BPP:
      std::memcpy(values, row + first * 4, n * 4);
      break;
    default:
      // An unknown format reads as zeros, so values is never left unset.
      std::fill_n(values, n, 0u);
      break;
  }
}

void write_pixels(SURFOBJ *so, LONG x, LONG y, LONG count, const uint32_t *values) {
  BYTE *row = scan_line(so, y);
  const size_t first = static_cast<size_t>(x);
  const size_t n = static_cast<size_t>(count);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (size_t i = 0; i < n; ++i) {
        const size_t bit = first + i;
        // Same bit order as reading: pixel 10 gets mask 0x80 >> 2 = 0x20 in byte 1.
        const BYTE mask = static_cast<BYTE>(0x80u >> (bit & 7));
        if ((values[i] & 1u) != 0)
          row[bit >> 3] |= mask;
        else
          row[bit >> 3] &= static_cast<BYTE>(~mask);
      }
      break;
    case BMF_4BPP:
      for (size_t i = 0; i < n; ++i) {
        const size_t nibble = first + i;
        BYTE &byte = row[nibble >> 1];
        const BYTE v = static_cast<BYTE>(values[i] & 0x0Fu);
        // The other pixel's nibble of the shared byte is kept.
        byte = (nibble & 1) != 0 ? static_cast<BYTE>((byte & 0xF0u) | v) : static_cast<BYTE>((byte & 0x0Fu) | v << 4);
      }
      break;
    case BMF_8BPP:
      for (size_t i = 0; i < n; ++i) row[first + i] = static_cast<BYTE>(values[i]);
      break;
    case BMF_16BPP: {
      BYTE *p = row + first * 2;
      for (size_t i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<BYTE>(values[i]);
        p[1] = static_cast<BYTE>(values[i] >> 8);
      }
      break;
    }
    case BMF_24BPP: {
      BYTE *p = row + first * 3;
      for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<BYTE>(values[i]);
        p[1] = static_cast<BYTE>(values[i] >> 8);
        p[2] = static_cast<BYTE>(values[i] >> 16);
      }
      break;
    }
    case BMF_32BPP:
      std::memcpy(row + first * 4, values, n * 4);
      break;
    default:
      // An unknown format writes nothing.
      break;
  }
}

void fill_pixels(SURFOBJ *so, LONG x, LONG y, LONG count, uint32_t value) {
  BYTE *row = scan_line(so, y);
  const size_t first = static_cast<size_t>(x);
  const size_t n = static_cast<size_t>(count);
  switch (so->iBitmapFormat) {
    case BMF_8BPP:
      std::memset(row + first, static_cast<int>(value & 0xFFu), n);
      return;
    case BMF_24BPP: {
      BYTE *p = row + first * 3;
      const BYTE b0 = static_cast<BYTE>(value), b1 = static_cast<BYTE>(value >> 8), b2 = static_cast<BYTE>(value >> 16);
      // When the three bytes match, as in 0x000000 or 0xFFFFFF, the whole run is one memset of n *
      // 3 bytes.
      if (b0 == b1 && b1 == b2) {
        std::memset(p, b0, n * 3);
        return;
      }
      for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
      }
      return;
    }
    case BMF_32BPP: {
      BYTE *p = row + first * 4;
      // A byte copy per pixel needs no 4-byte alignment of the row.
      for (size_t i = 0; i < n; ++i, p += 4) std::memcpy(p, &value, 4);
      return;
    }
    default: {
      // 1, 4 and 16 bits: whole bytes at once where the run covers them.
      const ULONG bits = format_bits(so->iBitmapFormat);
      // Leading pixels go one at a time up to a byte boundary, whole bytes take one memset, and
      // the trailing ones go one at a time. For 4 bpp with first 3 and n 6: pixel 3 alone, bytes 2
      // and 3 cover pixels 4 to 7, then pixel 8 alone.
      if (bits == 1 || bits == 4) {
        const size_t per_byte = 8 / bits;
        size_t i = 0;
        uint32_t one = value;
        while (i < n && (first + i) % per_byte != 0) {
          write_pixels(so, static_cast<LONG>(first + i), y, 1, &one);
          ++i;
        }
        const size_t whole = (n - i) / per_byte;
        if (whole != 0) {
          // The value is repeated through the byte: 4 bpp value 0x5 gives 0x55, and 1 bpp gives
          // all ones or all zeros.
          BYTE pattern = bits == 1 ? ((value & 1u) != 0 ? 0xFF : 0x00) : static_cast<BYTE>((value & 0xFu) * 0x11u);
          std::memset(row + (first + i) / per_byte, pattern, whole);
          i += whole * per_byte;
        }
        for (; i < n; ++i) write_pixels(so, static_cast<LONG>(first + i), y, 1, &one);
        return;
      }
      // 16 bpp, low byte first.
      BYTE *p = row + first * 2;
      for (size_t i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<BYTE>(value);
        p[1] = static_cast<BYTE>(value >> 8);
      }
      return;
    }
  }
}

RECTL intersect(const RECTL &a, const RECTL &b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // An empty overlap comes back as the all-zero rectangle rather than with crossed edges.
  if (is_empty(r)) return RECTL{0, 0, 0, 0};
  return r;
}

RECTL shifted(const RECTL &r, int64_t dx, int64_t dy) {
  // The sums are made in 64 bits and clamped, so a large shift cannot wrap round to the far side.
  const auto edge = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return RECTL{edge(r.left + dx), edge(r.top + dy), edge(r.right + dx), edge(r.bottom + dy)};
}

RECTL normalized(const RECTL &r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

}  // namespace eng
