// EngFillPath, EngStrokePath and EngStrokeAndFillPath: the area a call can
// change is rasterised strip by strip, and each run of covered pixels that
// the clip lets through is combined with the target by the ROP of the mix.
// A device surface that hooks DrvCopyBits gets the result through it (drawn
// in a scratch bitmap); one that hooks only DrvBitBlt gets the covered
// pixels as the clip of one DrvBitBlt.
#include <algorithm>

#include "bitblt.hpp"
#include "brush.hpp"
#include "clip.hpp"
#include "device.hpp"
#include "device_draw.hpp"
#include "memory.hpp"
#include "path.hpp"
#include "pen.hpp"
#include "pixels.hpp"
#include "plat/engine/draw.h"
#include "raster.hpp"
#include "rop.hpp"
#include "uniq.hpp"

namespace eng {

namespace {

// No coverage strip holds more bits than this, unless one row does, nor
// more rows than the rasteriser draws at once.
constexpr uint64_t kStripBits = uint64_t{8} << 20;

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The two ROP3s of a mix; a background of 0 is the foreground's. False for
// a foreground outside R2_BLACK to R2_WHITE.
bool rops_of(MIX mix, uint8_t &fg, uint8_t &bg) {
  const ULONG front = mix & 0xFF, back = (mix >> 8) & 0xFF;
  if (front < R2_BLACK || front > R2_WHITE || back > R2_WHITE) return false;
  fg = rop3_of_mix(front);
  bg = back == 0 ? fg : rop3_of_mix(back);
  return true;
}

// What a call draws: a fill of the path, or a stroke with a pen.
struct Shape {
  const Pen *pen;  // null for a fill
  bool winding;

