// The vector route's output device: paths, pens, clips and transparency
// (see vector_device.hpp).
#include "vector_device.hpp"

#include <poppler/GfxState.h>

#include <algorithm>
#include <cmath>

#include "dash_cutter.hpp"
#include "nesting_check.hpp"
#include "out_of_memory.hpp"
#include "page_guard.hpp"
#include "plat/errors.h"

namespace melv::print {

namespace {

constexpr ROP4 kCopyPen = 0x0D0D;

PLATHOSTBRUSH SolidBrush(const GfxRGB &rgb) {
  return {PLATHOST_BRUSH_SOLID,
          ULONG(colToByte(rgb.r)) | ULONG(colToByte(rgb.g)) << 8 | ULONG(colToByte(rgb.b)) << 16, 0, 0};
}

// A pen of the state in device dots, under the identity transform: its
// width, dashes and phase as the page's matrix makes them. The driver keeps
// only a geometric width's whole units, so a pen in points under the matrix
// would print a 1.5 pt line as 1 pt. A solid stroke thinner than a dot is a
// cosmetic (one-dot) pen, as viewers show hairlines; a dashed one a one-dot
// geometric pen, which keeps its dashes. A matrix that stretches the pen
// unevenly, by a dot or more across its width, cannot be given as one width:
// that pen stays in user units under the matrix, for the engine alone.
struct Pen {
  LINEATTRS attrs{};
  XFORML xform{1, 0, 0, 1, 0, 0};
  std::vector<FLOAT_LONG> style;
  std::vector<double> dashes;  // the style in dots, for cutting the path into its dashes
  double phase = 0;            // dots into them
  bool usable = true;
  bool engineOnly = false;
  double deviceWidth = 0;  // at its widest, in dots
};

Pen PenOf(GfxState *state) {
  Pen pen;
  const double *m = state->getCTM();
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(m[i])) pen.usable = false;
  if (!pen.usable) return pen;
  // The matrix's largest and smallest stretch, and their mean.
  const double squares = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
  const double det = std::fabs(m[0] * m[3] - m[1] * m[2]);
  const double spread = std::sqrt(std::max(0.0, squares * squares - 4 * det * det));
  const double most = std::sqrt((squares + spread) / 2), least = std::sqrt(std::max(0.0, (squares - spread) / 2));
  // Readers stroke a negative width as the positive one.
  const double width = std::fabs(state->getLineWidth());
  if (!std::isfinite(width)) return pen;  // cosmetic, solid
  pen.engineOnly = (most - least) * width >= 1;
  const double scale = pen.engineOnly ? 1 : std::sqrt(det);
  if (pen.engineOnly) pen.xform = XFORML{FLOATL(m[0]), FLOATL(m[1]), FLOATL(m[2]), FLOATL(m[3]), 0, 0};
  pen.deviceWidth = std::max(1.0, width * most);
  double phase = 0;
  const std::vector<double> &dashes = state->getLineDash(&phase);
  double total = 0;
  bool dashed = !dashes.empty() && std::isfinite(phase);
  for (double d : dashes) {
    if (!std::isfinite(d) || d < 0) dashed = false;  // a broken dash array strokes solid
    total += d;
  }
  dashed = dashed && total > 0 && std::isfinite(total * scale);
  if (!pen.engineOnly && width * scale < 1 && !dashed) return pen;
  pen.attrs.fl = LA_GEOMETRIC;
  pen.attrs.elWidth.e = pen.engineOnly ? FLOATL(width) : FLOATL(std::max(1.0, std::round(width * scale)));
  static constexpr ULONG kJoins[] = {JOIN_MITER, JOIN_ROUND, JOIN_BEVEL};
  static constexpr ULONG kCaps[] = {ENDCAP_BUTT, ENDCAP_ROUND, ENDCAP_SQUARE};
  pen.attrs.iJoin = kJoins[std::clamp(state->getLineJoin(), 0, 2)];
  pen.attrs.iEndCap = kCaps[std::clamp(state->getLineCap(), 0, 2)];
  const double miter = state->getMiterLimit();
  pen.attrs.eMiterLimit = std::isfinite(miter) && miter >= 1 ? FLOATL(miter) : 10.0f;
  if (!dashed) return pen;
  for (double d : dashes) {
    FLOAT_LONG e;
    e.e = FLOATL(d * scale);
    pen.style.push_back(e);
  }
  // An odd array repeats to alternate dash and gap.
  if (dashes.size() % 2 != 0) pen.style.insert(pen.style.end(), pen.style.begin(), pen.style.end());
  for (const FLOAT_LONG &e : pen.style) pen.dashes.push_back(double(e.e));
  pen.attrs.fl |= LA_STYLED;
  pen.attrs.cstyle = ULONG(pen.style.size());
  pen.attrs.pstyle = pen.style.data();
  pen.phase = std::fmod(phase * scale, total * scale * (dashes.size() % 2 != 0 ? 2 : 1));
  pen.attrs.elStyleState.e = FLOATL(pen.phase);
  return pen;
}

// The pixels the engine's own stroke of `path` with `pen` sets within
// `box` (rows of runs), made on a bitmap of the path's bounds widened by
// the pen (its miters included); empty when none. Null when it cannot be
// made.
std::unique_ptr<std::vector<RECTL>> StrokePixels(PATHOBJ *path, const Pen &pen, const RECTL &box) {
  auto runs = std::make_unique<std::vector<RECTL>>();
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  const double reach = pen.deviceWidth * std::max(1.0, double(pen.attrs.eMiterLimit)) + 2;
  const LONG left = std::max(box.left, LONG(std::floor(bounds.xLeft / 16.0 - reach)));
  const LONG top = std::max(box.top, LONG(std::floor(bounds.yTop / 16.0 - reach)));
  const LONG right = std::min(box.right, LONG(std::ceil(bounds.xRight / 16.0 + reach)));
  const LONG bottom = std::min(box.bottom, LONG(std::ceil(bounds.yBottom / 16.0 + reach)));
  if (left >= right || top >= bottom) return runs;
  // In bands of rows, as large a stroke at 1200 dpi needs.
  const bool all = ForEachBand(RECTL{left, top, right, bottom}, [&](const RECTL &band) {
    OwnedBitmap bits(band.right - band.left, band.bottom - band.top, BMF_1BPP);
    PathPtr moved(PlatEngCopyPath(path, -band.left, -band.top));
    XFORMOBJ *xform = PlatEngCreateXform(&pen.xform);
    BRUSHOBJ *ink = PlatEngCreateBrush(1, nullptr, nullptr, 0);
    POINTL origin{0, 0};
    LINEATTRS attrs = pen.attrs;
    const bool stroked = bits.get() != nullptr && moved && xform != nullptr && ink != nullptr &&
                         EngStrokePath(bits.get(), moved.get(), nullptr, xform, ink, &origin, &attrs, kCopyPen);
    if (ink != nullptr) PlatEngDeleteBrush(ink);
    if (xform != nullptr) PlatEngDeleteXform(xform);
    if (stroked) AppendRuns(bits, band, *runs);
    return stroked;
  });
  if (!all) return nullptr;
  return runs;
}

}  // namespace

