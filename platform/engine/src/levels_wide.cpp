// Sixteen 24-bit pixels a step (see levels_wide.hpp).
#include "levels_wide.hpp"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace eng {

#if defined(__x86_64__)

namespace {

// The shuffle that gathers byte `channel` of each of 16 pixels from one of
// the three 16-byte parts of 48 bytes (0x80: none from this part).
constexpr std::array<uint8_t, 16> gather(int channel, int part) {
  std::array<uint8_t, 16> mask{};
  for (int k = 0; k < 16; ++k) {
    // Byte `channel` of pixel k sits at 3k + channel of the 48 bytes; minus 16 x part, it is that
    // part's own index, kept only in 0-15. For channel 1, part 1: pixel 5 gives 16 - 16 = 0, and
    // pixel 0 gives 1 - 16, outside, so 0x80, which the shuffle turns into a zero byte.
    const int at = 3 * k + channel - 16 * part;
    mask[static_cast<size_t>(k)] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
  }
  return mask;
}

// Indexed by channel, then by part, and aligned to 16 bytes because channel() reads them with the
// aligned load.
alignas(16) constexpr std::array<uint8_t, 16> kGather[3][3] = {
    {gather(0, 0), gather(0, 1), gather(0, 2)},
    {gather(1, 0), gather(1, 1), gather(1, 2)},
    {gather(2, 0), gather(2, 1), gather(2, 2)},
};

// A byte's bits in the opposite order: the first pixel in the top bit.
constexpr auto kReversed = [] {
  // Bit b of v moves to bit 7 - b, so 0x01 becomes 0x80 and 0x03 becomes 0xC0; the movemask of the
  // byte comparisons below puts pixel k in bit k.
  std::array<uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
    table[v] = static_cast<uint8_t>(r);
  }
  return table;
}();

// Each mask leaves zero in the lanes the other two fill, so the OR of the three shuffles holds
// byte c of all 16 pixels in pixel order.
__attribute__((target("ssse3"))) __m128i channel(int c, __m128i a, __m128i b, __m128i d) {
  const auto mask = [c](int part) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(kGather[c][part].data()));
  };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask(0)), _mm_shuffle_epi8(b, mask(1))),
                      _mm_shuffle_epi8(d, mask(2)));
}

// (w02.first x byte 0 + 601 x byte 1 + w02.second x byte 2) >> 10 of 8
// pixels whose bytes are widened to 16 bits.
__attribute__((target("ssse3"))) __m128i levels8(__m128i c0, __m128i c1, __m128i c2, __m128i w02, __m128i w1) {
  const __m128i zero = _mm_setzero_si128();
  // Interleaving c0 with c2, and c1 with zero, lets one multiply-add per pair give w0 x c0 + w2 x
  // c2 and 601 x c1 in 32 bits; w1 holds 601 and 0 in each 16-bit pair.
  const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(c0, c2), w02),
                                    _mm_madd_epi16(_mm_unpacklo_epi16(c1, zero), w1));
  const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(c0, c2), w02),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(c1, zero), w1));
  // The largest sum is 1024 x 255, which shifted is 255, so the signed pack to 16 bits never
  // saturates.
  return _mm_packs_epi32(_mm_srli_epi32(low, 10), _mm_srli_epi32(high, 10));
}

