// A page's drawing taken once and handed to each strip (see page_list.hpp).
#include "page_list.hpp"

#include <poppler/Annot.h>
#include <poppler/Gfx.h>
#include <poppler/OutputDev.h>
#include <poppler/Page.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "page_guard.hpp"
#include "strip_device.hpp"

namespace melv::print {

namespace {

// What a copy of the library's state takes, its colour spaces and the
// heap's own share with it.
constexpr uint64_t kStateBytes = sizeof(GfxState) + 256;
// A path's point as kept.
constexpr uint64_t kPointBytes = 2 * sizeof(double);
// Beyond a path's points and half its line width: what stroke adjustment,
// the thinnest line and a join's end may add, in pixels.
constexpr double kReachSlack = 2;
// States saved within each other, at most.
constexpr size_t kMostSaves = 1000;

// A row kept as a float: whole, so exact, within the float's range.
float Row(double row) {
  constexpr double kMost = std::numeric_limits<float>::max();
  return std::isnan(row) ? std::numeric_limits<float>::quiet_NaN() : float(std::clamp(row, -kMost, kMost));
}

}  // namespace

// The device a page is taken with: it answers the library's questions as
// the strips' device does, so that the page is drawn through the same
// calls, and keeps each call and its state; any call it does not keep
// gives the list up.
class ListTaker : public OutputDev {
 public:
  explicit ListTaker(PageList &list) : list_(list) {}

  bool gave_up() const { return gaveUp_; }
  // From here on the calls are the page's own (the drawing's start, which
  // each strip's drawing makes for itself, is not kept).
  void begin() { taking_ = true; }

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool useTilingPatternFill() override { return true; }
  // Shadings of every type come here and give the list up, rather than
  // being cut into fills the strips' device would not see.
  bool useShadedFills(int) override { return true; }

  void saveState(GfxState *state) override {
    if (!taking_) return;
    const uint32_t at = current(state);
    saved_.push_back(at);
    // States nested this deep are left to the strips' device, which
    // holds them to the page's limit as it reads them.
    if (saved_.size() > kMostSaves) give_up();
    step(PageList::Call::save, at);
  }
  void restoreState(GfxState *state) override {
    if (!taking_) return;
    // The state given back is the one saved, as it was.
    uint32_t at = 0;
    if (!saved_.empty()) {
      at = saved_.back();
      saved_.pop_back();
    } else {
      at = snapshot(state);
    }
    current_ = at;
    step(PageList::Call::restore, at);
  }
  void updateAll(GfxState *state) override { update(PageList::Call::all, state); }
  void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31, double m32) override {
    if (!taking_) return;
    list_.concats_.push_back({m11, m12, m21, m22, m31, m32});
    step(PageList::Call::ctm, snapshot(state), uint32_t(list_.concats_.size() - 1));
  }
  void updateLineDash(GfxState *state) override { update(PageList::Call::dash, state); }
  void updateFlatness(GfxState *state) override { update(PageList::Call::flatness, state); }
  void updateLineJoin(GfxState *state) override { update(PageList::Call::join, state); }
  void updateLineCap(GfxState *state) override { update(PageList::Call::cap, state); }
  void updateMiterLimit(GfxState *state) override { update(PageList::Call::miter, state); }
  void updateLineWidth(GfxState *state) override { update(PageList::Call::width, state); }
  void updateStrokeAdjust(GfxState *state) override { update(PageList::Call::adjust, state); }
  void updateAlphaIsShape(GfxState *state) override { update(PageList::Call::alpha_is_shape, state); }
  void updateTextKnockout(GfxState *state) override { update(PageList::Call::knockout, state); }
  void updateFillColorSpace(GfxState *state) override { update(PageList::Call::fill_space, state); }
  void updateStrokeColorSpace(GfxState *state) override { update(PageList::Call::stroke_space, state); }
  void updateFillColor(GfxState *state) override { update(PageList::Call::fill_colour, state); }
  void updateStrokeColor(GfxState *state) override { update(PageList::Call::stroke_colour, state); }
  void updateBlendMode(GfxState *state) override { update(PageList::Call::blend, state); }
  void updateFillOpacity(GfxState *state) override { update(PageList::Call::fill_opacity, state); }
  void updateStrokeOpacity(GfxState *state) override { update(PageList::Call::stroke_opacity, state); }
  void updateFillOverprint(GfxState *state) override { update(PageList::Call::fill_overprint, state); }
  void updateStrokeOverprint(GfxState *state) override { update(PageList::Call::stroke_overprint, state); }
  void updateOverprintMode(GfxState *state) override { update(PageList::Call::overprint_mode, state); }
  void updateTransfer(GfxState *state) override { update(PageList::Call::transfer, state); }
  void clearSoftMask(GfxState *state) override { update(PageList::Call::clear_soft_mask, state); }

