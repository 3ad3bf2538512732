// The per-page cache of downloaded glyphs: a glyph is sent once per page
// and later uses refer to it. Entries come from the device's pool and live
// in the device's 1024 buckets; the page serial keeps the pages apart.
#pragma once

#include <cstdint>

struct DriverPdev;

struct GlyphCacheEntry {
  uint32_t fontId;      // FONTOBJ.iUniq
  uint16_t pageSerial;  // the serial current when the glyph was sent
  uint16_t character;   // the string's code for the glyph
  GlyphCacheEntry *next;
  uint8_t indexFlag;    // 3 for glyph-index text, else 2
};

// (font id + page serial + character) & 0x3FF.
uint32_t GrGlyphHash(const DriverPdev *device, uint32_t fontId, uint16_t pageSerial, uint16_t character);
// 1 when the bucket holds an entry equal in all four values; 0 for a
// bucket out of range.
int GrGlyphCacheFind(const DriverPdev *device, uint32_t bucket, uint32_t fontId, uint16_t pageSerial,
                     uint16_t character, uint8_t indexFlag);
// A new entry at the end of the bucket's chain, or null (bucket out of
// range, pool exhausted).
GlyphCacheEntry *GrGlyphCacheInsert(DriverPdev *device, uint32_t bucket, uint32_t fontId, uint16_t pageSerial,
                                    uint16_t character, uint8_t indexFlag);
// Gives every entry back to the pool, empties the buckets and moves to the
// next page serial (wrapping at 65536) → 1.
int GrResetGlyphCache(DriverPdev *device);
