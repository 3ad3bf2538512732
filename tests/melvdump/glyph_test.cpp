// Glyph decompression: the worked examples of the compression's tokens,
// extensions, and data that breaks the glyph's size.
#include <gtest/gtest.h>

#include "glyph.hpp"
#include "notation.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes decompressed(std::string_view notation, std::uint64_t size) {
  const Bytes data = bytes_of(notation);
  Bytes out;
  const dump::GlyphDecompression result = dump::decompress_glyph(data, size, &out);
  EXPECT_TRUE(result.ok) << result.error;
  return out;
}

TEST(MelvdumpGlyph, WorkedExamples) {
  struct Case {
    const char *compressed;
    Bytes glyph;
  };
  const Case cases[] = {
      {"", Bytes(5, 0)},                                      // an all-zero glyph needs no token
      {"92 05 00 07", {0, 0, 5, 5, 5, 5, 7}},                 // run of 4 after 2 zeros, literal 1
      {"02 01 02 03", {1, 2, 3}},                             // literal of 3
      {"00 01 81 02 10 09", {1, 2, 2, 2, 0, 0, 9}},           // literal, run of 3, 2 zeros then 9
      {"07 00 0102030405060708", {1, 2, 3, 4, 5, 6, 7, 8}},   // length code 7 with extension 0
      {"02 01 02 03", {1, 2, 3, 0, 0}},                       // trailing zeros are implied
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compressed);
    EXPECT_EQ(decompressed(c.compressed, c.glyph.size()), c.glyph);
  }
  // 20 zeros before a literal 4: skip 15 plus an extension of 5.
  Bytes twenty(21, 0);
  twenty[20] = 4;
  EXPECT_EQ(decompressed("78 05 04", 21), twenty);
}

TEST(MelvdumpGlyph, ExtensionsOfExactly255) {
  // A zero skip of 15 + 255 (bytes 255, 0) and a run of 7 + 255 + 2.
  Bytes expected(270 + 264, 0);
  for (std::size_t i = 270; i < expected.size(); ++i) expected[i] = 0x11;
  EXPECT_EQ(decompressed("FF FF 00 FF 00 11", expected.size()), expected);
}

TEST(MelvdumpGlyph, FaultsOfTheData) {
  struct Case {
    const char *compressed;
    std::uint64_t size;
    const char *error;
  };
  const Case cases[] = {
      {"81 FF", 2, "token at data byte 0 writes past the glyph's 2 bytes (to byte 3)"},
      {"02 01 02 03 10 09", 4, "token at data byte 4 writes past the glyph's 4 bytes (to byte 6)"},
      {"05 FF", 8, "token at data byte 0: its data runs past the data"},
      {"81", 8, "token at data byte 0: its data runs past the data"},
      {"78 FF", 400, "token at data byte 0: its extension runs past the data"},
      {"07", 8, "token at data byte 0: its extension runs past the data"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compressed);
    const dump::GlyphDecompression result = dump::decompress_glyph(bytes_of(c.compressed), c.size, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
}

}  // namespace
}  // namespace melv::test
