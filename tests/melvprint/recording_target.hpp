// A target of the vector route that keeps every call it gets, with the
// objects read back through the engine's own enumerations (paths point by
// point, clips rectangle by rectangle, bitmaps row by row), for the tests
// and the fuzz target. It can refuse every call to show how refusals are
// reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "vector_target.hpp"

namespace melv::test {

struct RecordedCall {
  enum Kind { fill, stroke, stretch, masked, text } kind = fill;
  // fill and stroke
  std::vector<POINTFIX> points;
  std::vector<FLONG> flags;  // per enumerated batch
  RECTFX bounds{};
  FLONG fillMode = 0;
  LINEATTRS pen{};
  std::vector<float> style;
  XFORML xform{};
  PLATHOSTBRUSH brush{};
  bool hasBrush = false;
  // the clip
  BYTE clipComplexity = 0;
  RECTL clipBounds{};
  std::vector<RECTL> clipRects;
  // images
  RECTL dest{};
  LONG sourceWidth = 0, sourceHeight = 0;
  std::vector<uint8_t> source;  // B, G, R rows
  int sourceBits = 0;           // of the source's pixels: 24, or 1 in two colours
  std::vector<uint8_t> mask;    // one byte a pixel: 1 where set
  ROP4 rop4 = 0;
  // text
  melv::print::VectorText run;
  std::vector<uint8_t> fontBytes;
};

// Each override first appends a record through add, then fills it in, and only then answers, so a
// refused call still leaves its record in calls.
class RecordingTarget final : public melv::print::VectorTarget {
 public:
  bool refuse = false;
  bool refuseStrokes = false;
  bool refuseDashedStrokes = false;  // as the driver refuses a dashed pen wider than a dot
  DWORD refusal = 0;  // the last error of a refused call; 0: its kind's own
  std::vector<RecordedCall> calls;

