// An engine path, read through its enumeration, as path records or as the
// figures of a glyph outline.
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"

namespace {

struct FigureTotals {
  uint32_t linePoints;
  uint32_t bezierSegments;
  uint32_t figures;
  bool closed;  // a figure was closed
  bool bezier;  // a Bezier step was seen
};

struct PathReader {
  PATHOBJ *path;
  bool more;  // the enumeration has more steps
};

// Packs the next figure of the enumeration at `out` (its count, start point
// and elements), within `limit`. Null when a step is empty or lies outside
// a figure, a Bezier step is malformed, the path ends inside a figure, or
// the figure does not fit.
uint8_t *PackFigure(PdevWriterState *state, PathReader &reader, uint8_t *out, const uint8_t *limit, LONG dx, LONG dy,
                    FigureTotals &totals) {
  uint8_t *countAt = nullptr;
  uint32_t count = 0;
  while (reader.more) {
    PATHDATA data;
    reader.more = PATHOBJ_bEnum(reader.path, &data) != FALSE;
    const bool begins = (data.flags & PD_BEGINSUBPATH) != 0;
    if (data.count == 0 && (data.flags & PD_ENDSUBPATH) == 0) return nullptr;
    if (begins) {
      if (countAt != nullptr || !FitsBefore(out, limit, 4)) return nullptr;
      countAt = out;
      out += 4;
    } else if (countAt == nullptr) {
      return nullptr;
    }
    const uint32_t added = data.count - (begins && data.count > 0 ? 1u : 0u);
    if ((data.flags & PD_BEZIERS) != 0) {
      out = OutPackBezierPoints(state, out, limit, data, dx, dy);
      totals.bezierSegments += added / 3;
      count += added / 3;
      totals.bezier = true;
    } else {
      out = OutPackLinePoints(state, out, limit, data, kPathLinePoint, dx, dy);
      totals.linePoints += added;
      count += added;
    }
    if (out == nullptr) return nullptr;
    if ((data.flags & PD_CLOSEFIGURE) != 0) totals.closed = true;
    if ((data.flags & PD_ENDSUBPATH) != 0) {
      PutU32(countAt, count);
      ++totals.figures;
      return out;
    }
  }
  return nullptr;
}

void PutPathHeader(uint8_t *record, uint8_t opcode, uint8_t modeAndFlags, uint32_t length, const RECTFX &bounds,
                   uint32_t hint) {
  record[0] = opcode;
  record[1] = 0;
  record[2] = modeAndFlags;
  record[3] = 0;
  PutU32(record + 4, RoundUp4(length));
  // 28.4 to whole pixels, rounding towards minus infinity.
  PutI32(record + 8, bounds.xLeft >> 4);
  PutI32(record + 12, bounds.yTop >> 4);
  PutI32(record + 16, bounds.xRight >> 4);
  PutI32(record + 20, bounds.yBottom >> 4);
  PutU32(record + 24, hint);
}

// A path record being written: the worst-case reservation for the whole
// path, the path's bounds and its enumeration, restarted.
struct PathWrite {
  uint8_t *record;
  const uint8_t *limit;  // end of the reservation
  RECTFX bounds;
  PathReader reader;
};

// Reserves for the path and starts its enumeration; false when the path is
// missing or too large, or the pool fails.
bool BeginPath(PdevWriterState *state, PATHOBJ *path, PathWrite &write) {
  if (path == nullptr) return false;
  const uint64_t points = OutCountPathPoints(path);
  if (points > UINT32_MAX) return false;
  uint32_t reserved = 0;
  write.record = OutReservePath(state, static_cast<uint32_t>(points), &reserved);
  if (write.record == nullptr) return false;
  write.limit = write.record + reserved;
  PATHOBJ_vGetBounds(path, &write.bounds);
  PATHOBJ_vEnumStart(path);
  write.reader = PathReader{path, true};
  return true;
}

// Gives the whole reservation back: no part of the path stays buffered.
uint8_t *GiveBack(PdevWriterState *state, uint8_t *record) {
  OutTrimRecord(&state->writer, record);
  return nullptr;
}

}  // namespace

uint8_t *GrPathToRecords(PdevWriterState *state, PATHOBJ *path, uint8_t mode) {
  PathWrite write{};
  if (mode > kPathClip || !BeginPath(state, path, write)) return nullptr;
  uint8_t *record = write.record;
  FigureTotals totals{};
  uint8_t *out = OutPathFirstFigure(state, record);
  while (write.reader.more) {
    out = PackFigure(state, write.reader, out, write.limit, 0, 0, totals);
    if (out == nullptr) return GiveBack(state, record);
  }
  if (mode == kPathStroke && totals.closed && totals.figures > 1) {
    // The printer closes a stroke's figures only one record at a time.
    GiveBack(state, record);
    return GrPathToRecordsSplit(state, path, mode);
  }
  uint8_t flags = mode;
  if (totals.closed) flags |= kPathClosed;
  if (totals.figures > 1) flags |= kPathSeveralFigures;
  PutPathHeader(record, totals.bezier ? kOpPathBezier : kOpPathLines, flags, static_cast<uint32_t>(out - record),
                write.bounds, OutPathSizeHint(totals.linePoints, totals.bezierSegments, totals.figures - 1));
  OutTrimRecord(&state->writer, out);
  return record;
}

uint8_t *GrPathToRecordsSplit(PdevWriterState *state, PATHOBJ *path, uint8_t mode) {
  // One reservation holds every figure's record: k figures of n points in
  // all take 28 x k + 12 x n bytes, within 40 x n + 40 as k <= n. A
  // failure then gives back the whole path, not just its last figure.
  PathWrite write{};
  if (mode > kPathClip || !BeginPath(state, path, write)) return nullptr;
  uint8_t *record = write.record;
  bool bezierSeen = false;
  uint8_t *at = record;
  while (write.reader.more) {
    if (!FitsBefore(at, write.limit, kPathHeaderBytes)) return GiveBack(state, record);
    FigureTotals figure{};
    uint8_t *end = PackFigure(state, write.reader, at + kPathHeaderBytes, write.limit, 0, 0, figure);
    if (end == nullptr) return GiveBack(state, record);
    bezierSeen = bezierSeen || figure.bezier;
    PutPathHeader(at, bezierSeen ? kOpPathBezier : kOpPathLines,
                  static_cast<uint8_t>(mode | (figure.closed ? kPathClosed : 0)), static_cast<uint32_t>(end - at),
                  write.bounds, OutPathSizeHint(figure.linePoints, figure.bezierSegments, 0));
    at = end;
  }
  OutTrimRecord(&state->writer, at);
  return record;
}

uint32_t GrGlyphPathToRecords(PdevWriterState *state, PATHOBJ *path, int *closed, uint8_t *buffer,
                              uint32_t capacity, LONG dx, LONG dy) {
  if (path == nullptr || buffer == nullptr || capacity < 4) return 0;
  const uint8_t *limit = buffer + capacity;
  PATHOBJ_vEnumStart(path);
  PathReader reader{path, true};
  FigureTotals totals{};
  uint8_t *out = buffer + 4;
  while (reader.more) {
    out = PackFigure(state, reader, out, limit, dx, dy, totals);
    if (out == nullptr) return 0;
  }
  PutU32(buffer, OutPathSizeHint(totals.linePoints, totals.bezierSegments, totals.figures - 1));
  if (closed != nullptr && totals.closed) *closed = 1;
  return RoundUp4(static_cast<uint32_t>(out - buffer));
}
