// The glyph compressor: its token rules byte for byte, and random glyphs
// restored exactly by melvdump's decoder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "glyph.hpp"
#include "gr64/writer/glyphs.hpp"

namespace melv::test {
namespace {

using ByteList = std::vector<std::uint8_t>;

ByteList Compress(const ByteList &in) {
  // The output is sized by the compressor's own bound; a failing call is resized to empty so the
  // comparisons below show what was lost.
  ByteList out(OutGlyphCompressionBound(static_cast<std::uint32_t>(in.size())));
  const std::int64_t n = OutCompressGlyph(in.data(), static_cast<std::uint32_t>(in.size()), out.data(),
                                          static_cast<std::uint32_t>(out.size()));
  EXPECT_GE(n, 0);
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

ByteList Concat(std::initializer_list<ByteList> parts) {
  ByteList all;
  for (const ByteList &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// melvdump's reading of `data` as a glyph of `size` bytes.
ByteList Restore(const ByteList &data, std::size_t size) {
  ByteList out;
  // The size is passed because trailing zeros are not encoded, and the decoder needs it to restore
  // them.
  const dump::GlyphDecompression r = dump::decompress_glyph(data, size, &out);
  EXPECT_TRUE(r.ok) << r.error;
  return out;
}

TEST(GlyphCompression, EachTokenRuleByteForByte) {
  struct Case {
    const char *name;
    ByteList in;
    ByteList out;
  };
  const Case cases[] = {
      {"an all-zero glyph gives nothing", ByteList(64, 0), {}},
      {"a run of 4 after 2 zeros, then a literal of 1", {0, 0, 5, 5, 5, 5, 7}, {0x92, 0x05, 0x00, 0x07}},
      {"a literal of 3", {1, 2, 3}, {0x02, 1, 2, 3}},
      {"a group of 3 before a zero ends the literal",
       {1, 2, 2, 2, 0, 0, 9},
       {0x00, 0x01, 0x81, 0x02, 0x10, 0x09}},
      {"a group of 3 before a non-zero byte stays in the literal", {1, 2, 2, 2, 3}, {0x04, 1, 2, 2, 2, 3}},
      {"a group of 4 in a literal is left for a run", {1, 2, 3, 3, 3, 3, 4}, {0x01, 1, 2, 0x82, 3, 0x00, 4}},
      {"a group of 3 at the end stays in the literal", {1, 2, 2, 2}, {0x03, 1, 2, 2, 2}},
      {"20 zeros before a literal byte", Concat({ByteList(20, 0), {4}}), {0x78, 0x05, 0x04}},
      {"a zero skip of 270 extends with 255 and 0", Concat({ByteList(270, 0), {4}}), {0x78, 0xFF, 0x00, 0x04}},
      {"a literal of 8 extends with 0", {1, 2, 3, 4, 5, 6, 7, 8}, {0x07, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a run of 9 extends with 0", ByteList(9, 6), {0x87, 0x00, 6}},
      {"a run of 270 extends with 255 and 6", ByteList(270, 6), {0x87, 0xFF, 0x06, 6}},
      {"a pair is a literal, not a run", {0, 7, 7, 0}, {0x09, 7, 7}},
      {"trailing zeros are not encoded", {9, 0, 0, 0}, {0x00, 9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is checked both ways: the expected bytes must be what the compressor writes and
    // what melvdump reads back as the input.
    EXPECT_EQ(Compress(c.in), c.out);
    EXPECT_EQ(Restore(c.out, c.in.size()), c.in);
  }
}

TEST(GlyphCompression, AnOutputTooSmallGivesMinusOne) {
  const ByteList in = {1, 2, 3, 4, 5, 6, 7, 8};  // 10 bytes compressed
  ByteList out(16);
  // The literal of 8 needs 10 bytes, so every capacity from 0 to 9 fails with -1.
  for (std::uint32_t capacity = 0; capacity < 10; ++capacity) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(OutCompressGlyph(in.data(), 8, out.data(), capacity), -1);
  }
  EXPECT_EQ(OutCompressGlyph(in.data(), 8, out.data(), 10), 10);  // fills it exactly
  // The device form answers 0, so that the caller sends the bits as they are.
  EXPECT_EQ(OutCompressGlyphBits(nullptr, in.data(), out.data(), 9, 2, 4), 0u);
  EXPECT_EQ(OutCompressGlyphBits(nullptr, in.data(), out.data(), 16, 2, 4), 10u);
}

// A glyph of `rows` rows: mostly zeros, with strokes (runs of 0xFF and
// other bytes) and scattered noise, as rendered text tends to be.
ByteList RandomGlyph(std::mt19937 &random, std::size_t size) {
  ByteList glyph(size, 0);
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<int> byte(1, 255);
  for (std::size_t i = 0; i < size; ++i) {
    const int p = pick(random);
    if (p < 8) {  // a run
      // A run covers 3 to 42 bytes, cut at the glyph's end; half of the runs are 0xFF. After a run
      // the loop's ++i skips one byte, which stays zero.
      const std::size_t end = std::min(size, i + 3 + static_cast<std::size_t>(pick(random) % 40));
      const auto value = static_cast<std::uint8_t>(p < 4 ? 0xFF : byte(random));
      for (; i < end; ++i) glyph[i] = value;
    } else if (p < 30) {
      glyph[i] = static_cast<std::uint8_t>(byte(random));
    }
  }
  return glyph;
}

TEST(GlyphCompression, RandomGlyphsAreRestoredExactlyAndStayWithinTheBound) {
  // A fixed seed keeps the 10000 glyphs the same on every run; sizes range from 1 to 80 * 12 = 960
  // bytes.
  std::mt19937 random(1013);
  std::uniform_int_distribution<int> rowsOf(1, 80);
  std::uniform_int_distribution<int> widthOf(1, 12);
  for (int i = 0; i < 10000; ++i) {
    const std::size_t size = static_cast<std::size_t>(rowsOf(random)) * widthOf(random);
    const ByteList glyph = RandomGlyph(random, size);
    const ByteList packed = Compress(glyph);
    ASSERT_LE(packed.size(), OutGlyphCompressionBound(static_cast<std::uint32_t>(size)));
    // ASSERT stops at the first mismatch, and the glyph index is printed to find it again.
    ASSERT_EQ(Restore(packed, size), glyph) << "glyph " << i;
  }
}

TEST(GlyphCompression, DataOf64KiBOrMoreKeepsItsFullLength) {
  // A 1200-dpi glyph of noise does not shrink: its compressed data is far
  // above 65535 bytes and must keep every byte of its length.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(1, 255);
  ByteList glyph(180000);
  // Every byte is random and non-zero, so no zero skips exist and long runs are unlikely, which
  // keeps the data from shrinking.
  for (std::uint8_t &b : glyph) b = static_cast<std::uint8_t>(byte(random));
  ByteList out(OutGlyphCompressionBound(180000));
  const std::int64_t n = OutCompressGlyph(glyph.data(), 180000, out.data(), static_cast<std::uint32_t>(out.size()));
  ASSERT_GT(n, 65535);
  out.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(Restore(out, glyph.size()), glyph);
  // With a capacity of exactly n, the device form returns the full length n rather than 0.
  EXPECT_EQ(OutCompressGlyphBits(nullptr, glyph.data(), out.data(), static_cast<std::uint32_t>(out.size()), 600, 300),
            static_cast<std::uint32_t>(n));
}

}  // namespace
}  // namespace melv::test
