// Path records (17 with Bezier segments, 18 lines only) and the packing of
// an engine path's points into them.
//
// Record: opcode, 0, mode and flags, 0, u32 length, the bounds in device
// pixels (4 x i32), a u32 size hint, then the figures. A figure is a u32
// element count (the start point not counted), the start point {x, y},
// then line points {0, x, y} (12 bytes) and Bezier segments {1, x1, y1,
// x2, y2, x3, y3} (28 bytes), in 1/16 device pixel.
//
// Sizes: a path of n points never needs more than 40 x n + 40 bytes (28
// header, 4 per point for figure counts, 12 x (3n + 1) for elements), so
// the writer reserves that, packs with the reservation's end as a bound
// and trims the record to what it used. The engine's curve count is not
// used for the size: it is not a bound on the points a path holds.
#pragma once

#include <cstdint>

#include "plat/engine/path.h"

struct PdevWriterState;

inline constexpr uint8_t kOpPathBezier = 17;
inline constexpr uint8_t kOpPathLines = 18;
inline constexpr uint32_t kPathHeaderBytes = 28;
inline constexpr uint32_t kPathPointLimit = 5000;  // with item 458 set, larger paths are not sent

// Modes (low bits of byte 2) and flags.
inline constexpr uint8_t kPathStroke = 0;
inline constexpr uint8_t kPathFillAlternate = 1;
inline constexpr uint8_t kPathFillWinding = 2;
inline constexpr uint8_t kPathStrokeFillAlternate = 3;
inline constexpr uint8_t kPathStrokeFillWinding = 4;
inline constexpr uint8_t kPathClip = 5;
inline constexpr uint8_t kPathClosed = 0x08;         // at least one figure is closed
inline constexpr uint8_t kPathSeveralFigures = 0x10;

inline constexpr uint32_t kPathLinePoint = 0;
inline constexpr uint32_t kPathBezierSegment = 1;

// The worst-case record size for n points: 40 x n + 40.
constexpr uint64_t OutPathRecordBound(uint64_t points) { return 40 * points + 40; }

// Reserves the worst-case record for n points; its size in *reserved. Null
// when the pool fails or the size passes 32 bits.
uint8_t *OutReservePath(PdevWriterState *state, uint32_t points, uint32_t *reserved);
// Where the figures of a reserved record begin.
uint8_t *OutPathFirstFigure(PdevWriterState *state, uint8_t *record);

// Packs one enumeration step of lines into [out, limit): a step that begins
// a figure gives its first point as the start point, every further point a
// line point {type, x + dx, y + dy}. Returns the byte after the last one
// written, or null (nothing written) when it would pass `limit`, a step
// that begins a figure has no point, or an offset point leaves 32 bits.
uint8_t *OutPackLinePoints(PdevWriterState *state, uint8_t *out, const uint8_t *limit, const PATHDATA &data,
                           uint32_t type, LONG dx, LONG dy);
// The same for a Bezier step: each three points after a beginning figure's
// start point become one segment. A step whose point count (without the
// start point) is not a multiple of 3 is refused (null).
uint8_t *OutPackBezierPoints(PdevWriterState *state, uint8_t *out, const uint8_t *limit, const PATHDATA &data,
                             LONG dx, LONG dy);

// Every point of the path, start points included (it restarts the path's
// enumeration).
uint64_t OutCountPathPoints(PATHOBJ *path);
// 0 when item 458 is set on the device and the path has more than 5000
// points, else 1.
int OutPathWithinLimit(PdevWriterState *state, PATHOBJ *path);

// A pool buffer of 40 x n + 16 bytes for a glyph outline of n points (its
// size in *size); null when the pool fails or the size passes 32 bits.
uint8_t *GrAllocPointBuffer(PdevWriterState *state, uint32_t points, uint32_t *size);

// The size hint of a record or outline: 3 per line point, 7 per Bezier
// segment, 3 x (figure boundaries + 1), and 1 more when there is a
// boundary (the end of a figure that more path data follows).
uint32_t OutPathSizeHint(uint32_t linePoints, uint32_t bezierSegments, uint32_t boundaries);

// Writes the engine path as a path record in `mode` (kPath*), or, for a
// stroke of several figures of which one is closed, as one record per
// figure (GrPathToRecordsSplit). Returns the first record, or null with
// nothing of the path left in the buffer.
uint8_t *GrPathToRecords(PdevWriterState *state, PATHOBJ *path, uint8_t mode);
// One record per figure, each with the bounds of the whole path, its own
// closed flag and a size hint of that figure alone; the opcode is 17 from
// the first figure with a Bezier segment on.
uint8_t *GrPathToRecordsSplit(PdevWriterState *state, PATHOBJ *path, uint8_t mode);
// A glyph outline into `buffer` of `capacity` bytes: the size hint, then the
// figures, each point moved by (dx, dy). Returns the bytes written (a
// multiple of 4), or 0 when a step is empty or malformed or the outline does
// not fit; *closed becomes 1 when a figure is closed.
uint32_t GrGlyphPathToRecords(PdevWriterState *state, PATHOBJ *path, int *closed, uint8_t *buffer,
                              uint32_t capacity, LONG dx, LONG dy);
