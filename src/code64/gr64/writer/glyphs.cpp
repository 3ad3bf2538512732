// The glyph compressor: zero skips, runs of 3 or more equal bytes, and
// literals that stop where a run or zeros would serve better.
#include "gr64/writer/glyphs.hpp"

#include <cstring>

namespace {

constexpr uint32_t kZeroSkipLimit = 15;  // field value meaning "15 or more"
constexpr uint32_t kLengthLimit = 7;     // field value meaning "7 or more"

struct Output {
  uint8_t *bytes;
  uint32_t capacity;
  uint32_t length = 0;

  bool put(uint8_t b) {
    if (length >= capacity) return false;
    bytes[length++] = b;
    return true;
  }
  // The excess of a field over its limit: bytes 255, one per 255, ended by
  // the rest (an excess of 255 is 255 then 0).
  bool extend(uint32_t excess) {
    for (; excess >= 255; excess -= 255)
      if (!put(255)) return false;
    return put(static_cast<uint8_t>(excess));
  }
  bool token(bool run, uint32_t zeros, uint32_t code) {
    const uint32_t z = zeros < kZeroSkipLimit ? zeros : kZeroSkipLimit;
    const uint32_t l = code < kLengthLimit ? code : kLengthLimit;
    if (!put(static_cast<uint8_t>((run ? 0x80 : 0) | (z << 3) | l))) return false;
    if (z == kZeroSkipLimit && !extend(zeros - kZeroSkipLimit)) return false;
    return l != kLengthLimit || extend(code - kLengthLimit);
  }
};

// Bytes equal to in[at] from `at` on, counted up to `most`.
uint32_t GroupAt(const uint8_t *in, uint32_t n, uint32_t at, uint32_t most) {
  uint32_t g = 1;
  while (g < most && at + g < n && in[at + g] == in[at]) ++g;
  return g;
}

// Where a literal that starts at `start` ends: before a zero byte, before a
// group of 4 equal bytes, before a group of exactly 3 followed by a zero,
// or at the end of the input. A group of 3 followed by another non-zero
// byte stays inside.
uint32_t LiteralEnd(const uint8_t *in, uint32_t n, uint32_t start) {
  uint32_t end = start + 1;
  while (end < n && in[end] != 0) {
    // Only a group's first byte can start a group of the literal's tail.
    if (in[end] != in[end - 1]) {
      const uint32_t g = GroupAt(in, n, end, 4);
      if (g == 4) break;
      if (g == 3 && end + 3 < n && in[end + 3] == 0) break;
    }
    ++end;
  }
  return end;
}

}  // namespace

int64_t OutCompressGlyph(const uint8_t *in, uint32_t n, uint8_t *out, uint32_t capacity) {
  Output o{out, capacity};
  uint32_t at = 0;
  while (at < n) {
    const uint32_t zerosFrom = at;
    while (at < n && in[at] == 0) ++at;
    if (at == n) break;
    const uint32_t zeros = at - zerosFrom;
    const uint32_t equal = GroupAt(in, n, at, UINT32_MAX);
    if (equal >= 3) {
      if (!o.token(true, zeros, equal - 2) || !o.put(in[at])) return -1;
      at += equal;
      continue;
    }
    const uint32_t end = LiteralEnd(in, n, at);
    const uint32_t count = end - at;
    if (!o.token(false, zeros, count - 1)) return -1;
    if (count > o.capacity - o.length) return -1;
    std::memcpy(o.bytes + o.length, in + at, count);
    o.length += count;
    at = end;
  }
  return o.length;
}

uint32_t OutCompressGlyphBits(PdevWriterState *, const uint8_t *bits, uint8_t *out, uint32_t capacity, uint32_t rows,
                              uint32_t bytesPerRow) {
  const uint64_t size = uint64_t{rows} * bytesPerRow;
  if (size > UINT32_MAX) return 0;
  const int64_t length = OutCompressGlyph(bits, static_cast<uint32_t>(size), out, capacity);
  return length < 0 ? 0 : static_cast<uint32_t>(length);
}