ClipPtr NewClip() { return ClipPtr(EngCreateClip(), ClipDeleter{}); }

ClipPtr ClipOf(const std::vector<RECTL> &rects) {
  ClipPtr clip = NewClip();
  const RECTL none{0, 0, 0, 0};
  if (!clip || !PlatEngSetClipRects(clip.get(), rects.empty() ? 1 : ULONG(rects.size()),
                                    rects.empty() ? &none : rects.data()))
    return nullptr;
  return clip;
}

OwnedBitmap::OwnedBitmap(LONG width, LONG height, ULONG format) {
  handle_ = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
  if (handle_ != nullptr) surface_ = EngLockSurface(reinterpret_cast<HSURF>(handle_));
}

void AppendRuns(const OwnedBitmap &bits, const RECTL &at, std::vector<RECTL> &runs) {
  const LONG width = at.right - at.left;
  for (LONG y = 0; y < at.bottom - at.top; ++y) {
    const uint8_t *row = bits.row(y);
    for (LONG x = 0; x < width;) {
      if ((x & 7) == 0 && row[x >> 3] == 0) {
        x += 8;  // eight clear pixels at once
        continue;
      }
      if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) {
        ++x;
        continue;
      }
      const LONG start = x;
      while (x < width && (row[x >> 3] & (0x80 >> (x & 7))) != 0) ++x;
      runs.push_back(RECTL{at.left + start, at.top + y, at.left + x, at.top + y + 1});
    }
  }
}

OwnedBitmap::~OwnedBitmap() {
  if (surface_ != nullptr) EngUnlockSurface(surface_);
  if (handle_ != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle_));
}

