// A complex clip as clip-span records.
#include "gr64/writer/clip_spans.hpp"

#include <algorithm>
#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"

namespace {

constexpr ULONG kRectsPerEnum = 20;

struct RectBatch {
  ULONG count;
  RECTL rects[kRectsPerEnum];
};

bool NeedsWideSpans(const RECTL &bounds) {
  return bounds.left > kSpan16Limit || bounds.top > kSpan16Limit || bounds.right > kSpan16Limit ||
         bounds.bottom > kSpan16Limit;
}

// The spans gathered for the next record, and what was written so far.
struct SpanSet {
  RecordWriter *writer;
  RECTL bounds;
  bool wide;
  ClipSpan *spans;  // kSpansPerRecord of them
  uint32_t count;
  bool written;     // a record of this set went out
  uint8_t *last;    // the last record written
  bool failed;
};

uint8_t WidthFlag(const SpanSet &set) { return set.wide ? kSpans32Bit : 0; }

void Add(SpanSet &set, const ClipSpan &span) {
  if (set.failed) return;
  if (set.count == kSpansPerRecord) {
    const uint8_t flags = static_cast<uint8_t>((set.written ? kSpansFollowing : kSpansFirst) | WidthFlag(set));
    set.last = OutWriteClipRects(set.writer, set.count, flags, set.bounds, set.spans);
    if (set.last == nullptr) {
      set.failed = true;
      return;
    }
    set.written = true;
    set.count = 0;
  }
  set.spans[set.count++] = span;
}

// One span per row of the rectangle. With 16-bit spans (every bound of the
// drawing within 0x7FFF) a row outside that range lies outside the drawing
// and is left out, and the ends are held to the i16 range, which keeps the
// pixels of the drawing the clip lets through. An empty rectangle (an empty
// clip enumerates its empty bounds) lets no pixel through: no span.
void AddRect(SpanSet &set, const RECTL &rect) {
  if (rect.left == rect.right || rect.top == rect.bottom) return;
  const int32_t top = std::min(rect.top, rect.bottom);
  const int32_t bottom = std::max(std::max(rect.top, rect.bottom) - 1, 0);
  const int32_t x0 = std::min(rect.left, rect.right);
  const int32_t x1 = std::max(std::max(rect.left, rect.right) - 1, 0);
  for (int64_t y = top; y <= bottom && !set.failed; ++y) {
    ClipSpan span{static_cast<int32_t>(y), x0, x1};
    if (!set.wide) {
      if (y < INT16_MIN || y > INT16_MAX) continue;
      span.x0 = std::clamp<int32_t>(x0, INT16_MIN, INT16_MAX);
      span.x1 = std::clamp<int32_t>(x1, INT16_MIN, INT16_MAX);
    }
    Add(set, span);
  }
}

}  // namespace

uint8_t *OutWriteClipRects(RecordWriter *writer, uint32_t count, uint8_t flags, const RECTL &bounds,
                           const ClipSpan *spans) {
  if (count == 0 || count > kSpansPerRecord || spans == nullptr) return nullptr;
  const bool wide = (flags & kSpans32Bit) != 0;
  const uint32_t spanBytes = count * (wide ? 12u : 6u);
  const uint32_t size = RoundUp4(kSpanHeaderBytes + spanBytes);
  uint8_t *record = OutNewRecord(writer, kOpClipSpans, size);
  if (record == nullptr) return nullptr;
  record[2] = flags;
  PutU32(record + 4, size);
  PutRect(record + 8, bounds);
  uint8_t *at = record + kSpanHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (wide) {
      PutI32(at, spans[i].y);
      PutI32(at + 4, spans[i].x0);
      PutI32(at + 8, spans[i].x1);
      at += 12;
    } else {
      PutI16(at, static_cast<int16_t>(spans[i].y));
      PutI16(at + 2, static_cast<int16_t>(spans[i].x0));
      PutI16(at + 4, static_cast<int16_t>(spans[i].x1));
      at += 6;
    }
  }
  return record;
}

uint8_t *OutClipToRecords(RecordWriter *writer, CLIPOBJ *clip, const RECTL &bounds) {
  if (clip == nullptr) return nullptr;
  SpanSet set{};
  set.writer = writer;
  set.bounds = bounds;
  set.wide = NeedsWideSpans(bounds);
  set.spans = static_cast<ClipSpan *>(GrPoolAlloc(writer->device->pool, sizeof(ClipSpan) * kSpansPerRecord));
  if (set.spans == nullptr) return nullptr;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  bool more = true;
  while (more && !set.failed) {
    RectBatch batch{};
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG *>(&batch)) != FALSE;
    for (ULONG i = 0; i < std::min(batch.count, kRectsPerEnum); ++i) AddRect(set, batch.rects[i]);
  }
  uint8_t *last = nullptr;
  if (!set.failed && set.count > 0) {
    const uint8_t flags = static_cast<uint8_t>((set.written ? kSpansFollowing : kSpansFirst) | kSpansLast |
                                               WidthFlag(set));
    last = OutWriteClipRects(writer, set.count, flags, bounds, set.spans);
  }
  GrPoolFree(writer->device->pool, set.spans);
  return last;
}
