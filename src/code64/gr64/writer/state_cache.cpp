// The drawing-state cache of a physical device and its setters.
#include "gr64/writer/state_cache.hpp"

#include <algorithm>

#include "gr64/drawing_state.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/state_records.hpp"

// This is indexed directly by the mix value; its size must stay kMixToRopEntries, because
// OutMixToRop bounds the index by that constant.
const uint8_t MixToRopTable[kMixToRopEntries] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};

namespace {

// Values that do not fit a record's byte are sent as the largest it holds.
uint8_t ByteOf(uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 0xFF)); }

// Cap and join values 1 and 2 pass through; any other value, such as 3, is sent as 0.
uint8_t CapOrJoin(uint16_t value) { return value == 1 || value == 2 ? static_cast<uint8_t>(value) : 0; }

// Each emitter reports 1 when its record was reserved and 0 when the writer returned null. A unit
// length of 300 goes out as 255.
int WriteLineWidth(PdevWriterState *state, const LineState &line) {
  return OutWriteLineWidth(&state->writer, ByteOf(line.unitLength), line.width, line.dashMask) != nullptr;
}
int WriteDashPhase(PdevWriterState *state, const LineState &line) {
  return OutWriteDashPhase(&state->writer, ByteOf(line.phase)) != nullptr;
}
int WriteLineCap(PdevWriterState *state, const LineState &line) {
  return OutWriteLineCap(&state->writer, CapOrJoin(line.cap)) != nullptr;
}
int WriteLineJoin(PdevWriterState *state, const LineState &line) {
  return OutWriteLineJoin(&state->writer, CapOrJoin(line.join), line.miterLimit) != nullptr;
}

// Each change test reads exactly the fields its row's store copies, so one attribute's change
// never resends another's record.
bool WidthChanged(const LineState &was, const LineState &now) {
  return was.width != now.width || was.dashMask != now.dashMask || was.unitLength != now.unitLength;
}
bool PhaseChanged(const LineState &was, const LineState &now) { return was.phase != now.phase; }
// Values are compared after normalisation: a cap going from 3 to 5 maps 0 to 0, sends nothing and
// leaves 3 in the cache.
bool CapChanged(const LineState &was, const LineState &now) { return CapOrJoin(was.cap) != CapOrJoin(now.cap); }
bool JoinChanged(const LineState &was, const LineState &now) {
  return CapOrJoin(was.join) != CapOrJoin(now.join) || was.miterLimit != now.miterLimit;
}

// One line-attribute record: its change test, its emitter and the cached
// fields it carries.
struct LineAttributeRow {
  bool (*changed)(const LineState &was, const LineState &now);
  int (*write)(PdevWriterState *state, const LineState &line);
  void (*store)(LineState &cache, const LineState &line);
};

// The order of the rows is the order the records go out: width, phase, cap, join.
constexpr LineAttributeRow kLineAttributes[] = {
    {WidthChanged, WriteLineWidth,
     [](LineState &c, const LineState &l) {
       c.width = l.width;
       c.dashMask = l.dashMask;
       c.unitLength = l.unitLength;
     }},
    {PhaseChanged, WriteDashPhase, [](LineState &c, const LineState &l) { c.phase = l.phase; }},
    {CapChanged, WriteLineCap, [](LineState &c, const LineState &l) { c.cap = l.cap; }},
    {JoinChanged, WriteLineJoin,
     [](LineState &c, const LineState &l) {
       c.join = l.join;
       c.miterLimit = l.miterLimit;
     }},
};

// The extra colour counts only when the new state's flag is set; fields not compared here never
// cause a record.
bool ColorDiffers(const ColorState &was, const ColorState &now) {
  return was.kind != now.kind || was.backgroundMode != now.backgroundMode ||
         was.thirdColorFlag != now.thirdColorFlag || was.foreground != now.foreground ||
         was.background != now.background || (now.thirdColorFlag != 0 && was.third != now.third);
}

}  // namespace

// The whole value is range-checked, so 0x101 gives 0xCC rather than the entry for 1.
uint8_t OutMixToRop(uint32_t mix) { return mix < kMixToRopEntries ? MixToRopTable[mix] : 0xCC; }

void OutClearDrawingState(PdevWriterState *state) {
  DrawingStateCache &cache = state->drawing;
  // Only the flags are cleared; the stale cached values stay but are not compared while invalid.
  cache.ropValid = cache.backgroundValid = cache.patternValid = cache.colorValid = cache.lineValid = 0;
  cache.fontValid = 0;
}

int OutSetRop(PdevWriterState *state, uint8_t rop) {
  DrawingStateCache &cache = state->drawing;
  if (cache.ropValid != 0 && cache.rop == rop) return 1;
  if (OutWriteRop(&state->writer, rop) == nullptr) return 0;
  cache.rop = rop;
  cache.ropValid = 1;
  return 1;
}

int OutSetBackgroundMode(PdevWriterState *state, uint8_t mode) {
  DrawingStateCache &cache = state->drawing;
  if (cache.backgroundValid != 0 && cache.backgroundMode == mode) return 1;
  if (OutWriteBackgroundMode(&state->writer, mode) == nullptr) return 0;
  cache.backgroundMode = mode;
  cache.backgroundValid = 1;
  return 1;
}

int OutSetPattern(PdevWriterState *state, const RealizedBrush *brush) {
  if (brush == nullptr) return 0;
  DrawingStateCache &cache = state->drawing;
  // Every non-solid brush is sent. A solid one is sent only with an invalid cache or after a brush
  // of another kind, so two solid brushes in a row send one record.
  const bool send = cache.patternValid == 0 || brush->kind != kBrushSolid || brush->kind != cache.patternKind;
  if (send && OutWritePattern(&state->writer, *brush) == nullptr) return 0;
  // The origins are stored even when no record was sent.
  cache.patternKind = brush->kind;
  cache.patternOriginX = brush->originX;
  cache.patternOriginY = brush->originY;
  cache.patternValid = 1;
  return 1;
}

int OutSetColor(PdevWriterState *state, const ColorState *color) {
  if (color == nullptr) return 0;
  DrawingStateCache &cache = state->drawing;
  if (cache.colorValid != 0 && !ColorDiffers(cache.color, *color)) return 1;
  if (OutWriteColor(&state->writer, *color) == nullptr) return 0;
  cache.color = *color;
  cache.colorValid = 1;
  return 1;
}

int OutWriteLineAttributes(PdevWriterState *state, const LineState *line) {
  if (line == nullptr) return 0;
  DrawingStateCache &cache = state->drawing;
  // After a clear, all four records go out without change tests. A failure part-way leaves the
  // earlier records buffered but the cache invalid, so the next call sends all four again.
  if (cache.lineValid == 0) {
    // All four, and the cache only when all four went out.
    for (const LineAttributeRow &row : kLineAttributes)
      if (row.write(state, *line) == 0) return 0;
    cache.line = *line;
    cache.lineValid = 1;
    return 1;
  }
  // Each row stores its own fields right after its record succeeds. A failure in a later row
  // leaves the earlier rows' fields already updated.
  for (const LineAttributeRow &row : kLineAttributes) {
    if (!row.changed(cache.line, *line)) continue;
    if (row.write(state, *line) == 0) return 0;
    row.store(cache.line, *line);
  }
  return 1;
}
