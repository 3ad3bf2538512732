// Emitters of the text records.
#include "gr64/writer/text_records.hpp"

#include <cstring>

#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"

namespace {

// Characters of the face name: up to its first 0, at most the whole array.
uint32_t FaceLength(const FontSelection &font) {
  uint32_t n = 0;
  while (n < kFaceNameChars && font.faceName[n] != 0) ++n;
  return n;
}

// Records 80 and 86: the character set at `charSetAt` and the pitch after
// it, the shared fields of bytes 4 to 23, and the face name at `nameAt`.
// The record's zero fill gives the name its 2 or 4 zero bytes.
uint8_t *WriteFontRecord(RecordWriter *writer, const FontSelection &font, uint8_t opcode, uint32_t charSetAt,
                         uint32_t nameAt) {
  // The escapement is refused before reserving, so a bad font writes nothing.
  if (font.escapement > 359) return nullptr;
  const uint32_t chars = FaceLength(font);
  // For record 80 (nameAt 24), a 5-character name gives (24+10+4)&~3 = 36, so bytes 34-35 are
  // zero. A 6-character name gives 40, with four zero bytes after the name.
  const uint32_t size = (nameAt + 2 * chars + 4) & ~3u;
  uint8_t *record = OutNewRecord(writer, opcode, size);
  if (record == nullptr) return nullptr;
  record[charSetAt] = font.charSet;
  record[charSetAt + 1] = font.pitchAndFamily;
  PutU16(record + 4, OutFontFlags(font));
  PutU16(record + 6, font.weight);
  PutU16(record + 8, font.escapement);
  PutU16(record + 10, font.s3);
  PutU16(record + 12, font.s2);
  // The size is stored as a u16 at byte 14 here, not as a u32 at byte 4 as in the other records.
  PutU16(record + 14, static_cast<uint16_t>(size));
  PutU16(record + 20, font.w1);
  PutU16(record + 22, font.w2);
  // Each UTF-16 unit is stored as a little-endian u16, with no terminator written; the padding
  // supplies it.
  for (uint32_t i = 0; i < chars; ++i) PutU16(record + nameAt + 2 * i, static_cast<uint16_t>(font.faceName[i]));
  return record;
}

// Bytes 8-35 of records 82 and 85: background, start point, glyph count.
void PutRunHeader(uint8_t *record, uint32_t length, const RECTL &background, LONG x, LONG y, uint32_t glyphs) {
  PutU32(record + 4, length);
  PutRect(record + 8, background);
  PutI32(record + 24, x);
  PutI32(record + 28, y);
  // The glyph count is cut to 16 bits; both callers refuse counts above 0xFFFF first.
  PutU16(record + 32, static_cast<uint16_t>(glyphs));
}

// Record 81: its 36 bytes, then the outline of `outlineLength` bytes (none
// for 0) and zeros up to `length`. Only the bytes the outline leaves are
// cleared: a page of outlined text is mostly outline bytes.
uint8_t *WriteTextChar(RecordWriter *writer, uint32_t length, const RECTL &cell, LONG x, LONG y, uint16_t code,
                       const uint8_t *outline = nullptr, uint32_t outlineLength = 0) {
  // The record is reserved raw, so the opcode and every byte are set here. The caller must pass a
  // length of at least 36 + outlineLength, or the last memset's size wraps.
  uint8_t *record = OutReserveRecord(writer, length);
  if (record == nullptr) return nullptr;
  // The head is cleared before the fields are written, so any head byte not set below, such as
  // byte 2, is zero.
  std::memset(record, 0, 36);
  if (outlineLength > 0) std::memcpy(record + 36, outline, outlineLength);
  // Clears only the padding after the outline. For the plain character this is 0 bytes (length
  // 36); for an outline it is 0 to 3 bytes, from RoundUp4.
  std::memset(record + 36 + outlineLength, 0, length - 36 - outlineLength);
  record[0] = kOpTextChar;
  PutU32(record + 4, length);
  PutRect(record + 8, cell);
  PutI32(record + 24, x);
  PutI32(record + 28, y);
  PutU16(record + 32, code);
  return record;
}

// Only kGlyphPlain (0) and kGlyphCompressed (2) are accepted; any other compression refuses the
// record.
bool KnownCompression(uint8_t compression) { return compression == kGlyphPlain || compression == kGlyphCompressed; }

}  // namespace

