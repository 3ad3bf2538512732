// Line attributes to pens: a geometric pen's width, joins, caps and style
// through the call's transform; a cosmetic pen's style in the device's style
// units.
#include "pen.hpp"

#include <algorithm>
#include <cmath>

#include "device.hpp"
#include "path.hpp"
#include "plat/engine/device.h"

namespace eng {

namespace {

bool refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Style elements as lengths, dash first: a style that starts with a gap is
// turned so that it starts with the dash after it, entered at that gap. An
// odd count is laid out twice, as its dashes and gaps swap every round.
bool build_style(const LINEATTRS &la, bool geometric, Pen &pen) {
  Vec<double> &d = pen.dashes;
  const ULONG n = la.cstyle;
  if (!d.reserve(size_t{n} * 2)) return false;
  double total = 0;
  for (ULONG round = 0; round < (n % 2 != 0 ? 2u : 1u); ++round) {
    for (ULONG i = 0; i < n; ++i) {
      const double v = geometric ? static_cast<double>(la.pstyle[i].e) : static_cast<double>(la.pstyle[i].l);
      if (!std::isfinite(v) || v < 0) return refuse();
      d.push(v);
      total += v;
    }
  }
  if (!(total > 0) || !std::isfinite(total)) return refuse();
  if ((la.fl & LA_STARTGAP) != 0) {
    const double gap = d[0];
    for (size_t i = 0; i + 1 < d.size(); ++i) d[i] = d[i + 1];
    d.back() = gap;
    pen.offset += total - gap;
  }
  pen.offset = std::fmod(pen.offset, total);
  if (pen.offset < 0) pen.offset += total;
  return true;
}

bool geometric_pen(XFORMOBJ *pxo, const LINEATTRS &la, Pen &pen) {
  pen.cosmetic = false;
  if (!read_xform(pxo, pen.matrix)) return refuse();
  const double width = la.elWidth.e;
  if (!std::isfinite(width) || width < 0 || !std::isfinite(double{la.eMiterLimit})) return refuse();
  Matrix &m = pen.matrix;
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (det == 0) {  // a flattening transform draws the pen round, by its largest stretch
    const double s = m.max_stretch() > 0 ? m.max_stretch() : 1;
    m = Matrix{s, 0, 0, s, 0, 0};
  }
  const double stretch = m.max_stretch();
  if (!std::isfinite(stretch) || width * stretch > kRasterReach) return refuse();
  pen.width = width * stretch < 1 ? 1 / stretch : width;  // never thinner than a pixel
  pen.join = la.iJoin <= JOIN_MITER ? la.iJoin : JOIN_ROUND;
  pen.cap = la.iEndCap <= ENDCAP_BUTT ? la.iEndCap : ENDCAP_ROUND;
  pen.miter_limit = std::max(double{la.eMiterLimit}, 1.0);
  if ((la.fl & LA_STYLED) == 0 || la.cstyle == 0) return true;
  if (la.pstyle == nullptr || !std::isfinite(double{la.elStyleState.e})) return refuse();
  pen.offset = la.elStyleState.e;
  return build_style(la, true, pen);
}

bool cosmetic_pen(const SURFOBJ *target, const LINEATTRS &la, Pen &pen) {
  pen.cosmetic = true;
  if ((la.fl & LA_ALTERNATE) != 0) {
    pen.unit_x = pen.unit_y = 1;
    return pen.dashes.push(1.0) && pen.dashes.push(1.0);
  }
  if ((la.fl & LA_STYLED) == 0 || la.cstyle == 0) return true;
  if (la.pstyle == nullptr) return refuse();
  GDIINFO info;
  if (device_gdi_info(target->hdev, &info) && info.denStyleStep > 0 && info.xStyleStep > 0 && info.yStyleStep > 0) {
    pen.unit_x = static_cast<double>(info.denStyleStep) / info.xStyleStep;
    pen.unit_y = static_cast<double>(info.denStyleStep) / info.yStyleStep;
  }
  pen.offset = la.elStyleState.l;
  return build_style(la, false, pen);
}

}  // namespace

bool make_pen(const SURFOBJ *target, XFORMOBJ *pxo, const LINEATTRS *lineattrs, Pen &pen) {
  if (lineattrs == nullptr) return refuse();
  return (lineattrs->fl & LA_GEOMETRIC) != 0 ? geometric_pen(pxo, *lineattrs, pen)
                                             : cosmetic_pen(target, *lineattrs, pen);
}

void limit_style(PATHOBJ *ppo, Pen &pen) {
  // At most this many dashes a call; no dash shorter than a sixteenth of a
  // pixel.
  constexpr double kMaxDashes = 262144, kFinest = 1.0 / 16;
  if (pen.dashes.empty()) return;
  double period = 0, shortest = INFINITY;
  for (size_t i = 0; i < pen.dashes.size(); ++i) {
    period += pen.dashes[i];
    if (pen.dashes[i] > 0) shortest = std::min(shortest, pen.dashes[i]);
  }
  // Device pixels per style length, at the least.
  const double scale = pen.cosmetic ? std::min(pen.unit_x, pen.unit_y) : pen.matrix.min_stretch();
  // The length of the path's control polygon bounds the length drawn.
  struct Length {
    double total = 0;
    POINTFIX last{0, 0};
    bool begin(POINTFIX p) {
      last = p;
      return true;
    }
    bool line(POINTFIX p) {
      total += std::hypot(static_cast<double>(p.x) - last.x, static_cast<double>(p.y) - last.y) / 16;
      last = p;
      return true;
    }
    bool curve(POINTFIX p1, POINTFIX p2, POINTFIX p3) { return line(p1) && line(p2) && line(p3); }
    bool end(bool) { return true; }
  } measure;
  walk_path(ppo, measure);
  const double length = measure.total;
  if (!(shortest * scale >= kFinest) || !(length / (period * scale) * static_cast<double>(pen.dashes.size()) <= kMaxDashes))
    pen.dashes.clear();
}

double pen_reach(const Pen &pen) {
  if (pen.cosmetic) return 2;
  double factor = std::sqrt(2.0);  // a square cap's corner
  if (pen.join == JOIN_MITER) factor = std::max(factor, pen.miter_limit);
  return pen.width / 2 * pen.matrix.max_stretch() * factor + 2;
}

}  // namespace eng