VectorDevice::VectorDevice(VectorTarget &target, POINTL offset, const RECTL &page, FontFiles &fonts,
                           VectorPageReport &report, uint64_t callLimit)
    : target_(target), offset_(offset), page_(page), fonts_(fonts), report_(report), callLimit_(callLimit) {
  ClipPtr whole = NewClip();
  if (!whole || !PlatEngSetClipRects(whole.get(), 1, &page_)) {
    // Without the page's clip nothing is drawn (may_draw).
    whole.reset();
    ran_out();
  }
  clips_.push_back(whole);
}

VectorDevice::~VectorDevice() = default;

void VectorDevice::startPage(int, GfxState *, XRef *xref) {
  xref_ = xref;
  clips_.resize(1);
  groups_.clear();
  softMaskDepth_ = 0;
}

void VectorDevice::saveState(GfxState *) {
  clips_.push_back(clips_.back());
  // Poppler's copy of the state and the clip kept (page_guard.hpp).
  StateSaved(sizeof(GfxState) + sizeof(ClipPtr));
}

void VectorDevice::restoreState(GfxState *) {
  flush_text();
  if (clips_.size() > 1) clips_.pop_back();
  StateRestored();
}

bool VectorDevice::StopCheck(void *device) {
  auto *self = static_cast<VectorDevice *>(device);
  if (self->scanOnly_ && !self->report_.notDrawn.empty()) return true;
  if (!self->stopped()) return false;
  self->note("drawing past the page's call limit");
  return true;
}

bool VectorDevice::may_draw(bool text) {
  if (!text) flush_text();
  // The fill of a pattern under the clip of the text it fills.
  if (patternText_ && !text) return false;
  if (softMaskDepth_ > 0 || stopped()) {
    if (stopped()) note("drawing past the page's call limit");
    return false;
  }
  // A clip that could not be made ended the page (ran_out).
  if (current_clip() == nullptr) return false;
  ++report_.calls;
  return true;
}

void VectorDevice::note_transparency(GfxState *state, bool stroke) {
  if (softMaskDepth_ > 0) return;  // the mask's group draws nothing
  if ((stroke ? state->getStrokeOpacity() : state->getFillOpacity()) < 1 || state->getBlendMode() != gfxBlendNormal)
    note("transparency");
}

bool VectorDevice::ran_out() const {
  if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return false;
  NoteMemoryRanOut();
  StopPage(std::string(kNoMemory));
  return true;
}

void VectorDevice::answer(bool done) {
  // A call the driver could not take for want of memory is no refusal of
  // what it draws: the page ends.
  if (done || ran_out()) return;
  ++report_.refused;
  report_.lastRefusal = GetLastError();
}

bool VectorDevice::device_point(GfxState *state, double x, double y, POINTFIX &point) {
  double dx = 0, dy = 0;
  state->transform(x, y, &dx, &dy);
  dx += offset_.x;
  dy += offset_.y;
  if (!(std::fabs(dx) <= kReach && std::fabs(dy) <= kReach)) return false;  // NaN too
  point = POINTFIX{LONG(std::lround(dx * 16)), LONG(std::lround(dy * 16))};
  return true;
}

PathPtr VectorDevice::device_path(GfxState *state) {
  const GfxPath *source = state->getPath();
  if (source == nullptr || source->getNumSubpaths() == 0) return nullptr;
  // The engine's path only fails to grow for want of memory.
  const auto notMade = [this] {
    ran_out();
    return nullptr;
  };
  PathPtr path(EngCreatePath());
  if (!path) return notMade();
  std::vector<POINTFIX> points;
  for (int s = 0; s < source->getNumSubpaths(); ++s) {
    const GfxSubpath *sub = source->getSubpath(s);
    const int n = sub->getNumPoints();
    if (n < 1) continue;
    points.resize(size_t(n));
    for (int i = 0; i < n; ++i)
      if (!device_point(state, sub->getX(i), sub->getY(i), points[size_t(i)])) {
        note("paths reaching beyond the page's range");
        return nullptr;
      }
    if (!PATHOBJ_bMoveTo(path.get(), points[0])) return notMade();
    for (int i = 1; i < n;) {
      if (sub->getCurve(i) && i + 2 < n) {
        if (!PATHOBJ_bPolyBezierTo(path.get(), &points[size_t(i)], 3)) return notMade();
        i += 3;
        continue;
      }
      int run = i;
      while (run < n && !sub->getCurve(run)) ++run;
      if (run == i) run = i + 1;  // a curve cut short: its points as lines
      if (!PATHOBJ_bPolyLineTo(path.get(), &points[size_t(i)], ULONG(run - i))) return notMade();
      i = run;
    }
    if (sub->isClosed() && !PATHOBJ_bCloseFigure(path.get())) return notMade();
  }
  return path;
}