uint16_t OutFontFlags(const FontSelection &font) {
  // fontKind 3 and glyph-index text both set 0x10. 0x2000 is set for every fontKind but 2,
  // including 0 and values above 4. For example, italic with fontKind 1 and textKind 2 gives
  // 0x01|0x04|0x2000 = 0x2005.
  uint16_t flags = 0;
  if (font.italic != 0) flags |= 0x01;
  if (font.bold != 0) flags |= 0x02;
  if (font.boldCopy != 0) flags |= 0x20;
  switch (font.fontKind) {
    case 1: flags |= 0x04; break;
    case 2: flags |= 0x08; break;
    case 3: flags |= 0x10; break;
    case 4: flags |= 0x200; break;
    default: break;
  }
  if (font.textKind == kTextGlyphIndexes) flags |= 0x10;
  if (font.vertical != 0) flags |= 0x80;
  if (font.style5 == 1) flags |= 0x40;
  if (font.fontKind != 2) flags |= 0x2000;
  return flags;
}

uint8_t *OutWriteFont(RecordWriter *writer, const FontSelection &font) {
  // Record 80: the character set at byte 2, the pitch at 3, and the name from byte 24.
  return WriteFontRecord(writer, font, kOpFont, 2, 24);
}

uint8_t *OutWriteDownloadFont(RecordWriter *writer, const FontSelection &font) {
  // Record 86: the character set at byte 1, the pitch at 2, and the name from 32; bytes 24-31 are
  // not written here.
  return WriteFontRecord(writer, font, kOpDownloadFont, 1, 32);
}

uint8_t *OutWriteTextRun(RecordWriter *writer, const RECTL &cell, LONG x, LONG y, uint16_t code) {
  // A fixed 36 bytes with no outline; byte 2 stays 0, which tells it apart from the outlined form.
  return WriteTextChar(writer, 36, cell, x, y, code);
}

uint8_t *OutWriteTextPath(RecordWriter *writer, const RECTL &cell, LONG x, LONG y, uint16_t code,
                          const uint8_t *path, uint32_t length) {
  // An outline has at least its size hint.
  if (path == nullptr || length < 4 || length > UINT32_MAX - 40) return nullptr;
  // The bound above keeps 36 + length + 3 from wrapping inside RoundUp4.
  uint8_t *record = WriteTextChar(writer, RoundUp4(36 + length), cell, x, y, code, path, length);
  // Byte 2 is set after WriteTextChar has cleared the head; setting it earlier would be wiped out.
  if (record != nullptr) record[2] = 1;
  return record;
}

uint8_t *OutWriteGlyphRun(RecordWriter *writer, const RECTL &background, LONG x, LONG y, const uint16_t *codes,
                          const int16_t *advances, uint32_t glyphCount, uint32_t advanceCount) {
  // A zero glyph count is refused, so a run always has at least one code.
  if (glyphCount == 0 || glyphCount > 0xFFFF || codes == nullptr || advances == nullptr) return nullptr;
  if (advanceCount != 1 && advanceCount != glyphCount) return nullptr;
  // For example, 3 glyphs with one advance give 36+8 = 44 bytes, and 3 per-glyph advances give
  // 36+12 = 48. At most 36 + 4 × 65535, so the size never overflows.
  const uint32_t size = RoundUp4(36 + 2 * (advanceCount + glyphCount));
  uint8_t *record = OutNewRecord(writer, kOpGlyphRun, size);
  if (record == nullptr) return nullptr;
  // Flag 0x80 only for per-glyph advances; a single glyph with a single advance is the
  // common-advance form.
  if (advanceCount > 1) record[2] = 0x80;
  PutRunHeader(record, size, background, x, y, glyphCount);
  uint8_t *at = record + 36;
  // All advances come first, then all codes, each 2 bytes.
  for (uint32_t i = 0; i < advanceCount; ++i, at += 2) PutI16(at, advances[i]);
  for (uint32_t i = 0; i < glyphCount; ++i, at += 2) PutU16(at, codes[i]);
  return record;
}