  // The brush is copied into the record and hasBrush set, which is how tests tell a fill's brush
  // from the default-constructed one of a call that had none.
  bool fill(PATHOBJ *path, CLIPOBJ *clip, const PLATHOSTBRUSH &brush, FLONG fillMode) override {
    RecordedCall &c = add(RecordedCall::fill, clip);
    read_path(path, c);
    c.brush = brush;
    c.hasBrush = true;
    c.fillMode = fillMode;
    return answer();
  }
  bool stroke(PATHOBJ *path, CLIPOBJ *clip, const XFORML &xform, const PLATHOSTBRUSH &brush,
              const LINEATTRS &pen) override {
    RecordedCall &c = add(RecordedCall::stroke, clip);
    read_path(path, c);
    c.brush = brush;
    c.hasBrush = true;
    c.pen = pen;
    // The dash lengths are copied out and the record's pen pointer cleared, so the record points
    // into no memory of the caller's.
    for (ULONG i = 0; i < pen.cstyle; ++i) c.style.push_back(pen.pstyle[i].e);
    c.pen.pstyle = nullptr;
    c.xform = xform;
    // These stroke refusals come before answer, and their default error is ERROR_NOT_SUPPORTED
    // rather than answer's ERROR_INVALID_PARAMETER.
    if (refuseStrokes || (refuseDashedStrokes && (pen.fl & LA_STYLED) != 0)) {
      SetLastError(refusal != 0 ? refusal : DWORD{ERROR_NOT_SUPPORTED});
      return false;
    }
    return answer();
  }
  bool stretch(SURFOBJ *source, CLIPOBJ *clip, const RECTL &dest) override {
    RecordedCall &c = add(RecordedCall::stretch, clip);
    c.dest = dest;
    read_source(source, c);
    return answer();
  }
  // Recorded as a stretch with sourceBits 1. Pixel bits are read most significant first: x = 9 is
  // bit 6 of byte 1. Each bit picks one of the two colours, written as the bytes of bits 16-23,
  // 8-15 and 0-7.
  bool stretch_two_colours(SURFOBJ *source, const ULONG (&colours)[2], CLIPOBJ *clip, const RECTL &dest) override {
    RecordedCall &c = add(RecordedCall::stretch, clip);
    c.dest = dest;
    c.sourceWidth = source->sizlBitmap.cx;
    c.sourceHeight = source->sizlBitmap.cy;
    c.sourceBits = 1;
    for (LONG y = 0; y < c.sourceHeight; ++y) {
      const auto *row = static_cast<const uint8_t *>(source->pvScan0) + ptrdiff_t{y} * source->lDelta;
      for (LONG x = 0; x < c.sourceWidth; ++x) {
        const ULONG rgb = colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
        c.source.insert(c.source.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
      }
    }
    return answer();
  }
  // Source, mask and brush may each be null; only the ones given are recorded. The mask is
  // expanded with the same most-significant-first bit order as the two-colour source.
  bool masked(SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, const RECTL &dest, const PLATHOSTBRUSH *brush,
              ROP4 rop4) override {
    RecordedCall &c = add(RecordedCall::masked, clip);
    c.dest = dest;
    c.rop4 = rop4;
    if (brush != nullptr) {
      c.brush = *brush;
      c.hasBrush = true;
    }
    if (source != nullptr) read_source(source, c);
    if (mask != nullptr)
      for (LONG y = 0; y < mask->sizlBitmap.cy; ++y) {
        const auto *row = static_cast<const uint8_t *>(mask->pvScan0) + ptrdiff_t{y} * mask->lDelta;
        for (LONG x = 0; x < mask->sizlBitmap.cx; ++x) c.mask.push_back((row[x >> 3] >> (7 - (x & 7))) & 1);
      }
    return answer();
  }
  // The font bytes are copied and the pointer cleared, so the record holds no pointer into the
  // caller's run.
  bool text(const melv::print::VectorText &run, CLIPOBJ *clip) override {
    RecordedCall &c = add(RecordedCall::text, clip);
    c.run = run;
    if (run.fontBytes != nullptr) c.fontBytes = *run.fontBytes;
    c.run.fontBytes = nullptr;
    return answer();
  }

  // The pointers point into calls, so they are invalidated once calls reallocates, for instance
  // when a later call is recorded.
  std::vector<const RecordedCall *> of(RecordedCall::Kind kind) const {
    std::vector<const RecordedCall *> found;
    for (const RecordedCall &c : calls)
      if (c.kind == kind) found.push_back(&c);
    return found;
  }

 private:
  bool answer() {
    if (!refuse) return true;
    SetLastError(refusal != 0 ? refusal : DWORD{ERROR_INVALID_PARAMETER});
    return false;
  }
  // With no clip, clipComplexity stays 0 and clipBounds empty. Only a DC_COMPLEX clip has its
  // rectangles enumerated; any other clip keeps just its bounds.
  RecordedCall &add(RecordedCall::Kind kind, CLIPOBJ *clip) {
    RecordedCall &c = calls.emplace_back();
    c.kind = kind;
    if (clip == nullptr) return c;
    c.clipComplexity = clip->iDComplexity;
    c.clipBounds = clip->rclBounds;
    if (clip->iDComplexity != DC_COMPLEX) return c;
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    struct {
      ULONG c;
      RECTL arcl[16];
    } batch{};
    // Up to 16 rectangles arrive per batch. The batch returned together with FALSE is appended
    // too, before the loop ends.
    for (bool more = true; more;) {
      more = CLIPOBJ_bEnum(clip, sizeof batch, &batch.c) != FALSE;
      c.clipRects.insert(c.clipRects.end(), batch.arcl, batch.arcl + batch.c);
    }
    return c;
  }
  // One flags entry is pushed per batch, including the final one, while the points of all batches
  // are concatenated.
  static void read_path(PATHOBJ *path, RecordedCall &c) {
    PATHOBJ_vGetBounds(path, &c.bounds);
    PATHOBJ_vEnumStart(path);
    PATHDATA data{};
    for (bool more = true; more;) {
      more = PATHOBJ_bEnum(path, &data) != FALSE;
      c.flags.push_back(data.flags);
      c.points.insert(c.points.end(), data.pptfx, data.pptfx + data.count);
    }
  }
  // Three bytes a pixel are taken from each row, leaving out any padding beyond width × 3 that
  // lDelta includes. Rows are reached from pvScan0 by multiples of lDelta, so the recorded order
  // follows the surface's own row order.
  static void read_source(SURFOBJ *source, RecordedCall &c) {
    c.sourceWidth = source->sizlBitmap.cx;
    c.sourceHeight = source->sizlBitmap.cy;
    c.sourceBits = 24;
    for (LONG y = 0; y < c.sourceHeight; ++y) {
      const auto *row = static_cast<const uint8_t *>(source->pvScan0) + ptrdiff_t{y} * source->lDelta;
      c.source.insert(c.source.end(), row, row + size_t(c.sourceWidth) * 3);
    }
  }
};

}  // namespace melv::test
