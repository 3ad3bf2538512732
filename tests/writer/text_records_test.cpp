// Text records (80 to 87), read back with melvdump's library inside a page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gr64/writer/text_records.hpp"
#include "writer_harness.hpp"

namespace melv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a selection with a distinct value in each field, so a byte-for-byte check shows where
// each one lands. Fields not set here stay zero from the value-initialisation, and the style cases
// change only those.
FontSelection Font(const char16_t *face) {
  FontSelection f{};
  f.fontKind = 2;
  f.charSet = 128;
  f.pitchAndFamily = 0x31;
  f.weight = 700;
  f.escapement = 90;
  f.s2 = 0x1234;
  f.s3 = 0x5678;
  f.w1 = 0x0A0B;
  f.w2 = 0x0C0D;
  f.textKind = kTextCharacters;
  // Copies code units until the face's terminator or until kFaceNameChars of them are copied, so a
  // face that fills the array leaves no zero unit in faceName.
  for (std::size_t i = 0; face[i] != 0 && i < kFaceNameChars; ++i) f.faceName[i] = face[i];
  return f;
}

TEST(TextRecords, FontSelectionOfAFiveCharacterFaceByteForByte) {
  WriterHarness h;
  const FontSelection font = Font(u"Arial");
  const auto records = PageRecords(h, [&] { ASSERT_NE(OutWriteFont(h.writer(), font), nullptr); });
  ASSERT_EQ(records.size(), 1u);
  // The 36 bytes are little-endian: flags 0x0008 for kind 2, weight 700 as 0xBC 0x02, s3 before
  // s2, and w1 and w2 each byte-swapped. The face follows as UTF-16 code units, with one zero unit
  // closing it.
  const Bytes expected = {80,  0,   128, 0x31, 0x08, 0x00, 0xBC, 0x02, 90, 0,   0x78, 0x56,
                          0x34, 0x12, 36, 0,    0,    0,    0,    0,    0x0B, 0x0A, 0x0D, 0x0C,
                          'A', 0,   'r', 0,    'i',  0,    'a',  0,    'l', 0,   0,    0};
  EXPECT_EQ(RecordBytes(h, records[0]), expected);
  EXPECT_EQ(records[0].field("face name")->text, "Arial");
}

TEST(TextRecords, FontLengthsAndFlags) {
  struct Case {
    const char *name;
    const char16_t *face;
    void (*style)(FontSelection &);
    std::uint32_t length80;
    std::uint32_t length86;
    std::uint16_t flags;
  };
  // The face part is two bytes per character plus a zero unit, rounded up to four. So 0 characters
  // give 4 (28 in all), 4 give 12 (36), 5 give 12, and 32 give 68 (92). In each case record 86 is
  // eight bytes longer than record 80.
  const Case cases[] = {
      {"four characters: four zero bytes", u"Mono", [](FontSelection &) {}, 36, 44, 0x08},
      {"no face name", u"", [](FontSelection &) {}, 28, 36, 0x08},
      {"a face of the whole array", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", [](FontSelection &) {}, 92, 100, 0x08},
      {"simulated styles, kind 1",
       u"X",
       [](FontSelection &f) {
         f.italic = f.bold = f.boldCopy = f.vertical = 1;
         f.fontKind = 1;
       },
       28, 36, 0x01 | 0x02 | 0x20 | 0x80 | 0x04 | 0x2000},
      {"kind 3", u"X", [](FontSelection &f) { f.fontKind = 3; }, 28, 36, 0x10 | 0x2000},
      {"kind 4, glyph indexes, style byte 5",
       u"X",
       [](FontSelection &f) {
         f.fontKind = 4;
         f.textKind = kTextGlyphIndexes;
         f.style5 = 1;
       },
       28, 36, 0x200 | 0x10 | 0x40 | 0x2000},
  };
  // Each case builds both records from one selection, so they must agree on flags, character set
  // and pitch-and-family. The expected flags combine bits that follow from the font kind with bits
  // from the style members the case changes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FontSelection font = Font(c.face);
    c.style(font);
    WriterHarness h;
    const auto records = PageRecords(h, [&] {
      ASSERT_NE(OutWriteFont(h.writer(), font), nullptr);
      ASSERT_NE(OutWriteDownloadFont(h.writer(), font), nullptr);
    });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].length, c.length80);
    EXPECT_EQ(records[1].length, c.length86);
    for (const dump::Record &r : records) {
      EXPECT_EQ(r.field("flags")->value, c.flags);
      EXPECT_EQ(r.field("character set")->value, 128);
      EXPECT_EQ(r.field("pitch and family")->value, 0x31);
    }
  }
}

