// Downloaded glyphs: the engine's glyph bitmaps sent as per-glyph bitmaps
// the printer keeps (record 83) or not (87), or as glyph definitions
// (record 84) and one glyph string (85) that refers to them. The page's
// glyph cache keeps a kept glyph from being sent twice; a glyph enters it
// only once its record was written, so no later record names a glyph the
// printer never received.
#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/text/glyph_cache.hpp"
#include "gr64/text/text_output.hpp"
#include "gr64/writer/glyphs.hpp"
#include "gr64/writer/wire.hpp"
#include "plat/errors.h"

namespace {

// The terminating zero is among the compared bytes, so IsEudc matches a name that is exactly
// "EUDC", not one that only begins with it.
constexpr uint8_t kEudcName[] = {'E', 'U', 'D', 'C', 0};
constexpr int64_t kStepLimit = INT16_MAX;  // record 85 keeps each step in 16 signed bits

// Sets the thread's last error to ERROR_NOT_ENOUGH_MEMORY and returns FALSE, so a caller can fail
// with a single return statement.
BOOL NotEnoughMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

uint8_t GlyphFlags(const FontDescription &description) {
  return description.indexFlag == kTextGlyphIndexes ? kGlyphIndexText : kGlyphCharacterText;
}

// The glyph's one-bit bitmap, or null for a glyph without one (an empty
// bitmap included: it has nothing to send).
const GLYPHBITS *GlyphBitsOf(FONTOBJ *font, HGLYPH handle) {
  // Exactly one glyph is asked for. Any other count, or a null GLYPHDATA, is treated as a glyph
  // with no bitmap, and every caller skips it.
  GLYPHDATA *data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID *>(&data)) != 1 || data == nullptr)
    return nullptr;
  const GLYPHBITS *bits = data->gdf.pgb;
  if (bits == nullptr || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return nullptr;
  return bits;
}

// A glyph's bits ready for its record, in a buffer from the pool.
struct PackedGlyph {
  uint8_t *buffer = nullptr;
  uint32_t length = 0;
  uint8_t compression = kGlyphPlain;
};

// When the pool is full, the glyph cache is emptied to give its entries back and the allocation is
// tried once more. After that reset, every glyph kept so far counts as unsent, so later strings
// send it again.
uint8_t *TakeBuffer(DriverPdev *device, size_t bytes) {
  void *buffer = GrPoolAlloc(device->state.pool, bytes);
  if (buffer == nullptr) {
    // The cache's entries are the pool's to take back.
    GrResetGlyphCache(device);
    buffer = GrPoolAlloc(device->state.pool, bytes);
  }
  return static_cast<uint8_t *>(buffer);
}

// Compressed when that is shorter than the buffer, else the rows as given.
bool PackGlyph(DriverPdev *device, const GLYPHBITS *bits, PackedGlyph *out) {
  // Each row is padded to whole bytes: a bitmap 10 pixels wide and 12 high has 2-byte rows and 24
  // bytes in all.
  const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(bits->sizlBitmap.cx)} + 7) / 8;
  const uint64_t bytes = rowBytes * static_cast<uint32_t>(bits->sizlBitmap.cy);
  // Sizes above UINT32_MAX - 68 are refused, so the byte count and its rounding by RoundUp4 stay
  // within 32 bits.
  if (bytes > UINT32_MAX - 68) return false;
  const uint32_t capacity = RoundUp4(static_cast<uint32_t>(bytes));
  out->buffer = TakeBuffer(device, capacity);
  if (out->buffer == nullptr) return false;
  // The buffer is cleared first, so any bytes past the data are zero whichever form is kept.
  std::memset(out->buffer, 0, capacity);
  const uint32_t compressed = OutCompressGlyphBits(&device->state, bits->aj, out->buffer, capacity,
                                                   static_cast<uint32_t>(bits->sizlBitmap.cy),
                                                   static_cast<uint32_t>(rowBytes));
  // A nonzero result is the compressed length. Zero means no compressed form was kept, and the
  // rows are then copied as given.
  if (compressed != 0) {
    out->length = compressed;
    out->compression = kGlyphCompressed;
  } else {
    std::memcpy(out->buffer, bits->aj, bytes);
    out->length = static_cast<uint32_t>(bytes);
    out->compression = kGlyphPlain;
  }
  return true;
}

bool InCache(DriverPdev *device, uint32_t fontId, uint16_t code, uint8_t indexFlag) {
  // The device keeps the serial signed, and the cache keys it as its unsigned 16 bits. InCache and
  // EnterCache derive the same bucket from it, so an entry is found only while the serial is
  // unchanged.
  const auto serial = static_cast<uint16_t>(device->glyphPageSerial);
  return GrGlyphCacheFind(device, GrGlyphHash(device, fontId, serial, code), fontId, serial, code, indexFlag) == 1;
}

