// A pen as the printer's line attributes: width through the transform's
// scale, joins, caps, miter limit, and a style as a 32-bit dash mask.
#include <algorithm>
#include <cstdint>

#include "gr64/allocation_pool.hpp"
#include "gr64/drawing_setters.hpp"

namespace {

constexpr uint32_t kMaskUnits = 32;
constexpr uint32_t kMaxUnitLength = 255;
constexpr uint32_t kStyleStepsPerInch = 50;  // a cosmetic style unit is resolution / 50 pixels
constexpr uint64_t kLongestStyle = 0x10000;
constexpr int32_t kSmallestNormalFloatBits = 0x00800000;

// A geometric width: the float truncated, or, when that is 0, the field as
// the integer width some callers put there. The bits of a float between 0
// and 1 are no such integer: that pen is thinner than a pixel, and gets
// width 1 whatever the transform (0 here).
int64_t GeometricWidth(const FLOAT_LONG &width) {
  const int32_t truncated = GrTruncate(width.e);
  if (truncated != 0) return truncated;
  return width.l > 0 && width.l < kSmallestNormalFloatBits ? width.l : 0;
}

// Sets width, and answers false for a geometric pen that cannot be sized.
bool RealizeWidth(const LINEATTRS &pen, XFORMOBJ *xform, bool geometric, LineState *line, int32_t *factor) {
  line->width = 1;
  if (!geometric) return true;
  const int64_t width = GeometricWidth(pen.elWidth);
  if (width < 1) return true;
  *factor = GrGetXform(xform);
  if (*factor == kXformNotUniform) return false;
  const int64_t scaled = *factor == kXformIdentity ? width : (width * *factor) >> 8;
  line->width = static_cast<uint16_t>(std::clamp<int64_t>(scaled, 1, UINT16_MAX));
  return true;
}

uint16_t JoinOf(ULONG join) { return join == JOIN_BEVEL ? 1 : join == JOIN_MITER ? 2 : 0; }
uint16_t CapOf(ULONG cap) { return cap == ENDCAP_SQUARE ? 2 : cap == ENDCAP_BUTT ? 1 : 0; }

uint32_t MiterOf(FLOATL limit) {
  float m = limit;
  if (!(m < 32767.0f)) m = 32767.0f;
  if (!(m > 1.0f)) m = 1.0f;
  return static_cast<uint32_t>(GrTruncate(double{m} * 256));
}

// The style's elements as device pixels, and what building its mask needs.
struct DashWork {
  DriverPdev *device;
  bool geometric;
  uint32_t *elements = nullptr;
  uint32_t *repeated = nullptr;
  uint64_t count = 0;
};

// Fits the elements into 32 units (s > 32): 1 done, 0 not fitted.
int FitIntoMask(DashWork &work, uint64_t sum, LineState *line) {
  const uint64_t unit = sum / kMaskUnits;
  line->unitLength = static_cast<uint16_t>(std::min<uint64_t>(unit, kMaxUnitLength));
  if (unit > kMaxUnitLength && work.geometric) return 0;
  uint64_t total = 0;
  for (uint64_t i = 0; i < work.count; ++i) {
    uint32_t element = static_cast<uint8_t>((uint64_t{work.elements[i]} * kMaskUnits) / sum);
    if (element == 0) element = 1;
    work.elements[i] = element;
    total += element;
  }
  if (total > kMaskUnits) return 0;
  for (uint64_t i = 0; i < work.count && total < kMaskUnits; ++i, ++total) ++work.elements[i];
  uint64_t others = 0;
  for (uint64_t i = 0; i + 1 < work.count; ++i) others += work.elements[i];
  work.elements[work.count - 1] = static_cast<uint8_t>(kMaskUnits - others);
  return 1;
}

// The elements (at most 32 units in all) laid out as the 32-bit mask.
uint32_t BuildMask(const DashWork &work, uint64_t repeat, uint64_t extra) {
  uint32_t mask = 0;
  uint32_t bits = 0;
  uint32_t last = 0;
  for (uint64_t i = 0; i < work.count && bits < kMaskUnits; ++i) {
    const uint32_t bit = i % 2 == 0 ? 1 : 0;
    uint64_t units = uint64_t{work.elements[i]} * repeat;
    if (extra > 0) {
      ++units;
      --extra;
    }
    for (; units > 0 && bits < kMaskUnits; --units, ++bits) mask = (mask << 1) | bit;
    last = bit;
  }
  for (; extra > 0 && bits < kMaskUnits; --extra, ++bits) mask = (mask << 1) | last;
  return mask;
}

// Lays the pattern out `repeat` times, spreading the extra units over the
// elements; false when the pool has no room (the caller repeats in the mask).
bool Repeat(DashWork &work, uint64_t repeat, uint64_t extra) {
  const uint64_t count = work.count * repeat;
  work.repeated = static_cast<uint32_t *>(GrPoolAlloc(work.device->state.pool, (count + 1) * sizeof(uint32_t)));
  if (work.repeated == nullptr) return false;
  for (uint64_t i = 0; i < count; ++i) work.repeated[i] = work.elements[i % work.count];
  for (uint64_t i = 0; i < count; ++i) work.repeated[i] += static_cast<uint32_t>(extra / count + (i < extra % count ? 1 : 0));
  work.elements = work.repeated;
  work.count = count;
  return true;
}

enum class Dashes { Built, Solid, Refused };

// The style as a mask in *line; a style that adds up to nothing, or (for a
// cosmetic pen) does not fit 32 units, is drawn solid.
Dashes BuildDashes(DashWork &work, const FLOAT_LONG *style, uint32_t startOffset, int32_t factor, LineState *line) {
  const uint32_t unit = work.device->state.resolution / kStyleStepsPerInch;
  uint64_t sum = 0;
  for (uint64_t i = 0; i < work.count; ++i) {
    uint32_t element = work.geometric ? static_cast<uint32_t>(GrTruncate(style[i].e))
                                      : static_cast<uint32_t>(style[i].l) * unit;
    if (work.geometric && factor > 0) element = static_cast<uint32_t>((uint64_t{element} * uint32_t(factor)) >> 8);
    work.elements[i] = element;
    sum += element;
  }
  if (sum == 0) return Dashes::Solid;
  line->phase = static_cast<uint16_t>((uint64_t{startOffset} * kMaskUnits) / sum);
  for (uint64_t i = 0; i < work.count; ++i)
    if (work.elements[i] == 0) work.elements[i] = i + 1 < work.count ? work.elements[i + 1] : work.elements[i - 1];
  sum = 0;
  for (uint64_t i = 0; i < work.count; ++i) sum += work.elements[i];
  line->unitLength = 1;
  if (sum > kMaskUnits) {
    if (FitIntoMask(work, sum, line) == 0) return work.geometric ? Dashes::Refused : Dashes::Solid;
    sum = kMaskUnits;
  }
  uint64_t repeat = kMaskUnits / sum;
  uint64_t extra = kMaskUnits % sum;
  if (repeat > 1 && Repeat(work, repeat, extra)) {
    repeat = 1;
    extra = 0;
  }
  line->dashMask = BuildMask(work, repeat, extra);
  return Dashes::Built;
}

int RealizeDashes(DriverPdev *device, const LINEATTRS &pen, bool geometric, int32_t factor, LineState *line) {
  uint64_t count = pen.cstyle;
  if (count <= 1) return 1;
  const FLOAT_LONG *style = pen.pstyle;
  uint32_t startOffset = 0;
  if ((pen.fl & LA_STARTGAP) != 0) {
    startOffset = static_cast<uint8_t>(geometric ? GrTruncate(style[0].e) : style[0].l);
    ++style;
    if (--count <= 1) return 1;
  }
  // A style this long cannot fit 32 units unless nearly all of it is 0;
  // it is not worth its work arrays.
  if (count > kLongestStyle) return geometric ? 0 : 1;
  DashWork work{device, geometric};
  work.count = count;
  work.elements = static_cast<uint32_t *>(GrPoolAlloc(device->state.pool, (count + 1) * sizeof(uint32_t)));
  if (work.elements == nullptr) return geometric ? 0 : 1;
  uint32_t *first = work.elements;
  const Dashes result = BuildDashes(work, style, startOffset, factor, line);
  GrPoolFree(device->state.pool, work.repeated);
  GrPoolFree(device->state.pool, first);
  if (result != Dashes::Built) {
    line->dashMask = 0xFFFFFFFF;
    line->unitLength = 1;
    line->phase = 0;
  }
  return result == Dashes::Refused ? 0 : 1;
}

}  // namespace

int GrRealizeLineAttributes(DriverPdev *device, const LINEATTRS *attributes, uint32_t penColor, XFORMOBJ *xform,
                            LineState *line, uint16_t *geometricPen) {
  *line = LineState{};
  line->dashMask = 0xFFFFFFFF;
  line->unitLength = 1;
  const LINEATTRS &pen = *attributes;
  const bool geometric = (pen.fl & LA_GEOMETRIC) != 0;
  if (geometricPen != nullptr) *geometricPen = geometric ? 1 : 0;
  int32_t factor = 0;
  if (!RealizeWidth(pen, xform, geometric, line, &factor)) return 0;
  line->join = geometric ? JoinOf(pen.iJoin) : 0;
  line->cap = geometric ? CapOf(pen.iEndCap) : 0;
  const bool styled = (pen.fl & LA_STYLED) != 0;
  line->miterLimit = geometric || styled ? MiterOf(pen.eMiterLimit) : kMiterDefault;
  line->color = penColor;
  if (!(geometric || styled) || pen.pstyle == nullptr || pen.cstyle == 0) return 1;
  if (line->width != 1) return 0;
  return RealizeDashes(device, pen, geometric, factor, line);
}