  bool render(Coverage &coverage, PATHOBJ *ppo, const RECTL &strip) const {
    return pen == nullptr ? coverage.fill(ppo, winding, strip) : coverage.stroke(ppo, *pen, strip);
  }
  double reach() const { return pen == nullptr ? 1 : pen_reach(*pen); }
};

// Rasterises area strip by strip and calls visit(y, left, right) for each
// run of covered pixels the clip lets through, rows top down.
template <typename Visit>
bool for_each_covered_run(PATHOBJ *ppo, const Shape &shape, CLIPOBJ *pco, const RECTL &area, Visit &&visit) {
  const uint64_t row_bits = (static_cast<uint64_t>(area.right - area.left) + 31) / 32 * 32;
  const LONG strip_rows = static_cast<LONG>(
      std::clamp<uint64_t>(kStripBits / row_bits, 1, std::min<uint64_t>(kMaxTileSide, area.bottom - area.top)));
  Coverage coverage;
  for (LONG top = area.top; top < area.bottom; top += std::min(strip_rows, area.bottom - top)) {
    const RECTL strip{area.left, top, area.right, top + std::min(strip_rows, area.bottom - top)};
    if (!shape.render(coverage, ppo, strip)) return false;
    for_each_visible(pco, strip, [&](const RECTL &r) {
      for (LONG y = r.top; y < r.bottom; ++y)
        coverage.for_each_run(y, r.left, r.right, [&](LONG left, LONG right) { visit(y, left, right); });
      return true;
    });
  }
  return true;
}

// The runs of a trivially clipped area as a region, band by band.
bool covered_region(PATHOBJ *ppo, const Shape &shape, const RECTL &area, Region &out) {
  RECTL rectangle;
  if (shape.pen == nullptr && filled_rectangle(ppo, rectangle)) {
    const RECTL pixels = intersect(rectangle, area);
    if (is_empty(pixels)) return true;
    const Interval row{pixels.left, pixels.right};
    return out.append_band(pixels.top, pixels.bottom, &row, 1);
  }
  Vec<Interval> row;
  LONG row_y = area.top;
  bool ok = true;
  const auto flush = [&]() {
    ok = ok && out.append_band(row_y, row_y + 1, row.data(), row.size());
    row.clear();
  };
  const bool drawn = for_each_covered_run(ppo, shape, nullptr, area, [&](LONG y, LONG left, LONG right) {
    if (y != row_y) {
      flush();
      row_y = y;
    }
    ok = ok && row.push(Interval{left, right});
  });
  flush();
  return drawn && ok;
}

// Combines runs of covered pixels with an engine bitmap.
class Painter {
 public:
  // Pixel (x, y) of a span is pixel (x + dx, y + dy) of the target (the
  // brush stays aligned on the span's coordinates).
  bool prepare(SURFOBJ *target, BRUSHOBJ *pbo, POINTL origin, uint8_t fg, uint8_t bg, LONG width, LONG dx = 0,
               LONG dy = 0) {
    target_ = target;
    dx_ = dx;
    dy_ = dy;
    fg_ = fg;
    bg_ = bg;
    uses_pattern_ = rop_uses_pattern(fg) || rop_uses_pattern(bg);
    if (uses_pattern_ && (pbo == nullptr || !pattern_.realize(pbo, target->iBitmapFormat, origin))) {
      if (pbo == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    masked_ = uses_pattern_ && pattern_.has_mask() && fg != bg;
    uses_dest_ = rop_uses_dest(fg) || (masked_ && rop_uses_dest(bg));
    uniform_ = !masked_ && !rop_uses_dest(fg) && (!rop_uses_pattern(fg) || pattern_.solid());
    if (uniform_) {
      const uint32_t p = uses_pattern_ ? pattern_.value() : 0;
      rop_row(fg, &p, &p, &p, &value_, 1);
      return true;
    }
    const auto n = static_cast<size_t>(width);
    return p_.assign_zero(n) && d_.assign_zero(n) && out_.assign_zero(n) && (!masked_ || (m_.assign_zero(n) && other_.assign_zero(n)));
  }

  void span(LONG y, LONG x0, LONG x1) {
    const LONG n = x1 - x0;
    if (uniform_) return fill_pixels(target_, x0 + dx_, y + dy_, n, value_);
    const auto count = static_cast<size_t>(n);
    if (uses_dest_) read_pixels(target_, x0 + dx_, y + dy_, n, d_.data());
    if (uses_pattern_) pattern_.row(x0, y, n, p_.data());
    rop_row(fg_, p_.data(), p_.data(), d_.data(), out_.data(), count);
    if (masked_) {
      pattern_.mask_row(x0, y, n, m_.data());
      rop_row(bg_, p_.data(), p_.data(), d_.data(), other_.data(), count);
      for (size_t i = 0; i < count; ++i)
        if (m_[i] == 0) out_[i] = other_[i];
    }
    write_pixels(target_, x0 + dx_, y + dy_, n, out_.data());
  }

 private:
  SURFOBJ *target_ = nullptr;
  LONG dx_ = 0, dy_ = 0;
  Pattern pattern_;
  uint8_t fg_ = 0, bg_ = 0;
  bool uses_pattern_ = false, uses_dest_ = false, masked_ = false, uniform_ = false;
  uint32_t value_ = 0;
  Vec<uint32_t> p_, d_, out_, m_, other_;
};

// The pixels of a device surface that a call covers and its clip lets
// through.
bool drawn_region(PATHOBJ *ppo, const Shape &shape, CLIPOBJ *pco, const RECTL &area, Region &drawn) {
  Region covered, visible;
  return covered_region(ppo, shape, area, covered) && clip_as_region(pco, visible) &&
         combine_regions(covered, visible, RegionOp::kAnd, drawn);
}

// A device surface that hooks DrvCopyBits: the drawn pixels are painted
// into a scratch bitmap of the device's format and handed over with
// exactly those pixels as the clip.
BOOL draw_through_copy(SURFOBJ *pso, PATHOBJ *ppo, const Shape &shape, CLIPOBJ *pco, const RECTL &area,
                       BRUSHOBJ *pbo, POINTL origin, uint8_t fg, uint8_t bg) {
  Region drawn;
  if (!drawn_region(ppo, shape, pco, area, drawn)) return FALSE;
  if (drawn.empty()) return TRUE;
  const RECTL bounds = drawn.bounds();
  Painter painter;
  DeviceScratch scratch;
  ScopedClip changed;
  if (changed.get() == nullptr || !install_region(changed.get(), drawn)) return FALSE;
  if (!scratch.open(pso, bounds, rop_uses_dest(fg) || rop_uses_dest(bg))) return FALSE;
  // The painter reads and writes the scratch bitmap, patterns stay on the
  // device's coordinates.
  if (!painter.prepare(scratch.get(), pbo, origin, fg, bg, bounds.right - bounds.left, scratch.dx(), scratch.dy()))
    return FALSE;
  for_each_visible(changed.get(), bounds, [&](const RECTL &r) {
    for (LONG y = r.top; y < r.bottom; ++y) painter.span(y, r.left, r.right);
    return true;
  });
  return scratch.hand_over(changed.get());
}

// The covered pixels of a device surface go to its driver as the clip of
// one pattern transfer.
BOOL draw_on_device(SURFOBJ *pso, PATHOBJ *ppo, const Shape &shape, CLIPOBJ *pco, const RECTL &area, BRUSHOBJ *pbo,
                    POINTL origin, uint8_t fg) {
  const auto bit_blt_of_driver = reinterpret_cast<PFN_DrvBitBlt>(
      reinterpret_cast<void (*)(void)>(device_function(pso->hdev, INDEX_DrvBitBlt)));
  if ((PlatEngSurfaceHooks(pso) & HOOK_BITBLT) == 0 || bit_blt_of_driver == nullptr) return invalid();
  Region drawn;
  if (!drawn_region(ppo, shape, pco, area, drawn)) return FALSE;
  if (drawn.empty()) return TRUE;
  RECTL bounds = drawn.bounds();
  CLIPOBJ *clip = EngCreateClip();
  if (clip == nullptr || !install_region(clip, drawn)) {
    EngDeleteClip(clip);
    return FALSE;
  }
  const BOOL done = bit_blt_of_driver(pso, nullptr, nullptr, clip, nullptr, &bounds, nullptr, nullptr, pbo, &origin,
                                      ROP4_FROM_ROP3(fg));
  EngDeleteClip(clip);
  return done;
}

BOOL draw_path(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
               const Shape &shape) {
  uint8_t fg, bg;
  if (pso == nullptr || !is_engine_path(ppo) || !rops_of(mix, fg, bg)) return invalid();
  const bool device = pso->iType == STYPE_DEVICE;
  if (!device && !is_drawable(pso)) return invalid();
  if (fg == ROP3_DSTCOPY && bg == ROP3_DSTCOPY) return TRUE;
  RECTL area = intersect(path_pixel_bounds(ppo, shape.reach()), bounds_of(pso));
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) area = intersect(area, pco->rclBounds);
  const POINTL origin = pptlBrushOrg != nullptr ? *pptlBrushOrg : POINTL{0, 0};
  if (device && draws_through_copy(pso)) {
    if ((rop_uses_pattern(fg) || rop_uses_pattern(bg)) && pbo == nullptr) return invalid();
    return is_empty(area) ? TRUE : draw_through_copy(pso, ppo, shape, pco, area, pbo, origin, fg, bg);
  }
  if (device) {
    if (rop_uses_pattern(fg) && pbo == nullptr) return invalid();
    return is_empty(area) || fg == ROP3_DSTCOPY ? TRUE : draw_on_device(pso, ppo, shape, pco, area, pbo, origin, fg);
  }
  Painter painter;
  if (!painter.prepare(pso, pbo, origin, fg, bg, area.right - area.left)) return FALSE;
  if (is_empty(area)) return TRUE;
  if (!for_each_covered_run(ppo, shape, pco, area, [&](LONG y, LONG l, LONG r) { painter.span(y, l, r); }))
    return FALSE;
  pso->iUniq = next_uniq(pso->iUniq);
  return TRUE;
}

BOOL fill_path(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
               FLONG flOptions) {
  return draw_path(pso, ppo, pco, pbo, pptlBrushOrg, mix, Shape{nullptr, (flOptions & FP_WINDINGMODE) != 0});
}

BOOL stroke_path(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                 LINEATTRS *plineattrs, MIX mix) {
  if (pso == nullptr) return invalid();
  Pen pen;
  if (!make_pen(pso, pxo, plineattrs, pen)) return FALSE;
  if (is_engine_path(ppo)) limit_style(ppo, pen);
  return draw_path(pso, ppo, pco, pbo, pptlBrushOrg, mix, Shape{&pen, false});
}

}  // namespace

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BOOL APIENTRY EngFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                                  MIX mix, FLONG flOptions) {
  return fill_path(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

PLATAPI BOOL APIENTRY EngStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo,
                                    POINTL *pptlBrushOrg, LINEATTRS *plineattrs, MIX mix) {
  return stroke_path(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

PLATAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                           BRUSHOBJ *pboStroke, LINEATTRS *plineattrs, BRUSHOBJ *pboFill,
                                           POINTL *pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  return fill_path(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
         stroke_path(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

PLATAPI BOOL PlatEngSetClipPath(CLIPOBJ *pco, PATHOBJ *ppo, FLONG flOptions, const RECTL *prclBounds) {
  if (complex_region(pco) == nullptr || !is_engine_path(ppo) || prclBounds == nullptr) return invalid();
  const Shape shape{nullptr, (flOptions & FP_WINDINGMODE) != 0};
  const RECTL area = intersect(path_pixel_bounds(ppo, shape.reach()), normalized(*prclBounds));
  Region region;
  if (!is_empty(area) && !covered_region(ppo, shape, area, region)) return FALSE;
  return install_region(pco, region);
}

}  // extern "C"