  void stroke(GfxState *state) override { paint(PageList::Call::stroke, state); }
  void fill(GfxState *state) override { paint(PageList::Call::fill, state); }
  void eoFill(GfxState *state) override { paint(PageList::Call::eo_fill, state); }
  // A clip changes the state as it stands, so it is kept with its own.
  void clip(GfxState *state) override { clip_with(PageList::Call::clip, state); }
  void eoClip(GfxState *state) override { clip_with(PageList::Call::eo_clip, state); }
  void clipToStrokePath(GfxState *state) override { clip_with(PageList::Call::clip_to_stroke, state); }

  // Text: the font made again and each glyph shown; the changes of text
  // state the device does not draw from are kept all the same, as they
  // change the state the next glyph is shown under.
  void updateFont(GfxState *state) override { update(PageList::Call::font, state); }
  void updateTextMat(GfxState *state) override { update(PageList::Call::text_matrix, state); }
  void updateCharSpace(GfxState *state) override { update(PageList::Call::char_space, state); }
  void updateRender(GfxState *state) override { update(PageList::Call::render, state); }
  void updateRise(GfxState *state) override { update(PageList::Call::rise, state); }
  void updateWordSpace(GfxState *state) override { update(PageList::Call::word_space, state); }
  void updateHorizScaling(GfxState *state) override { update(PageList::Call::horiz_scaling, state); }
  void updateTextPos(GfxState *state) override { update(PageList::Call::text_pos, state); }
  void updateTextShift(GfxState *state, double shift) override {
    if (!taking_ || full()) return;
    list_.shifts_.push_back(shift);
    step(PageList::Call::text_shift, snapshot(state), uint32_t(list_.shifts_.size() - 1));
  }
  void saveTextPos(GfxState *state) override { update(PageList::Call::save_text_pos, state); }
  void restoreTextPos(GfxState *state) override { update(PageList::Call::restore_text_pos, state); }
  void beginTextObject(GfxState *state) override { update(PageList::Call::begin_text, state); }
  void endTextObject(GfxState *state) override { update(PageList::Call::end_text, state); }
  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override {
    if (!taking_ || full()) return;
    const auto first = uint32_t(list_.text_.size());
    if (u != nullptr && uLen > 0) list_.text_.insert(list_.text_.end(), u, u + uLen);
    list_.glyphs_.push_back({x, y, dx, dy, originX, originY, code, nBytes, first, uint32_t(list_.text_.size() - first)});
    bytes_ += sizeof(PageList::Glyph) + sizeof(Unicode) * uint64_t(std::max(uLen, 0));
    step(PageList::Call::glyph, current(state), uint32_t(list_.glyphs_.size() - 1));
  }
  // Calls the device does nothing for.
  void beginStringOp(GfxState *) override {}
  void endStringOp(GfxState *) override {}
  void beginString(GfxState *, const GooString *) override {}
  void endString(GfxState *) override {}
  void incCharCount(int) override {}
  void beginActualText(GfxState *, const GooString *) override {}
  void endActualText(GfxState *) override {}

  void beginForm(Ref id) override { form(PageList::Call::begin_form, id); }
  void endForm(Ref id) override { form(PageList::Call::end_form, id); }

  // Marked content draws nothing.
  void beginMarkedContent(const char *, Dict *) override {}
  void endMarkedContent(GfxState *) override {}
  void markPoint(const char *) override {}
  void markPoint(const char *, Dict *) override {}