uint8_t *OutWriteGlyphBitmap(RecordWriter *writer, bool cached, const GlyphBitmap &glyph) {
  if (!KnownCompression(glyph.compression) || (glyph.dataBytes > 0 && glyph.data == nullptr)) return nullptr;
  // A reference carries no bits, so data with the reference flag is refused.
  if ((glyph.flags & kGlyphReference) != 0 && glyph.dataBytes > 0) return nullptr;
  // The bound keeps 64 + dataBytes + 3 from wrapping in RoundUp4. For example, 10 data bytes make
  // 74, padded to 76.
  if (glyph.dataBytes > UINT32_MAX - 68) return nullptr;
  const uint32_t size = RoundUp4(64 + glyph.dataBytes);
  uint8_t *record = OutNewRecord(writer, cached ? kOpGlyphCached : kOpGlyphUncached, size);
  if (record == nullptr) return nullptr;
  record[2] = glyph.flags;
  PutU32(record + 4, size);
  PutRect(record + 8, glyph.rect);
  PutI32(record + 24, glyph.referenceX);
  PutI32(record + 28, glyph.referenceY);
  // The data offset is 64 when bits follow and 0 for a reference, so the reader does not look for
  // data.
  PutU32(record + 32, glyph.dataBytes > 0 ? 64 : 0);
  PutI32(record + 36, glyph.left);
  PutI32(record + 40, glyph.top);
  PutU32(record + 44, glyph.width);
  PutU32(record + 48, glyph.height);
  PutU32(record + 52, glyph.dataBytes);
  PutU16(record + 60, glyph.code);
  record[62] = glyph.compression;
  if (glyph.dataBytes > 0) std::memcpy(record + 64, glyph.data, glyph.dataBytes);
  return record;
}

uint8_t *OutWriteGlyphData(RecordWriter *writer, uint8_t flags, uint16_t code, uint32_t width, uint32_t height,
                           const uint8_t *data, uint32_t dataBytes, uint8_t compression) {
  // Unlike record 83/87, a definition must have data and a non-zero size; anything empty returns
  // null before reserving.
  if (data == nullptr || dataBytes == 0 || width == 0 || height == 0) return nullptr;
  if (!KnownCompression(compression) || dataBytes > UINT32_MAX - 32) return nullptr;
  if ((flags & kGlyphReference) != 0) return nullptr;  // a definition always carries its bits
  // A 28-byte head plus the data, rounded up to 4. For example, 30 bytes make 58, padded to 60.
  const uint32_t size = RoundUp4(28 + dataBytes);
  uint8_t *record = OutNewRecord(writer, kOpGlyphData, size);
  if (record == nullptr) return nullptr;
  record[2] = flags;
  PutU32(record + 4, size);
  PutU32(record + 8, dataBytes);
  PutU32(record + 12, width);
  PutU32(record + 16, height);
  PutU16(record + 24, code);
  record[26] = compression;
  std::memcpy(record + 28, data, dataBytes);
  return record;
}

uint8_t *OutWritePolyline(RecordWriter *writer, const RECTL &background, uint8_t flags, LONG x, LONG y,
                          const PolylineEntry *entries, uint32_t count) {
  // A zero count is allowed: it writes a 36-byte record holding only the run header.
  if (count > 0xFFFF || (count > 0 && entries == nullptr)) return nullptr;
  // Six bytes per entry. For example, 3 entries make 36+18 = 54, padded to 56.
  const uint32_t size = RoundUp4(36 + 6 * count);
  uint8_t *record = OutNewRecord(writer, kOpGlyphString, size);
  if (record == nullptr) return nullptr;
  record[2] = flags;
  PutRunHeader(record, size, background, x, y, count);
  uint8_t *at = record + 36;
  for (uint32_t i = 0; i < count; ++i, at += 6) {
    PutI16(at, entries[i].dx);
    PutI16(at + 2, entries[i].dy);
    PutU16(at + 4, entries[i].code);
  }
  return record;
}
