// Reservation, point packing and point counting of path records.
#include <cstddef>

#include "gr64/allocation_pool.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/paths.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr64/writer/wire.hpp"

namespace {

// x + dx and y + dy as i32 into `at`; false when either leaves 32 bits.
bool PutPoint(uint8_t *at, const POINTFIX &p, LONG dx, LONG dy) {
  // The sums are formed in 64 bits, so a coordinate near the i32 edge plus an offset cannot wrap
  // before the range check; for example, 0x7FFFFFF0 + 0x20 is refused.
  const int64_t x = int64_t{p.x} + dx, y = int64_t{p.y} + dy;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  PutI32(at, static_cast<int32_t>(x));
  PutI32(at + 4, static_cast<int32_t>(y));
  return true;
}

// The step's start point, when it begins a figure: 8 bytes at `out`.
// Returns the number of points consumed (0 or 1), or -1 on failure.
int PackStartPoint(uint8_t *out, const PATHDATA &data, LONG dx, LONG dy) {
  if ((data.flags & PD_BEGINSUBPATH) == 0) return 0;
  // A step that begins a figure but has no point is malformed, and -1 makes both packers refuse
  // the whole step.
  if (data.count == 0 || !PutPoint(out, data.pptfx[0], dx, dy)) return -1;
  return 1;
}

}  // namespace

uint8_t *OutReservePath(PdevWriterState *state, uint32_t points, uint32_t *reserved) {
  // The bound is computed in 64 bits; for large point counts 40n + 40 passes 32 bits, and the
  // reservation is refused instead of truncated.
  const uint64_t bytes = OutPathRecordBound(points);
  if (bytes > UINT32_MAX) return nullptr;
  uint8_t *record = OutReserveRecord(&state->writer, static_cast<uint32_t>(bytes));
  // *reserved is written only when the reservation succeeds, so the caller's value stays untouched
  // on failure.
  if (record != nullptr && reserved != nullptr) *reserved = static_cast<uint32_t>(bytes);
  return record;
}

uint8_t *OutPathFirstFigure(PdevWriterState *, uint8_t *record) { return record + kPathHeaderBytes; }

uint8_t *OutPackLinePoints(PdevWriterState *, uint8_t *out, const uint8_t *limit, const PATHDATA &data,
                           uint32_t type, LONG dx, LONG dy) {
  if (data.count != 0 && data.pptfx == nullptr) return nullptr;
  const bool begins = (data.flags & PD_BEGINSUBPATH) != 0;
  if (begins && data.count == 0) return nullptr;
  // Points after the start point each take 12 bytes and the start point takes 8; for example, a
  // beginning step of 5 points needs 8 + 12 x 4 = 56 bytes.
  const uint64_t lines = data.count - (begins ? 1u : 0u);
  // The whole step is checked against limit before the first byte is written.
  if (!FitsBefore(out, limit, (begins ? 8u : 0u) + 12 * lines)) return nullptr;
  uint8_t *at = out;
  const int first = PackStartPoint(at, data, dx, dy);
  if (first < 0) return nullptr;
  // first is 0 or 1, so at moves past the 8-byte start point only when one was written, and the
  // loop begins at the next point.
  at += 8 * first;
  for (ULONG i = static_cast<ULONG>(first); i < data.count; ++i, at += 12) {
    PutU32(at, type);
    if (!PutPoint(at + 4, data.pptfx[i], dx, dy)) return nullptr;
  }
  return at;
}

uint8_t *OutPackBezierPoints(PdevWriterState *, uint8_t *out, const uint8_t *limit, const PATHDATA &data, LONG dx,
                             LONG dy) {
  if (data.count != 0 && data.pptfx == nullptr) return nullptr;
  const bool begins = (data.flags & PD_BEGINSUBPATH) != 0;
  if (begins && data.count == 0) return nullptr;
  const uint64_t controls = data.count - (begins ? 1u : 0u);
  // Each segment takes exactly three points; for example, a beginning step of 7 points leaves 6
  // controls, which become two 28-byte segments, 8 + 56 = 64 bytes.
  if (controls % 3 != 0) return nullptr;
  if (!FitsBefore(out, limit, (begins ? 8u : 0u) + 28 * (controls / 3))) return nullptr;
  uint8_t *at = out;
  const int first = PackStartPoint(at, data, dx, dy);
  if (first < 0) return nullptr;
  at += 8 * first;
  // Because controls is a multiple of 3, i + 2 stays below count on every pass.
  for (ULONG i = static_cast<ULONG>(first); i < data.count; i += 3, at += 28) {
    PutU32(at, kPathBezierSegment);
    for (ULONG k = 0; k < 3; ++k)
      if (!PutPoint(at + 4 + 8 * k, data.pptfx[i + k], dx, dy)) return nullptr;
  }
  return at;
}

uint64_t OutCountPathPoints(PATHOBJ *path) {
  if (path == nullptr) return 0;
  uint64_t points = 0;
  // Enumeration is restarted so the count covers the whole path; any later enumeration by the
  // caller begins from this state.
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  BOOL more;
  do {
    // The final step's points are added too: its count is added before more, which is false on the
    // last step, ends the loop.
    more = PATHOBJ_bEnum(path, &data);
    points += data.count;
  } while (more);
  return points;
}

int OutPathWithinLimit(PdevWriterState *state, PATHOBJ *path) {
  // A pathLimitMode of 0 lets every path through without counting its points.
  if (state->pathLimitMode == 0) return 1;
  return OutCountPathPoints(path) > kPathPointLimit ? 0 : 1;
}

uint8_t *GrAllocPointBuffer(PdevWriterState *state, uint32_t points, uint32_t *size) {
  // 40 bytes per point plus 16, computed in 64 bits so that a large n is refused rather than
  // wrapped.
  const uint64_t bytes = 40 * uint64_t{points} + 16;
  if (bytes > UINT32_MAX) return nullptr;
  auto *buffer = static_cast<uint8_t *>(GrPoolAlloc(state->pool, static_cast<size_t>(bytes)));
  if (buffer != nullptr && size != nullptr) *size = static_cast<uint32_t>(bytes);
  return buffer;
}

uint32_t OutPathSizeHint(uint32_t linePoints, uint32_t bezierSegments, uint32_t boundaries) {
  // For example, 4 line points, 2 Bezier segments and 1 boundary give 12 + 14 + 6 + 1 = 33.
  return 3 * linePoints + 7 * bezierSegments + 3 * (boundaries + 1) + (boundaries > 0 ? 1 : 0);
}