  // Everything else gives the list up.
  void updatePatternOpacity(GfxState *) override { give_up(); }
  void clearPatternOpacity(GfxState *) override { give_up(); }
  void updateFillColorStop(GfxState *, double) override { give_up(); }
  bool tilingPatternFill(GfxState *, Gfx *, Catalog *, GfxTilingPattern *, const double *, int, int, int, int, double,
                         double) override {
    return give_up(), true;
  }
  bool functionShadedFill(GfxState *, GfxFunctionShading *) override { return give_up(), true; }
  bool axialShadedFill(GfxState *, GfxAxialShading *, double, double) override { return give_up(), true; }
  bool radialShadedFill(GfxState *, GfxRadialShading *, double, double) override { return give_up(), true; }
  bool gouraudTriangleShadedFill(GfxState *, GfxGouraudTriangleShading *) override { return give_up(), true; }
  bool patchMeshShadedFill(GfxState *, GfxPatchMeshShading *) override { return give_up(), true; }
  bool beginType3Char(GfxState *, double, double, double, double, CharCode, const Unicode *, int) override {
    return give_up(), true;
  }
  void drawImageMask(GfxState *, Object *, Stream *, int, int, bool, bool, bool) override { give_up(); }
  void setSoftMaskFromImageMask(GfxState *, Object *, Stream *, int, int, bool, bool, double *) override {
    give_up();
  }
  void unsetSoftMaskFromImageMask(GfxState *, double *) override { give_up(); }
  void drawImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, const int *, bool) override {
    give_up();
  }
  void drawMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int, int, bool,
                       bool) override {
    give_up();
  }
  void drawSoftMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int, int,
                           GfxImageColorMap *, bool) override {
    give_up();
  }
  void opiBegin(GfxState *, Dict *) override { give_up(); }
  void type3D0(GfxState *, double, double) override { give_up(); }
  void type3D1(GfxState *, double, double, double, double, double, double) override { give_up(); }
  void drawForm(Ref) override { give_up(); }
  void psXObject(Stream *, Stream *) override { give_up(); }
  void beginTransparencyGroup(GfxState *, const double *, GfxColorSpace *, bool, bool, bool) override { give_up(); }
  void paintTransparencyGroup(GfxState *, const double *) override { give_up(); }
  void setSoftMask(GfxState *, const double *, bool, Function *, GfxColor *) override { give_up(); }

 private:
  void give_up() { gaveUp_ = gaveUp_ || taking_; }
  bool full() {
    if (bytes_ > kMostListBytes) give_up();
    return gaveUp_;
  }
  void step(PageList::Call call, uint32_t state, uint32_t more = 0) {
    list_.steps_.push_back({call, state, more});
    bytes_ += sizeof(PageList::Step);
  }
  // A copy of the state as it stands, the one given from now on.
  uint32_t snapshot(GfxState *state) {
    // The copy takes its own path: one without would share the state's.
    list_.states_.emplace_back(state->copy(true));
    const double *m = state->getCTM();
    list_.ctms_.push_back({m[0], m[1], m[2], m[3], m[4], m[5]});
    bytes_ += kStateBytes;
    current_ = uint32_t(list_.states_.size() - 1);
    return current_;
  }
  // The state the next call is given: the last copy, the first time a new one.
  uint32_t current(GfxState *state) { return list_.states_.empty() ? snapshot(state) : current_; }
  void update(PageList::Call call, GfxState *state) {
    if (!taking_ || full()) return;
    step(call, snapshot(state));
  }
  // The path as it stands and the page rows a stroke or fill of it can
  // reach: its points (a curve's control points hold the curve) moved by
  // the matrix, a stroke's half width beyond them as far as a join's miter
  // reaches.
  uint32_t keep_path(GfxState *state, bool stroked) {
    const GfxPath *path = state->getPath();
    const double *m = state->getCTM();
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    uint64_t points = 0;
    const auto first = uint32_t(list_.subpaths_.size());
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath *sub = path->getSubpath(i);
      list_.subpaths_.push_back({uint32_t(list_.curve_.size()), uint32_t(sub->getNumPoints()), sub->isClosed()});
      for (int j = 0; j < sub->getNumPoints(); ++j) {
        const double y = m[1] * sub->getX(j) + m[3] * sub->getY(j) + m[5];
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        list_.xy_.push_back(sub->getX(j));
        list_.xy_.push_back(sub->getY(j));
        list_.curve_.push_back(sub->getCurve(j));
      }
      points += uint64_t(sub->getNumPoints());
    }
    double reach = kReachSlack;
    if (stroked) {
      const double scale = std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[3]);
      reach += state->getLineWidth() / 2 * scale * std::max(state->getMiterLimit(), 1.5);
    }
    if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(reach)) {
      top = bottom = std::numeric_limits<double>::quiet_NaN();
    } else {
      top -= reach;
      bottom += reach;
    }
    list_.paths_.push_back(
        {first, uint32_t(list_.subpaths_.size() - first), Row(std::floor(top)), Row(std::ceil(bottom)), uint32_t(points)});
    // Its points were counted before it was kept.
    bytes_ += sizeof(PageList::Path) + sizeof(PageList::Subpath) * uint64_t(path->getNumSubpaths());
    return uint32_t(list_.paths_.size() - 1);
  }
  // Whether the state's path fits in what the list may still take.
  bool path_fits(GfxState *state) {
    uint64_t points = 0;
    const GfxPath *path = state->getPath();
    for (int i = 0; i < path->getNumSubpaths(); ++i) points += uint64_t(path->getSubpath(i)->getNumPoints());
    bytes_ += points * kPointBytes;
    return !full();
  }
  void paint(PageList::Call call, GfxState *state) {
    if (!taking_ || full() || !path_fits(state)) return;
    const uint32_t at = current(state);
    step(call, at, keep_path(state, call == PageList::Call::stroke));
  }
  void clip_with(PageList::Call call, GfxState *state) {
    if (!taking_ || full() || !path_fits(state)) return;
    const uint32_t at = snapshot(state);
    step(call, at, keep_path(state, false));
  }
  void form(PageList::Call call, Ref id) {
    if (!taking_ || full()) return;
    list_.forms_.push_back(id);
    step(call, list_.states_.empty() ? 0 : current_, uint32_t(list_.forms_.size() - 1));
  }

  PageList &list_;
  bool taking_ = false, gaveUp_ = false;
  uint64_t bytes_ = 0;
  uint32_t current_ = 0;
  std::vector<uint32_t> saved_;
};

