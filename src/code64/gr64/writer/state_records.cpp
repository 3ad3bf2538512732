// Emitters of the drawing-state records.
#include "gr64/writer/state_records.hpp"

#include <cstring>

#include "gr64/drawing_state.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"

namespace {

// A 4-byte record with one value byte.
uint8_t *ByteRecord(RecordWriter *writer, uint8_t opcode, uint8_t value) {
  // Only byte 1 is set here; the rest is left as OutNewRecord gives it. A null reservation is
  // passed straight back so the caller sees the failure.
  uint8_t *record = OutNewRecord(writer, opcode, 4);
  if (record != nullptr) record[1] = value;
  return record;
}

// Used for both cap and join: 1 and 2 pass through, and every other value, e.g. 3 or 255, becomes
// 0.
uint8_t OneOrTwoElseZero(uint8_t value) { return value == 1 || value == 2 ? value : 0; }

}  // namespace

// Kinds 5 and 6 give 24 bytes: an 8-byte head and one 16-byte rectangle. Any other kind gives 40
// bytes, with `fill` as a second rectangle at byte 24. The same size is also stored as a u32 at
// byte 4.
uint8_t *OutWriteRect(RecordWriter *writer, const RECTL &rect, const RECTL &fill, uint8_t kind) {
  const bool clipOnly = kind == kRectClip || kind == kRectClipOther;
  const uint32_t size = clipOnly ? 24 : 40;
  uint8_t *record = OutNewRecord(writer, kOpRect, size);
  if (record == nullptr) return nullptr;
  // The kind goes in byte 2; byte 1 is not written by this emitter.
  record[2] = kind;
  PutU32(record + 4, size);
  PutRect(record + 8, rect);
  if (!clipOnly) PutRect(record + 24, fill);
  return record;
}

uint8_t *OutWriteClipRect(RecordWriter *writer, const RECTL &rect) {
  // `rect` is passed again as the fill only to satisfy the signature: kind 5 is clip-only, so the
  // fill is never written.
  return OutWriteRect(writer, rect, rect, kRectClip);
}

// Colours are packed as 24-bit values from byte 4, three bytes apart. The foreground always comes
// first, then the background when it is opaque, then the third colour, so a missing background
// moves the third colour into the second slot.
uint8_t *OutWriteColor(RecordWriter *writer, const ColorState &color) {
  uint8_t flags = kColorAlways;
  uint32_t colours[3] = {color.foreground, 0, 0};
  int count = 1;
  if (color.backgroundMode == kBackgroundOpaque) {
    flags |= kColorSecond;
    colours[count++] = color.background;
  }
  if (color.thirdColorFlag != 0) {
    flags |= kColorExtra;
    colours[count++] = color.third;
  }
  if (color.kind == 2) flags |= kColorText;
  if (color.hostColorManaged != 0) flags |= kColorHostMatched;
  // Three bytes per colour plus the 4-byte head, rounded up to 4. For example, count 1 gives
  // (3+4+3)&~3 = 8, count 2 gives 12 and count 3 gives 16.
  const auto size = static_cast<uint32_t>((3 * count + 4 + 3) & ~3);
  uint8_t *record = OutNewRecord(writer, kOpColor, size);
  if (record == nullptr) return nullptr;
  // The size is repeated in byte 1; at most 16, so it fits the byte.
  record[1] = static_cast<uint8_t>(size);
  record[2] = flags;
  for (int i = 0; i < count; ++i) PutU24(record + 4 + 3 * i, colours[i]);
  return record;
}

uint8_t *OutWriteRop(RecordWriter *writer, uint8_t rop) {
  // The printer has no pattern-copy ROP of its own: 0xF0 draws as a copy.
  return ByteRecord(writer, kOpRop, rop == 0xF0 ? 0xCC : rop);
}

uint8_t *OutWriteBackgroundMode(RecordWriter *writer, uint8_t mode) {
  // The uint8_t mode is compared against the uint16_t constants 1 and 2. Any other mode returns
  // null before anything is reserved.
  if (mode != kBackgroundTransparent && mode != kBackgroundOpaque) return nullptr;
  return ByteRecord(writer, kOpBackgroundMode, mode);
}