void VectorDevice::stroke(GfxState *state) {
  if (state->getStrokeColorSpace()->isNonMarking()) return;  // a separation named None
  note_transparency(state, true);
  PathPtr path = device_path(state);
  if (!path) return;
  Pen pen = PenOf(state);
  if (!pen.usable) {
    note("strokes under a broken transformation matrix");
    return;
  }
  GfxRGB rgb;
  state->getStrokeRGB(&rgb);
  if (!may_draw()) return;
  // A scan learns what the calls are: the stroke's dashes or pixels are
  // the drawing's to make.
  if (scanOnly_) return;
  const PLATHOSTBRUSH brush = SolidBrush(rgb);
  if (!pen.engineOnly && target_.stroke(path.get(), current_clip(), pen.xform, brush, pen.attrs)) return;
  if (!pen.engineOnly && ran_out()) return;
  const DWORD refusal = pen.engineOnly ? DWORD{ERROR_NOT_SUPPORTED} : GetLastError();
  // A dashed pen the driver does not draw (it dashes pens of one dot): the
  // path cut into its dashes, stroked solid.
  if (!pen.engineOnly && !pen.dashes.empty()) {
    if (stroke_dashes(state, pen.dashes, pen.phase, pen.xform, brush, pen.attrs) != Drawn::kNo) return;
  }
  // A pen the driver does not draw otherwise (an uneven one, or dashes too
  // many to cut): the pixels the engine's stroke sets, filled as a clip, as
  // the engine itself sends a stroke to a device.
  const auto runs = StrokePixels(path.get(), pen, clip_box());
  ClipPtr area = runs ? ClipOf(*runs) : nullptr;
  ClipPtr both = NewClip();
  if (!area || !both || !PlatEngCombineClip(both.get(), current_clip(), area.get(), RGN_AND)) {
    if (ran_out()) return;
    SetLastError(refusal);
    answer(false);
    return;
  }
  if (both->iDComplexity != DC_TRIVIAL && both->rclBounds.left >= both->rclBounds.right) return;  // nothing shows
  PathPtr box(EngCreatePath());
  const RECTL &r = both->rclBounds;
  POINTFIX corners[] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
  const bool made = box && PATHOBJ_bMoveTo(box.get(), POINTFIX{r.left * 16, r.top * 16}) &&
                    PATHOBJ_bPolyLineTo(box.get(), corners, 3) && PATHOBJ_bCloseFigure(box.get());
  answer(made && target_.fill(box.get(), both.get(), brush, FP_WINDINGMODE));
}

bool VectorDevice::device_figures(GfxState *state, std::vector<DeviceFigure> &figures) {
  const GfxPath *source = state->getPath();
  const auto at = [&](const GfxSubpath *sub, int i, DevicePoint &point) {
    state->transform(sub->getX(i), sub->getY(i), &point.x, &point.y);
    point.x += offset_.x;
    point.y += offset_.y;
    return std::fabs(point.x) <= kReach && std::fabs(point.y) <= kReach;  // NaN too
  };
  for (int s = 0; source != nullptr && s < source->getNumSubpaths(); ++s) {
    const GfxSubpath *sub = source->getSubpath(s);
    const int n = sub->getNumPoints();
    if (n < 1) continue;
    DeviceFigure &figure = figures.emplace_back();
    figure.closed = sub->isClosed();
    DevicePoint point{};
    if (!at(sub, 0, point)) return false;
    figure.points.push_back(point);
    for (int i = 1; i < n;) {
      if (sub->getCurve(i) && i + 2 < n) {
        DevicePoint c1{}, c2{}, end{};
        if (!at(sub, i, c1) || !at(sub, i + 1, c2) || !at(sub, i + 2, end)) return false;
        FlattenCurve(figure.points.back(), c1, c2, end, kCurveTolerance, figure.points);
        i += 3;
        continue;
      }
      if (!at(sub, i, point)) return false;
      figure.points.push_back(point);
      ++i;
    }
  }
  return true;
}

