// Text records: font selection (80) and downloaded-font definition (86),
// device-font character (81, also with a glyph outline), glyph run (82),
// glyph bitmaps (83 cached, 87 not), glyph definition (84) and glyph
// string (85). Each emitter reserves the record's whole size, fills every
// byte and returns the record, or null (nothing written) when its input is
// refused or the reservation fails.
#pragma once

#include <cstdint>

#include "plat/types.h"

struct RecordWriter;

inline constexpr uint8_t kOpFont = 80;
inline constexpr uint8_t kOpTextChar = 81;
inline constexpr uint8_t kOpGlyphRun = 82;
inline constexpr uint8_t kOpGlyphCached = 83;
inline constexpr uint8_t kOpGlyphData = 84;
inline constexpr uint8_t kOpGlyphString = 85;
inline constexpr uint8_t kOpDownloadFont = 86;
inline constexpr uint8_t kOpGlyphUncached = 87;

inline constexpr uint32_t kFaceNameChars = 32;  // with the terminator

// Glyph flags (records 83, 84, 85, 87, byte 2).
inline constexpr uint8_t kGlyphIndexText = 0x04;
inline constexpr uint8_t kGlyphCharacterText = 0x08;
inline constexpr uint8_t kGlyphReference = 0x40;  // the printer holds the glyph: no bits follow

inline constexpr uint8_t kGlyphPlain = 0;       // rows of ceil(width / 8) bytes
inline constexpr uint8_t kGlyphCompressed = 2;  // OutCompressGlyph

inline constexpr uint8_t kTextCharacters = 2;
inline constexpr uint8_t kTextGlyphIndexes = 3;

// The font of a text call, built by the front end. The size words S2 to S4
// and W1, W2 are the front end's own; they are copied as given.
struct FontSelection {
  uint8_t italic;        // simulated italic
  uint8_t bold;          // simulated bold
  uint8_t fontKind;      // 1 to 4
  uint8_t vertical;
  uint8_t style5;        // 1 sets flag 0x40
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint8_t boldCopy;      // second simulated-bold byte
  uint16_t weight;
  uint16_t escapement;   // whole degrees, 0 to 359
  uint16_t s2;
  uint16_t s3;
  uint16_t s4;
  WCHAR familyName[kFaceNameChars];
  WCHAR faceName[kFaceNameChars];  // UTF-16, ends at the first 0 or the array's end
  uint16_t w1;
  uint16_t w2;
  uint8_t textKind;      // kTextCharacters or kTextGlyphIndexes
};

// The u16 flags of records 80 and 86.
uint16_t OutFontFlags(const FontSelection &font);
// Record 80: 24 bytes, the face name in UTF-16, then 2 or 4 zero bytes.
// A font whose escapement is not 0 to 359 is refused.
uint8_t *OutWriteFont(RecordWriter *writer, const FontSelection &font);
// Record 86: as record 80 with the character set and pitch one byte
// earlier, 8 reserved bytes at 24 and the face name from 32.
uint8_t *OutWriteDownloadFont(RecordWriter *writer, const FontSelection &font);

// Record 81 (36 bytes): one device-font character.
uint8_t *OutWriteTextRun(RecordWriter *writer, const RECTL &cell, LONG x, LONG y, uint16_t code);
// Record 81 with byte 2 = 1 and a glyph outline (size hint and figures, as
// GrGlyphPathToRecords builds them) of `length` bytes after 36.
uint8_t *OutWriteTextPath(RecordWriter *writer, const RECTL &cell, LONG x, LONG y, uint16_t code,
                          const uint8_t *path, uint32_t length);

// Record 82: one common advance (advanceCount 1, negative for reversed
// text) or one per glyph (advanceCount == glyphCount > 1, the last 0, flag
// 0x80), then the codes. Other counts, or more than 65535 glyphs, are
// refused.
uint8_t *OutWriteGlyphRun(RecordWriter *writer, const RECTL &background, LONG x, LONG y, const uint16_t *codes,
                          const int16_t *advances, uint32_t glyphCount, uint32_t advanceCount);

// The inputs of a glyph bitmap (records 83 and 87).
struct GlyphBitmap {
  RECTL rect;           // on the page
  uint8_t flags;        // kGlyph*
  uint16_t code;
  LONG referenceX;
  LONG referenceY;
  LONG left;            // the bitmap's top-left corner
  LONG top;
  uint32_t width;       // pixels
  uint32_t height;
  const uint8_t *data;  // null (with dataBytes 0) for a reference
  uint32_t dataBytes;
  uint8_t compression;  // kGlyphPlain or kGlyphCompressed
};
// Record 83 when the printer keeps the glyph, else 87: 64 bytes and the data.
uint8_t *OutWriteGlyphBitmap(RecordWriter *writer, bool cached, const GlyphBitmap &glyph);
// Record 84: 28 bytes and the data. An empty glyph (no data, width or
// height) writes no record.
uint8_t *OutWriteGlyphData(RecordWriter *writer, uint8_t flags, uint16_t code, uint32_t width, uint32_t height,
                           const uint8_t *data, uint32_t dataBytes, uint8_t compression);

// One glyph of record 85: the step from the previous glyph (0, 0 for the
// first and for a glyph without bits) and its code.
struct PolylineEntry {
  int16_t dx;
  int16_t dy;
  uint16_t code;
};
// Record 85: 36 bytes and 6 per glyph; the glyphs were defined by record 84.
uint8_t *OutWritePolyline(RecordWriter *writer, const RECTL &background, uint8_t flags, LONG x, LONG y,
                          const PolylineEntry *entries, uint32_t count);