namespace {

bool TakingStops(void *data) { return static_cast<ListTaker *>(data)->gave_up() || PageStopped(); }

}  // namespace

PageList::~PageList() = default;

std::unique_ptr<PageList> PageList::Take(Page &page, double resolution, int turn) {
  std::unique_ptr<PageList> list(new PageList());
  ListTaker taker(*list);
  constexpr bool kPrinting = true;
  Gfx *gfx = page.createGfx(&taker, resolution, resolution, turn, false, true, -1, -1, -1, -1, kPrinting, TakingStops,
                            &taker);
  taker.begin();
  page.display(gfx);
  Annots *annots = page.getAnnots();
  for (Annot *annot : annots->getAnnots()) {
    if (TakingStops(&taker)) break;
    annot->draw(gfx, kPrinting);
  }
  delete gfx;
  if (taker.gave_up() || PageStopped() || list->states_.empty()) return nullptr;
  return list;
}

void PageList::hand_to(StripDevice &device, double shift, double top, double bottom, bool (*stop)(void *)) {
  for (size_t k = 0; k < states_.size(); ++k) {
    const auto &m = ctms_[k];
    states_[k]->setCTM(m[0], m[1], m[2], m[3], m[4], m[5] + shift);
  }
  constexpr size_t kLookEvery = 64;
  for (size_t i = 0; i < steps_.size(); ++i) {
    if (i % kLookEvery == 0 && stop(&device)) return;
    const Step &s = steps_[i];
    GfxState *state = states_[s.state].get();
    // A path painted where it reaches the rows; a clip's always, as it
    // changes the state.
    const auto reaches = [&](const Path &p) { return !(p.bottom < top || p.top >= bottom); };
    const auto path = [&](bool painted) {
      const Path &p = paths_[s.more];
      if (painted && !reaches(p)) return false;
      state->setPath(path_of(p));
      return true;
    };
    switch (s.call) {
      case Call::save: device.saveState(state); break;
      case Call::restore: device.restoreState(state); break;
      case Call::all: device.updateAll(state); break;
      case Call::ctm: {
        const auto &c = concats_[s.more];
        device.updateCTM(state, c[0], c[1], c[2], c[3], c[4], c[5]);
        break;
      }
      case Call::dash: device.updateLineDash(state); break;
      case Call::flatness: device.updateFlatness(state); break;
      case Call::join: device.updateLineJoin(state); break;
      case Call::cap: device.updateLineCap(state); break;
      case Call::miter: device.updateMiterLimit(state); break;
      case Call::width: device.updateLineWidth(state); break;
      case Call::adjust: device.updateStrokeAdjust(state); break;
      case Call::alpha_is_shape: device.updateAlphaIsShape(state); break;
      case Call::knockout: device.updateTextKnockout(state); break;
      case Call::fill_space: device.updateFillColorSpace(state); break;
      case Call::stroke_space: device.updateStrokeColorSpace(state); break;
      case Call::fill_colour: device.updateFillColor(state); break;
      case Call::stroke_colour: device.updateStrokeColor(state); break;
      case Call::blend: device.updateBlendMode(state); break;
      case Call::fill_opacity: device.updateFillOpacity(state); break;
      case Call::stroke_opacity: device.updateStrokeOpacity(state); break;
      case Call::fill_overprint: device.updateFillOverprint(state); break;
      case Call::stroke_overprint: device.updateStrokeOverprint(state); break;
      case Call::overprint_mode: device.updateOverprintMode(state); break;
      case Call::transfer: device.updateTransfer(state); break;
      case Call::clear_soft_mask: device.clearSoftMask(state); break;
      case Call::stroke: {
        const Path &p = paths_[s.more];
        if (!reaches(p)) break;
        // A single segment, the most common stroke, laid from its points.
        if (p.subpaths == 1) {
          const Subpath &sub = subpaths_[p.first];
          const uint64_t at = 2 * uint64_t(sub.first);
          if (sub.points == 2 && !sub.closed && !curve_[sub.first + 1] &&
              device.stroke_line(state, xy_[at], xy_[at + 1], xy_[at + 2], xy_[at + 3]))
            break;
        }
        if (path(true)) device.stroke(state);
        break;
      }
      case Call::fill:
        if (path(true)) device.fill(state);
        break;
      case Call::eo_fill:
        if (path(true)) device.eoFill(state);
        break;
      case Call::clip:
        if (path(false)) device.clip(state);
        break;
      case Call::eo_clip:
        if (path(false)) device.eoClip(state);
        break;
      case Call::clip_to_stroke:
        if (path(false)) device.clipToStrokePath(state);
        break;
      case Call::font: device.updateFont(state); break;
      case Call::text_matrix: device.updateTextMat(state); break;
      case Call::char_space: device.updateCharSpace(state); break;
      case Call::render: device.updateRender(state); break;
      case Call::rise: device.updateRise(state); break;
      case Call::word_space: device.updateWordSpace(state); break;
      case Call::horiz_scaling: device.updateHorizScaling(state); break;
      case Call::text_pos: device.updateTextPos(state); break;
      case Call::text_shift: device.updateTextShift(state, shifts_[s.more]); break;
      case Call::save_text_pos: device.saveTextPos(state); break;
      case Call::restore_text_pos: device.restoreTextPos(state); break;
      case Call::begin_text: device.beginTextObject(state); break;
      case Call::end_text: device.endTextObject(state); break;
      case Call::glyph: {
        const Glyph &g = glyphs_[s.more];
        device.drawChar(state, g.x, g.y, g.dx, g.dy, g.originX, g.originY, g.code, g.bytes,
                        g.units != 0 ? &text_[g.first] : nullptr, int(g.units));
        break;
      }
      case Call::begin_form: device.beginForm(forms_[s.more]); break;
      case Call::end_form: device.endForm(forms_[s.more]); break;
    }
  }
}