__attribute__((target("ssse3"))) size_t dither_ssse3(const uint8_t *p, size_t count, bool red_first,
                                                     ThresholdRow thresholds, OneBitValues values, uint8_t *bits) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  // Weights of bytes 0 and 2 in pairs, and of byte 1.
  const __m128i w02 = red_first ? _mm_set1_epi32(306 | (117 << 16)) : _mm_set1_epi32(117 | (306 << 16));
  const __m128i w1 = _mm_set1_epi32(601);
  size_t i = 0;
  // Stops before a last group of fewer than 16 pixels, which the caller's own loops dither.
  for (; i + 16 <= count; i += 16, p += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
    unsigned whites;
    // If every byte is 255, each pixel's level is (306 + 601 + 117) x 255 >> 10 = 255; if no bit
    // is set anywhere, each level is 0.
    const __m128i all = _mm_and_si128(_mm_and_si128(a, b), d), any = _mm_or_si128(_mm_or_si128(a, b), d);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones)) == 0xFFFF) {
      whites = 0xFFFF;  // level 255: white against every threshold
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
      whites = 0;  // level 0: black against every threshold
    } else {
      const __m128i c0 = channel(0, a, b, d), c1 = channel(1, a, b, d), c2 = channel(2, a, b, d);
      const __m128i white = _mm_cmpeq_epi8(c0, ones);
      // A lane is pure when its three channels are equal and all 0 or all 255, so its level is
      // exactly 0 or 255.
      const __m128i pure = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(c0, c1), _mm_cmpeq_epi8(c1, c2)),
                                         _mm_or_si128(white, _mm_cmpeq_epi8(c0, zero)));
      if (_mm_movemask_epi8(pure) == 0xFFFF) {
        // Only white and black pixels.
        whites = static_cast<unsigned>(_mm_movemask_epi8(white));
      } else {
        const __m128i low = levels8(_mm_unpacklo_epi8(c0, zero), _mm_unpacklo_epi8(c1, zero),
                                    _mm_unpacklo_epi8(c2, zero), w02, w1);
        const __m128i high = levels8(_mm_unpackhi_epi8(c0, zero), _mm_unpackhi_epi8(c1, zero),
                                     _mm_unpackhi_epi8(c2, zero), w02, w1);
        const __m128i levels = _mm_packus_epi16(low, high);
        // The saturated difference is zero whenever level <= threshold, so it is non-zero exactly
        // when level > threshold, the comparison levels.cpp makes.
        const __m128i above = _mm_subs_epu8(levels, _mm_loadu_si128(reinterpret_cast<const __m128i *>(thresholds.at(i))));
        // Inverting the lanes whose difference was zero leaves pixel k's white flag in bit k of
        // the low 16 bits.
        whites = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, zero))) & 0xFFFFu;
      }
    }
    // Pixels 0-7 go to byte i / 8 and pixels 8-15 to the next, each reversed so its first pixel is
    // in the top bit.
    bits[i / 8] = values.byte(kReversed[whites & 0xFF]);
    bits[i / 8 + 1] = values.byte(kReversed[whites >> 8]);
  }
  return i;
}

}  // namespace

size_t dither_levels_wide(const uint8_t *levels, size_t count, ThresholdRow thresholds, OneBitValues values,
                          uint8_t *bits) {
  // Byte comparisons the processor has everywhere: level > threshold where
  // the saturated difference is not zero.
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i *>(levels + i));
    unsigned whites;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(level, ones)) == 0xFFFF) {
      whites = 0xFFFF;  // level 255: white against every threshold
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(level, zero)) == 0xFFFF) {
      whites = 0;  // level 0: black against every threshold
    } else {
      const __m128i above =
          _mm_subs_epu8(level, _mm_loadu_si128(reinterpret_cast<const __m128i *>(thresholds.at(i))));
      whites = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, zero))) & 0xFFFFu;
    }
    bits[i / 8] = values.byte(kReversed[whites & 0xFF]);
    bits[i / 8 + 1] = values.byte(kReversed[whites >> 8]);
  }
  return i;
}

size_t dither_24bit_wide(const uint8_t *pixels, size_t count, bool red_first, ThresholdRow thresholds,
                         OneBitValues values, uint8_t *bits) {
  // The processor check is made once, at the first call.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  // A result of zero leaves the whole row to the caller's eight-pixel loop.
  return shuffles ? dither_ssse3(pixels, count, red_first, thresholds, values, bits) : 0;
}

#else

// Off x86-64, both report zero pixels done, so callers start at the first pixel.
size_t dither_24bit_wide(const uint8_t *, size_t, bool, ThresholdRow, OneBitValues, uint8_t *) { return 0; }
size_t dither_levels_wide(const uint8_t *, size_t, ThresholdRow, OneBitValues, uint8_t *) { return 0; }

#endif

}  // namespace eng