// Both writers already refuse 360. A refused record reserves nothing, so bytesBuffered stays 0.
TEST(TextRecords, AnEscapementPastAWholeTurnIsRefused) {
  WriterHarness h;
  FontSelection font = Font(u"Arial");
  font.escapement = 360;
  EXPECT_EQ(OutWriteFont(h.writer(), font), nullptr);
  EXPECT_EQ(OutWriteDownloadFont(h.writer(), font), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
}

TEST(TextRecords, CharactersRunsAndStrings) {
  WriterHarness h;
  const RECTL cell{100, 200, 140, 260};
  const std::uint16_t codes[] = {0x41, 0x42, 0x43};
  const std::int16_t perGlyph[] = {30, 31, 0}, common[] = {-25};
  const PolylineEntry entries[] = {{0, 0, 0x41}, {30, 0, 0x42}};
  const auto records = PageRecords(h, [&] {
    ASSERT_NE(OutWriteTextRun(h.writer(), cell, 110, 250, 0x3042), nullptr);
    // Three codes with three advances, the last of them 0; this run is the one flagged 0x80.
    ASSERT_NE(OutWriteGlyphRun(h.writer(), cell, 110, 250, codes, perGlyph, 3, 3), nullptr);
    // The same codes with an advance count of 1, so one common advance of -25 is written instead
    // of one advance per glyph.
    ASSERT_NE(OutWriteGlyphRun(h.writer(), cell, 110, 250, codes, common, 3, 1), nullptr);
    ASSERT_NE(OutWritePolyline(h.writer(), cell, kGlyphCharacterText, 110, 250, entries, 2), nullptr);
  });
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].length, 36u);
  EXPECT_EQ(records[0].field("character")->value, 0x3042);
  EXPECT_EQ(records[1].length, 48u);  // 36 + 2 x 6
  EXPECT_EQ(records[1].field("flags")->value, 0x80);
  EXPECT_EQ(records[2].length, 44u);  // 36 + 2 x 4 = 44
  ASSERT_EQ(records[2].items.size(), 4u);
  EXPECT_EQ(records[2].items[0].fields[0].value, -25);
  EXPECT_EQ(records[3].length, 48u);  // 36 + 12
  expect_items(records[3], {{"glyph", {{"dx", 0}, {"dy", 0}, {"code", 0x41}}},
                            {"glyph", {{"dx", 30}, {"dy", 0}, {"code", 0x42}}}});
}