GfxPath *PageList::path_of(const Path &p) const {
  auto *path = new GfxPath();
  // A path moved to and never drawn on stays one without pieces.
  if (p.subpaths == 0) path->moveTo(0, 0);
  for (uint32_t k = p.first; k < p.first + p.subpaths; ++k) {
    const Subpath &sub = subpaths_[k];
    const auto x = [&](uint64_t j) { return xy_[2 * (sub.first + j)]; };
    const auto y = [&](uint64_t j) { return xy_[2 * (sub.first + j) + 1]; };
    if (sub.points == 0) continue;
    path->moveTo(x(0), y(0));
    for (uint64_t j = 1; j < sub.points;) {
      if (curve_[sub.first + j] && j + 2 < sub.points) {
        path->curveTo(x(j), y(j), x(j + 1), y(j + 1), x(j + 2), y(j + 2));
        j += 3;
      } else {
        path->lineTo(x(j), y(j));
        ++j;
      }
    }
    // Its last point already joins its first.
    if (sub.closed) path->close();
  }
  return path;
}

uint64_t PageList::points_reached(double rows) const {
  for (const auto &[asked, answer] : reached_)
    if (asked == rows) return answer;
  uint64_t reached = 0;
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step &s = steps_[i];
    if (s.call != Call::stroke && s.call != Call::fill && s.call != Call::eo_fill) continue;
    const Path &p = paths_[s.more];
    const double bands = std::isnan(p.top) ? 1 : std::floor(p.bottom / rows) - std::floor(p.top / rows) + 1;
    reached += p.points * uint64_t(std::clamp(bands, 1.0, 1e6));
  }
  reached_.emplace_back(rows, reached);
  return reached;
}

}  // namespace melv::print