uint8_t *OutWriteLineWidth(RecordWriter *writer, uint8_t dashUnit, uint16_t width, uint32_t dashMask) {
  // Layout: byte 1 is the dash unit, bytes 2-3 the width and bytes 4-7 the dash mask.
  uint8_t *record = OutNewRecord(writer, kOpLineWidth, 8);
  if (record == nullptr) return nullptr;
  record[1] = dashUnit;
  PutU16(record + 2, width);
  PutU32(record + 4, dashMask);
  return record;
}

uint8_t *OutWriteDashPhase(RecordWriter *writer, uint8_t phase) { return ByteRecord(writer, kOpDashPhase, phase); }

uint8_t *OutWriteLineCap(RecordWriter *writer, uint8_t cap) {
  return ByteRecord(writer, kOpLineCap, OneOrTwoElseZero(cap));
}

uint8_t *OutWriteLineJoin(RecordWriter *writer, uint8_t join, uint32_t miterLimit) {
  // Byte 1 holds the join and bytes 4-7 the miter limit; bytes 2-3 are not written here.
  uint8_t *record = OutNewRecord(writer, kOpLineJoin, 8);
  if (record == nullptr) return nullptr;
  record[1] = OneOrTwoElseZero(join);
  PutU32(record + 4, miterLimit);
  return record;
}

uint8_t *OutWriteClipReset(RecordWriter *writer) { return OutNewRecord(writer, kOpClipReset, 4); }

int64_t OutPatternBytes(const RealizedBrush &brush) {
  // The square is taken in 64 bits, so it cannot wrap before the 0xFFFF check. For example, size
  // 16 at 1 bit gives 256/8 = 32 bytes and at 24 bits 768 bytes. Size 256 at 24 bits gives 196608,
  // which is over 0xFFFF, so -1.
  const int64_t pixels = int64_t{brush.size} * brush.size;
  int64_t bytes = -1;
  if (brush.kind == kBrushSolid) bytes = 0;
  else if (brush.kind == kBrushMonochrome || (brush.kind == kBrushPattern && brush.bitsPerPixel == 1))
    bytes = pixels / 8;
  else if (brush.kind == kBrushPattern && brush.bitsPerPixel == 24)
    bytes = pixels * 3;
  return bytes > 0xFFFF ? -1 : bytes;
}

uint8_t *OutWritePattern(RecordWriter *writer, const RealizedBrush &brush) {
  const int64_t bytes = OutPatternBytes(brush);
  // A solid brush needs no bits, since its byte count is 0; a non-empty pattern must have them.
  if (bytes < 0 || (bytes > 0 && brush.bits == nullptr)) return nullptr;
  uint8_t flags = 0;
  if (brush.kind == kBrushPattern && brush.bitsPerPixel == 24) flags |= kPattern24Bits;
  if (brush.kind != kBrushSolid) flags |= kPatternPresent;
  if (brush.hostColorManaged != 0) flags |= kPatternHostMatched;
  // Byte 2 carries the size only for 16, 32 or 64; any other size is sent as 0, but its bytes are
  // still copied.
  const bool knownSize = brush.size == 16 || brush.size == 32 || brush.size == 64;
  // A 6-byte head plus the pattern, rounded up to 4. For example, 32 pattern bytes make 38, padded
  // to 40.
  uint8_t *record = OutNewRecord(writer, kOpPattern, RoundUp4(6 + static_cast<uint32_t>(bytes)));
  if (record == nullptr) return nullptr;
  record[1] = flags;
  record[2] = knownSize ? static_cast<uint8_t>(brush.size) : 0;
  record[3] = 1;
  PutU16(record + 4, static_cast<uint16_t>(bytes));
  if (bytes > 0) std::memcpy(record + 6, brush.bits, static_cast<size_t>(bytes));
  return record;
}