// The refused counts are 2 advances for 3 codes (neither 1 nor one per code), no glyphs, 0x10000
// glyphs (one past what 16 bits hold), and a polyline with a count but no entries. None of them
// reserves any bytes.
TEST(TextRecords, RunsWithImpossibleCountsAreRefused) {
  WriterHarness h;
  const RECTL cell{0, 0, 1, 1};
  const std::uint16_t codes[3] = {1, 2, 3};
  const std::int16_t advances[3] = {1, 1, 0};
  EXPECT_EQ(OutWriteGlyphRun(h.writer(), cell, 0, 0, codes, advances, 3, 2), nullptr);
  EXPECT_EQ(OutWriteGlyphRun(h.writer(), cell, 0, 0, codes, advances, 0, 1), nullptr);
  EXPECT_EQ(OutWriteGlyphRun(h.writer(), cell, 0, 0, codes, advances, 0x10000, 1), nullptr);
  EXPECT_EQ(OutWritePolyline(h.writer(), cell, kGlyphCharacterText, 0, 0, nullptr, 2), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
}

// A 16 x 3 glyph takes two bytes per row, so its six bytes match dataBytes exactly. The reference
// copy keeps the same geometry but carries no bits, and it is written as record 87 with a bits
// offset of 0 rather than as 83.
TEST(TextRecords, GlyphBitmapsAndDefinitions) {
  WriterHarness h;
  const Bytes bits = {0xFF, 0x81, 0x81, 0xFF, 0x00, 0x18};  // 16 x 3
  GlyphBitmap glyph{};
  glyph.rect = RECTL{10, 20, 26, 23};
  glyph.flags = kGlyphCharacterText;
  glyph.code = 0x61;
  glyph.referenceX = 10;
  glyph.referenceY = 23;
  glyph.left = 10;
  glyph.top = 20;
  glyph.width = 16;
  glyph.height = 3;
  glyph.data = bits.data();
  glyph.dataBytes = 6;
  GlyphBitmap reference = glyph;
  reference.flags |= kGlyphReference;
  reference.data = nullptr;
  reference.dataBytes = 0;
  const auto records = PageRecords(h, [&] {
    ASSERT_NE(OutWriteGlyphBitmap(h.writer(), true, glyph), nullptr);
    ASSERT_NE(OutWriteGlyphBitmap(h.writer(), false, reference), nullptr);
    ASSERT_NE(OutWriteGlyphData(h.writer(), kGlyphIndexText, 7, 16, 3, bits.data(), 6, kGlyphPlain), nullptr);
  });
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].opcode, 83);
  EXPECT_EQ(records[0].length, 72u);
  EXPECT_EQ(records[0].bitmap, bits);
  EXPECT_EQ(records[1].opcode, 87);
  EXPECT_EQ(records[1].length, 64u);
  EXPECT_EQ(records[1].field("bits offset")->value, 0);
  EXPECT_EQ(records[2].opcode, 84);
  EXPECT_EQ(records[2].length, 36u);
  EXPECT_EQ(records[2].bitmap, bits);
}

// Each call leaves something inconsistent: a zero width, a zero height, no bits for an 8 x 2
// glyph, a last argument of 1, or the reference flag given together with bits. None of them
// reaches the buffer.
TEST(TextRecords, EmptyOrContradictoryGlyphsWriteNothing) {
  WriterHarness h;
  const Bytes bits = {1, 2};
  EXPECT_EQ(OutWriteGlyphData(h.writer(), kGlyphCharacterText, 1, 0, 1, bits.data(), 2, 0), nullptr);
  EXPECT_EQ(OutWriteGlyphData(h.writer(), kGlyphCharacterText, 1, 8, 0, bits.data(), 2, 0), nullptr);
  EXPECT_EQ(OutWriteGlyphData(h.writer(), kGlyphCharacterText, 1, 8, 2, nullptr, 0, 0), nullptr);
  EXPECT_EQ(OutWriteGlyphData(h.writer(), kGlyphCharacterText, 1, 8, 2, bits.data(), 2, 1), nullptr);
  EXPECT_EQ(OutWriteGlyphData(h.writer(), kGlyphReference | kGlyphCharacterText, 1, 8, 2, bits.data(), 2, 0),
            nullptr);
  GlyphBitmap glyph{};
  glyph.flags = kGlyphReference | kGlyphCharacterText;
  glyph.data = bits.data();
  glyph.dataBytes = 2;
  EXPECT_EQ(OutWriteGlyphBitmap(h.writer(), true, glyph), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
}

}  // namespace
}  // namespace melv::test