VectorDevice::Drawn VectorDevice::stroke_dashes(GfxState *state, const std::vector<double> &dashes, double phase,
                                                const XFORML &xform, const PLATHOSTBRUSH &brush,
                                                const LINEATTRS &attrs) {
  std::vector<DeviceFigure> figures;
  if (!device_figures(state, figures)) return Drawn::kNo;  // device_path took these points
  const PathPtr cut(CutIntoDashes(figures, dashes, phase));
  if (!cut) return ran_out() ? Drawn::kRanOut : Drawn::kNo;
  if (cut->cCurves == 0) return Drawn::kYes;  // every dash fell in a gap
  LINEATTRS solid = attrs;
  solid.fl &= ~FLONG{LA_STYLED};
  solid.cstyle = 0;
  solid.pstyle = nullptr;
  solid.elStyleState.e = 0;
  if (target_.stroke(cut.get(), current_clip(), xform, brush, solid)) return Drawn::kYes;
  return ran_out() ? Drawn::kRanOut : Drawn::kNo;
}

void VectorDevice::fill_with(GfxState *state, FLONG mode) {
  if (state->getFillColorSpace()->isNonMarking()) return;
  note_transparency(state);
  PathPtr path = device_path(state);
  if (!path) return;
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  if (!may_draw()) return;
  answer(target_.fill(path.get(), current_clip(), SolidBrush(rgb), mode));
}

void VectorDevice::fill(GfxState *state) { fill_with(state, FP_WINDINGMODE); }
void VectorDevice::eoFill(GfxState *state) { fill_with(state, FP_ALTERNATEMODE); }

void VectorDevice::intersect_clip(const ClipPtr &with) {
  flush_text();  // the run holds the clip it was gathered under
  ClipPtr result = NewClip();
  if (!result || !with || !PlatEngCombineClip(result.get(), current_clip(), with.get(), RGN_AND)) {
    if (!ran_out()) note("clips that could not be made");
    return;
  }
  clips_.back() = result;
}

void VectorDevice::clip_with(GfxState *state, FLONG mode) {
  if (current_clip() == nullptr) return;
  ClipPtr area = NewClip();
  if (!area) {
    ran_out();
    return;
  }
  const GfxPath *source = state->getPath();
  if (source == nullptr || source->getNumSubpaths() == 0) {
    const RECTL none{0, 0, 0, 0};
    PlatEngSetClipRects(area.get(), 1, &none);  // an empty path lets nothing through
  } else {
    PathPtr path = device_path(state);
    if (!path || !PlatEngSetClipPath(area.get(), path.get(), mode, &page_)) {
      if (!ran_out()) note("clips that could not be made");
      return;
    }
  }
  intersect_clip(area);
}

void VectorDevice::clip(GfxState *state) { clip_with(state, FP_WINDINGMODE); }
void VectorDevice::eoClip(GfxState *state) { clip_with(state, FP_ALTERNATEMODE); }


const RECTL &VectorDevice::clip_box() const {
  return current_clip()->iDComplexity == DC_TRIVIAL ? page_ : current_clip()->rclBounds;
}

void VectorDevice::clipToStrokePath(GfxState *state) {
  // A scan keeps the wider clip: what it counts by the clip (an image's
  // bands) is then at most what the drawing takes.
  if (current_clip() == nullptr || scanOnly_) return;
  PathPtr path = device_path(state);
  Pen pen = PenOf(state);
  if (!path || !pen.usable) return;
  const auto runs = StrokePixels(path.get(), pen, clip_box());
  ClipPtr area = runs ? ClipOf(*runs) : nullptr;
  if (!area) {
    if (!ran_out()) note("stroke clips that could not be made");
    return;
  }
  intersect_clip(area);
}

void VectorDevice::beginForm(Ref) { FormBegun(kFormNesting); }

void VectorDevice::endForm(Ref) { FormEnded(); }

void VectorDevice::beginTransparencyGroup(GfxState *, const double *, GfxColorSpace *, bool, bool, bool forSoftMask) {
  groups_.push_back(forSoftMask);
  if (forSoftMask) {
    ++softMaskDepth_;
    note("soft masks");
  }
}

void VectorDevice::paintTransparencyGroup(GfxState *state, const double *) {
  // Its drawing went out as it came: only the group's own opacity or blend
  // mode is lost.
  if (softMaskDepth_ == 0 && (state->getFillOpacity() < 1 || state->getBlendMode() != gfxBlendNormal))
    note("transparency groups");
}

void VectorDevice::endTransparencyGroup(GfxState *) {
  if (groups_.empty()) return;
  if (groups_.back()) --softMaskDepth_;
  groups_.pop_back();
}

void VectorDevice::setSoftMask(GfxState *, const double *, bool, Function *, GfxColor *) {
  note("soft masks");
}

}  // namespace melv::print
