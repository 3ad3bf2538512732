// Clip-span records (opcode 19): a complex clip as one span per pixel row
// of each of its rectangles, at most 2000 spans a record.
//
// Record layout: opcode, a reserved byte, the flags (0x02 first record of a
// set, 0x04 a following one, 0x08 the last, 0x10 32-bit spans), a reserved
// byte, the length (24 + span bytes, rounded up to 4), the bounding
// rectangle of the drawing, then the spans {y, x0, x1} as three i16 or
// three i32; x0 and x1 are the first and last pixel of the span.
#pragma once

#include <cstdint>

#include "plat/engine/clip.h"

struct RecordWriter;

inline constexpr uint8_t kOpClipSpans = 19;
inline constexpr uint32_t kSpanHeaderBytes = 24;
inline constexpr uint32_t kSpansPerRecord = 2000;
inline constexpr int32_t kSpan16Limit = 0x7FFF;  // a bound above this needs 32-bit spans

inline constexpr uint8_t kSpansFirst = 0x02;
inline constexpr uint8_t kSpansFollowing = 0x04;
inline constexpr uint8_t kSpansLast = 0x08;
inline constexpr uint8_t kSpans32Bit = 0x10;

// One span as gathered; the record narrows it to i16 unless kSpans32Bit.
struct ClipSpan {
  int32_t y;
  int32_t x0;
  int32_t x1;
};

// A record of `count` spans with the given flags; null for no spans or when
// the reservation fails.
uint8_t *OutWriteClipRects(RecordWriter *writer, uint32_t count, uint8_t flags, const RECTL &bounds,
                           const ClipSpan *spans);

// Every rectangle of the clip as spans, in records of 2000; the last record,
// or null when the clip has no spans or a record could not be written.
uint8_t *OutClipToRecords(RecordWriter *writer, CLIPOBJ *clip, const RECTL &bounds);