bool EnterCache(DriverPdev *device, uint32_t fontId, uint16_t code, uint8_t indexFlag) {
  const auto serial = static_cast<uint16_t>(device->glyphPageSerial);
  return GrGlyphCacheInsert(device, GrGlyphHash(device, fontId, serial, code), fontId, serial, code, indexFlag) !=
         nullptr;
}

bool IsEudc(const uint8_t *name) { return std::memcmp(name, kEudcName, sizeof kEudcName) == 0; }

}  // namespace

// For each glyph with a bitmap, builds one record at its position plus the bitmap's origin.
// Position (100, 200), origin (-2, -15) and size 10 by 12 give left 98, top 185 and the rectangle
// 98, 185, 108, 197. The sums are taken in 64 bits before narrowing to LONG.
BOOL GrDownloadGlyphBitmaps(DriverPdev *device, STROBJ *string, FONTOBJ *font, uint32_t ascent,
                          const FontDescription &description, bool keep) {
  GlyphsHeld held(device);
  if (!GrCollectGlyphs(device, string, &held.glyphs)) return NotEnoughMemory();
  const uint8_t flags = GlyphFlags(description);
  for (uint32_t k = 0; k < held.glyphs.count; ++k) {
    const TextGlyph &glyph = held.glyphs.glyphs[k];
    const GLYPHBITS *bits = GlyphBitsOf(font, glyph.handle);
    if (bits == nullptr) continue;
    GlyphBitmap record{};
    record.left = static_cast<LONG>(int64_t{glyph.position.x} + bits->ptlOrigin.x);
    record.top = static_cast<LONG>(int64_t{glyph.position.y} + bits->ptlOrigin.y);
    record.rect = RECTL{record.left, record.top, static_cast<LONG>(int64_t{record.left} + bits->sizlBitmap.cx),
                        static_cast<LONG>(int64_t{record.top} + bits->sizlBitmap.cy)};
    const POINTL reference = GrCellTop(glyph.position, ascent, description.escapement);
    record.referenceX = reference.x;
    record.referenceY = reference.y;
    record.code = glyph.code;
    record.width = static_cast<uint32_t>(bits->sizlBitmap.cx);
    record.height = static_cast<uint32_t>(bits->sizlBitmap.cy);
    // A glyph already kept on this page goes as a reference record that carries no bits.
    if (keep && InCache(device, font->iUniq, glyph.code, description.indexFlag)) {
      record.flags = static_cast<uint8_t>(flags | kGlyphReference);
      if (OutWriteGlyphBitmap(&device->state.writer, true, record) == nullptr) return FALSE;
      continue;
    }
    PackedGlyph packed;
    if (!PackGlyph(device, bits, &packed)) return NotEnoughMemory();
    record.flags = flags;
    record.data = packed.buffer;
    record.dataBytes = packed.length;
    record.compression = packed.compression;
    const bool written = OutWriteGlyphBitmap(&device->state.writer, keep, record) != nullptr;
    // The buffer goes back to the pool whether or not the write succeeded, before the failure is
    // reported.
    GrPoolFree(device->state.pool, packed.buffer);
    if (!written) return FALSE;
    // The glyph enters the cache only after its record was written. If the cache cannot take it,
    // the cache is emptied, so the glyph is simply sent again on a later use.
    if (keep && !EnterCache(device, font->iUniq, glyph.code, description.indexFlag)) GrResetGlyphCache(device);
  }
  return TRUE;
}

// Writes a definition record for each glyph that has a bitmap and is not yet kept on this page,
// then keeps it. A code repeated in the string is sent once, because its second use finds the
// first in the cache. Returns false on a pack, write or cache failure so the caller can fall back.
bool GrDownloadGlyphData(DriverPdev *device, FONTOBJ *font, const TextGlyphs &glyphs,
                       const FontDescription &description) {
  const uint8_t flags = GlyphFlags(description);
  for (uint32_t k = 0; k < glyphs.count; ++k) {
    const TextGlyph &glyph = glyphs.glyphs[k];
    const GLYPHBITS *bits = GlyphBitsOf(font, glyph.handle);
    if (bits == nullptr || InCache(device, font->iUniq, glyph.code, description.indexFlag)) continue;
    PackedGlyph packed;
    if (!PackGlyph(device, bits, &packed)) return false;
    const bool written = OutWriteGlyphData(&device->state.writer, flags, glyph.code,
                                           static_cast<uint32_t>(bits->sizlBitmap.cx),
                                           static_cast<uint32_t>(bits->sizlBitmap.cy), packed.buffer, packed.length,
                                           packed.compression) != nullptr;
    GrPoolFree(device->state.pool, packed.buffer);
    // Unlike the bitmap route, a glyph that cannot be kept fails the whole call, because the glyph
    // string written afterwards names every glyph by code.
    if (!written || !EnterCache(device, font->iUniq, glyph.code, description.indexFlag)) return false;
  }
  return true;
}

