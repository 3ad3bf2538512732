// Records of the drawing state: rectangle (16), colour (48), ROP (49),
// background mode (50), the four line-attribute records (51-54), clip
// reset (55) and pattern brush (64). Each emitter reserves the record's
// whole size, fills every byte and returns the record, or null when the
// reservation or its input fails (then nothing was written).
#pragma once

#include <cstdint>

#include "plat/types.h"

struct ColorState;
struct RealizedBrush;
struct RecordWriter;

inline constexpr uint8_t kOpRect = 16;
inline constexpr uint8_t kOpColor = 48;
inline constexpr uint8_t kOpRop = 49;
inline constexpr uint8_t kOpBackgroundMode = 50;
inline constexpr uint8_t kOpLineWidth = 51;
inline constexpr uint8_t kOpDashPhase = 52;
inline constexpr uint8_t kOpLineCap = 53;
inline constexpr uint8_t kOpLineJoin = 54;
inline constexpr uint8_t kOpClipReset = 55;
inline constexpr uint8_t kOpPattern = 64;

inline constexpr uint8_t kRectFill = 1;
inline constexpr uint8_t kRectClip = 5;
inline constexpr uint8_t kRectClipOther = 6;  // also 24 bytes

inline constexpr uint16_t kBackgroundTransparent = 1;
inline constexpr uint16_t kBackgroundOpaque = 2;

// Colour flags (record 48, byte 2).
inline constexpr uint8_t kColorAlways = 0x01;
inline constexpr uint8_t kColorSecond = 0x08;
inline constexpr uint8_t kColorExtra = 0x10;
inline constexpr uint8_t kColorText = 0x40;
inline constexpr uint8_t kColorHostMatched = 0x80;

// Pattern flags (record 64, byte 1).
inline constexpr uint8_t kPattern24Bits = 0x01;
inline constexpr uint8_t kPatternHostMatched = 0x40;
inline constexpr uint8_t kPatternPresent = 0x80;

// Record 16: 24 bytes for kinds 5 and 6 (the rectangle only), 40 for the
// others (the rectangle, then `fill`).
uint8_t *OutWriteRect(RecordWriter *writer, const RECTL &rect, const RECTL &fill, uint8_t kind);
// Record 16 of kind 5: a rectangular clip.
uint8_t *OutWriteClipRect(RecordWriter *writer, const RECTL &rect);
// Record 48: 8, 12 or 16 bytes for one, two or three colours.
uint8_t *OutWriteColor(RecordWriter *writer, const ColorState &color);
// Record 49; ROP 0xF0 is sent as 0xCC.
uint8_t *OutWriteRop(RecordWriter *writer, uint8_t rop);
// Record 50; a mode other than 1 or 2 is refused.
uint8_t *OutWriteBackgroundMode(RecordWriter *writer, uint8_t mode);
// Record 51: dash unit, width and the 32-bit dash mask.
uint8_t *OutWriteLineWidth(RecordWriter *writer, uint8_t dashUnit, uint16_t width, uint32_t dashMask);
// Record 52: the dash phase in bits of the mask.
uint8_t *OutWriteDashPhase(RecordWriter *writer, uint8_t phase);
// Record 53: 0 round, 1 butt, 2 square; any other cap is sent as 0.
uint8_t *OutWriteLineCap(RecordWriter *writer, uint8_t cap);
// Record 54: 0 round, 1 bevel, 2 miter (any other join as 0), and the
// miter limit x 256.
uint8_t *OutWriteLineJoin(RecordWriter *writer, uint8_t join, uint32_t miterLimit);
// Record 55: removes the current clip.
uint8_t *OutWriteClipReset(RecordWriter *writer);

// The pattern bytes record 64 carries for a brush: 0 for a solid brush,
// size x size / 8 for 1 bit per pixel, size x size x 3 for 24; -1 for a
// brush kind or depth the printer has no pattern for, or a pattern too
// large for the record's 16-bit count.
int64_t OutPatternBytes(const RealizedBrush &brush);
// Record 64: 6 bytes and the pattern bytes, padded to 4; null for a brush
// OutPatternBytes refuses, or a pattern brush without bits.
uint8_t *OutWritePattern(RecordWriter *writer, const RealizedBrush &brush);
