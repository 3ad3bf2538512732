// Pixel values to colours and back, for each palette layout.
#include "colour.hpp"

#include <bit>

#include "pixels.hpp"

namespace eng {

namespace {

// The 8-bit level of the field under mask in value.
uint8_t field_to_level(ULONG value, ULONG mask) {
  // With eight or more bits the field keeps only its top eight. A narrower field is scaled and
  // rounded to 0-255. For a 5-bit field, 16 gives (16*255+15)/31 = 132 and 31 gives 255.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t field = (value & mask) >> shift;
  if (bits >= 8) return static_cast<uint8_t>(field >> (bits - 8));
  const uint32_t top = (uint32_t{1} << bits) - 1;
  return static_cast<uint8_t>((field * 255u + top / 2) / top);
}

ULONG level_to_field(uint8_t level, ULONG mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  uint32_t field;
  // This is the inverse of field_to_level. A wide field gets the level in its top eight bits and
  // zeros below. A narrow one is scaled and rounded: level 132 in 5 bits gives (132*31+127)/255 =
  // 16, so 5-bit values survive a round trip.
  if (bits >= 8) {
    field = uint32_t{level} << (bits - 8);
  } else {
    const uint32_t top = (uint32_t{1} << bits) - 1;
    field = (uint32_t{level} * top + 127u) / 255u;
  }
  // The final mask drops any bits shifted past the field.
  return (field << shift) & mask;
}

Rgb from_red_low(ULONG v) {
  return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

Rgb from_blue_low(ULONG v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

constexpr ULONG kMask555[3] = {0x7C00, 0x03E0, 0x001F};

}  // namespace

Rgb decode_colour(const PaletteData &palette, ULONG value) {
  switch (palette.mode) {
    case PAL_INDEXED:
      // Entries hold red in the low byte, so an index within count decodes like PAL_RGB.
      return value < palette.count ? from_red_low(palette.colors[value]) : Rgb{0, 0, 0};
    case PAL_RGB:
      return from_red_low(value);
    case PAL_BGR:
      return from_blue_low(value);
    case PAL_BITFIELDS:
      return Rgb{field_to_level(value, palette.masks[0]), field_to_level(value, palette.masks[1]),
                 field_to_level(value, palette.masks[2])};
    default:
      return Rgb{0, 0, 0};
  }
}

ULONG encode_colour(const PaletteData &palette, Rgb c) {
  switch (palette.mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // The search uses squared distance in RGB, at most 3*255*255, which fits in 32 bits. The
      // strict less-than keeps the lower index on a tie, and an exact match ends the search early.
      uint32_t best_distance = UINT32_MAX;
      for (ULONG i = 0; i < palette.count; ++i) {
        const Rgb e = from_red_low(palette.colors[i]);
        const int dr = int{e.r} - c.r, dg = int{e.g} - c.g, db = int{e.b} - c.b;
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
          best_distance = distance;
          best = i;
          if (distance == 0) break;
        }
      }
      return best;
    }
    case PAL_RGB:
      return ULONG{c.r} | ULONG{c.g} << 8 | ULONG{c.b} << 16;
    case PAL_BGR:
      return ULONG{c.b} | ULONG{c.g} << 8 | ULONG{c.r} << 16;
    case PAL_BITFIELDS:
      return level_to_field(c.r, palette.masks[0]) | level_to_field(c.g, palette.masks[1]) |
             level_to_field(c.b, palette.masks[2]);
    default:
      return 0;
  }
}

bool same_palette(const PaletteData &a, const PaletteData &b) {
  if (a.mode != b.mode) return false;
  switch (a.mode) {
    case PAL_INDEXED:
      if (a.count != b.count) return false;
      for (ULONG i = 0; i < a.count; ++i)
        if ((a.colors[i] & 0xFFFFFFu) != (b.colors[i] & 0xFFFFFFu)) return false;
      return true;
    case PAL_BITFIELDS:
      return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
    // PAL_RGB and PAL_BGR have a fixed layout, so equal modes are enough.
    default:
      return true;
  }
}

Rgb default_decode(ULONG format, ULONG value) {
  switch (format) {
    case BMF_16BPP:
      return Rgb{field_to_level(value, kMask555[0]), field_to_level(value, kMask555[1]),
                 field_to_level(value, kMask555[2])};
    case BMF_24BPP:
    case BMF_32BPP:
      return from_blue_low(value);
    default: {
      // A grey index scales truncating from 0 to top. With a top of 15, value 8 gives 8*255/15 =
      // 136.
      const uint32_t top = format_mask(format);
      const auto level = static_cast<uint8_t>(top == 0 ? 0 : (value & top) * 255u / top);
      return Rgb{level, level, level};
    }
  }
}

ULONG default_encode(ULONG format, Rgb c) {
  switch (format) {
    case BMF_16BPP:
      return level_to_field(c.r, kMask555[0]) | level_to_field(c.g, kMask555[1]) | level_to_field(c.b, kMask555[2]);
    case BMF_24BPP:
    case BMF_32BPP:
      return ULONG{c.b} | ULONG{c.g} << 8 | ULONG{c.r} << 16;
    default: {
      const uint32_t top = format_mask(format);
      // The rounded luminance maps white, whose luminance is 1024*255>>10 = 255, to top exactly.
      return (luminance(c) * top + 127u) / 255u;
    }
  }
}

}  // namespace eng