namespace {

// The steps of record 85 from each glyph's point (its position plus its
// bitmap's origin) to the next; false when one leaves 16 bits.
bool PolylineSteps(FONTOBJ *font, const STROBJ *string, const TextGlyphs &glyphs, PolylineEntry *entries,
                   POINTL *start) {
  *start = POINTL{string->rclBkGround.left, string->rclBkGround.top};
  // Steps start from the background's top-left, and a first glyph with a bitmap moves the start
  // onto its own point, so its step is 0, 0. A glyph without a bitmap keeps a zero step and leaves
  // previous alone, so the next step spans from the last drawn glyph. Points (100, 50) then (112,
  // 50) give the step 12, 0, while a step of 40000 on either axis returns false.
  POINTL previous = *start;
  for (uint32_t k = 0; k < glyphs.count; ++k) {
    const TextGlyph &glyph = glyphs.glyphs[k];
    entries[k] = PolylineEntry{0, 0, glyph.code};
    const GLYPHBITS *bits = GlyphBitsOf(font, glyph.handle);
    if (bits == nullptr) continue;
    const POINTL point{static_cast<LONG>(int64_t{glyph.position.x} + bits->ptlOrigin.x),
                       static_cast<LONG>(int64_t{glyph.position.y} + bits->ptlOrigin.y)};
    if (k == 0) *start = previous = point;
    const int64_t dx = int64_t{point.x} - previous.x;
    const int64_t dy = int64_t{point.y} - previous.y;
    if (dx < -kStepLimit || dx > kStepLimit || dy < -kStepLimit || dy > kStepLimit) return false;
    entries[k].dx = static_cast<int16_t>(dx);
    entries[k].dy = static_cast<int16_t>(dy);
    previous = point;
  }
  return true;
}

}  // namespace

BOOL GrTextOutDownloaded(DriverPdev *device, STROBJ *string, FONTOBJ *font, uint32_t ascent,
                       const FontDescription &description) {
  GlyphsHeld held(device);
  if (!GrCollectGlyphs(device, string, &held.glyphs)) return NotEnoughMemory();
  const TextGlyphs &glyphs = held.glyphs;
  // An empty string writes nothing and succeeds.
  if (glyphs.count == 0) return TRUE;
  // A string of more than 65535 glyphs is sent as bitmaps that are not kept, instead of as one
  // glyph string.
  if (glyphs.count > 0xFFFF) return GrDownloadGlyphBitmaps(device, string, font, ascent, description, false);
  auto *entries = static_cast<PolylineEntry *>(GrPoolAlloc(device->state.pool, sizeof(PolylineEntry) * glyphs.count));
  if (entries == nullptr) return NotEnoughMemory();
  POINTL start{};
  BOOL answer = FALSE;
  // There are three routes. Steps too long for 16 bits fall back to unkept bitmaps. A failed
  // definition pass empties the cache, since it may have stopped midway, and also falls back.
  // Otherwise the definitions are followed by one glyph string built from the steps.
  if (!PolylineSteps(font, string, glyphs, entries, &start)) {
    answer = GrDownloadGlyphBitmaps(device, string, font, ascent, description, false);
  } else if (!GrDownloadGlyphData(device, font, glyphs, description)) {
    GrResetGlyphCache(device);
    answer = GrDownloadGlyphBitmaps(device, string, font, ascent, description, false);
  } else {
    answer = OutWritePolyline(&device->state.writer, string->rclBkGround, GlyphFlags(description), start.x, start.y,
                              entries, glyphs.count) != nullptr
                 ? TRUE
                 : FALSE;
  }
  // The step array is given back on every route once it was taken.
  GrPoolFree(device->state.pool, entries);
  return answer;
}

BOOL GrTextOutEudc(DriverPdev *device, STROBJ *string, FONTOBJ *font, const TextSizes &sizes,
                   const FontDescription &description) {
  // Fonts whose family or face is exactly "EUDC", and mirrored fonts, are never kept: their glyphs
  // go as unkept bitmaps. Rotated or vertical text keeps per-glyph bitmaps. Only upright
  // horizontal text uses definitions and a glyph string.
  const bool cacheable = !IsEudc(description.familyName) && !IsEudc(description.faceName) &&
                         !GrMirroredFont(sizes.xform);
  if (!cacheable) return GrDownloadGlyphBitmaps(device, string, font, sizes.ascent, description, false);
  if (description.escapement != 0 || (string->flAccel & SO_VERTICAL) != 0)
    return GrDownloadGlyphBitmaps(device, string, font, sizes.ascent, description, true);
  return GrTextOutDownloaded(device, string, font, sizes.ascent, description);
}
