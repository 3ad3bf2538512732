// A page's drawing taken once and handed to each strip (see page_list.hpp).
#include "page_list.hpp"

#include <poppler/Annot.h>
#include <poppler/Gfx.h>
#include <poppler/OutputDev.h>
#include <poppler/Page.h>
#include <splash/SplashPath.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "list_taker.hpp"
#include "page_guard.hpp"
#include "strip_device.hpp"

namespace melv::print {

namespace {

bool TakingStops(void *data) { return static_cast<ListTaker *>(data)->gave_up() || PageStopped(); }

// The percentage the library's state takes for a horizontal scaling it
// keeps as a fraction, so that the fraction comes out to the bit.
double ScalingPercent(double fraction) {
  const double percent = fraction / 0.01;
  for (const double guess : {percent, std::nextafter(percent, -INFINITY), std::nextafter(percent, INFINITY)})
    if (0.01 * guess == fraction) return guess;
  return percent;
}

}  // namespace

void FaultInAtOnce(void *block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // A system that cannot says so, and the pages fault in as they are used.
  const auto start = reinterpret_cast<uintptr_t>(block), page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (start + page - 1) & ~(page - 1), end = (start + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

PageList::~PageList() = default;

std::unique_ptr<PageList> PageList::Take(Page &page, double resolution, int turn) {
  std::unique_ptr<PageList> list(new PageList());
  ListTaker taker(*list);
  constexpr bool kPrinting = true;
  Gfx *gfx = page.createGfx(&taker, resolution, resolution, turn, false, true, -1, -1, -1, -1, kPrinting, TakingStops,
                            &taker);
  taker.begin(gfx->getState());
  page.display(gfx);
  Annots *annots = page.getAnnots();
  for (Annot *annot : annots->getAnnots()) {
    if (TakingStops(&taker)) break;
    annot->draw(gfx, kPrinting);
  }
  delete gfx;
  list->bytes_ = taker.bytes();
  if (taker.gave_up() || PageStopped() || list->steps_.empty()) return nullptr;
  return list;
}

// The state a strip is handed the list in: the page's first, moved onto
// the strip, each step's change made in it before its call, states saved
// and given back as the renderer does; those still saved when the
// handing ends are given back to the device.
//
// A change of the paint's state (a colour, a width, a dash) is told to
// the device only before it next draws, or saves or gives back a state:
// the device reads the value from the state, so one call for many changes
// tells it the same, and a strip is not told of the changes of the marks
// that do not reach it (the page's kind is found from a handing that
// draws them all). Nor is it made in the state before then: each such
// change sets a value of its own, so only the last of each kind counts,
// and a page whose every mark sets its own colour costs a strip nothing
// for the marks that miss it.
class PageList::Playback {
 public:
  Playback(const PageList &list, OutputDev &device, double shift)
      : list_(list), device_(device), strip_(dynamic_cast<StripDevice *>(&device)), shift_(shift),
        state_(list.first_->copy(true)) {
    state_->shiftCTMAndClip(0, shift);
  }
  ~Playback() {
    while (state_->hasSaves()) {
      state_ = state_->restore();
      device_.restoreState(state_);
    }
    delete state_;
  }
  Playback(const Playback &) = delete;
  Playback &operator=(const Playback &) = delete;

  // Makes step `s`: paints a path only where it reaches rows [top, bottom).
  void make(const Step &s, double top, double bottom);

 private:
  static uint64_t Bit(Call call) { return uint64_t{1} << unsigned(call); }
  // The changes told to the device only before it draws, in the order
  // they are then told (a colour after its space).
  static constexpr Call kPutOff[] = {
      Call::dash,           Call::flatness,       Call::join,           Call::cap,          Call::miter,
      Call::width,          Call::adjust,         Call::fill_space,     Call::fill_colour,  Call::stroke_space,
      Call::stroke_colour,  Call::blend,          Call::fill_opacity,   Call::stroke_opacity, Call::fill_overprint,
      Call::stroke_overprint, Call::overprint_mode, Call::transfer};
  // Each call's place in kPutOff (its size for a call not there).
  static constexpr std::array<uint8_t, 64> kPutOffPlace = [] {
    std::array<uint8_t, 64> place{};
    place.fill(uint8_t(std::size(kPutOff)));
    for (size_t k = 0; k < std::size(kPutOff); ++k) place[unsigned(kPutOff[k])] = uint8_t(k);
    return place;
  }();
  static constexpr uint64_t PutOff() {
    uint64_t bits = 0;
    for (const Call call : kPutOff) bits |= uint64_t{1} << unsigned(call);
    return bits;
  }

  double number(uint32_t at, int k = 0) const { return list_.numbers_[at + uint32_t(k)]; }
  void set_colour(uint32_t at, bool fill) {
    GfxColor colour{};
    const int comps = list_.colours_[at];
    for (int i = 0; i < comps; ++i) colour.c[i] = list_.colours_[at + 1 + uint32_t(i)];
    if (fill) state_->setFillColor(&colour);
    else state_->setStrokeColor(&colour);
  }
  // Sets in the state what a step of a change of state changed; false for
  // a step of any other call.
  bool set(const Step &s);
  // Tells the device of a change of state.
  void tell(const Step &s);
  // Makes in the state the last change of each kind put off.
  void set_put_off() {
    if (unset_ == 0) return;
    for (size_t k = 0; k < std::size(kPutOff); ++k)
      if ((unset_ & Bit(kPutOff[k])) != 0) set(pending_[k]);
    unset_ = 0;
  }
  // Tells the device of the changes put off, made in the state first.
  void tell_put_off() {
    set_put_off();
    if (putOff_ == 0) return;
    for (const Call call : kPutOff)
      if ((putOff_ & Bit(call)) != 0) tell(Step{call, false, 0});
    putOff_ = 0;
  }
  // Sets the state's path to path `at` where a paint of it reaches the
  // rows: of a path spread by rows, the subpaths that reach them
  // (subpath_rows.hpp).
  bool path(uint32_t at, double top, double bottom) {
    const Path &p = list_.paths_[at];
    if (p.bottom < top || p.top >= bottom) return false;
    if (p.spread == kWhole) return set_path(list_.path_of(p));
    list_.spreads_[p.spread]->reaching(top, bottom, chosen_);
    return !chosen_.empty() && set_path(list_.path_of(p, &chosen_));
  }
  // Sets the state's path to clip `at`, whatever rows it reaches, and
  // narrows the state's clip by it (`narrow`): the box by the whole path's,
  // where the path is spread by rows through its extreme points.
  void clip_path(uint32_t at, double top, double bottom, void (GfxState::*narrow)()) {
    const Path &p = list_.paths_[at];
    if (p.spread == kWhole) {
      set_path(list_.path_of(p));
      (state_->*narrow)();
      return;
    }
    const SubpathRows &rows = *list_.spreads_[p.spread];
    auto *extremes = new GfxPath();
    extremes->moveTo(rows.extremes[0], rows.extremes[1]);
    for (size_t e = 2; e < rows.extremes.size(); e += 2) extremes->lineTo(rows.extremes[e], rows.extremes[e + 1]);
    set_path(extremes);
    (state_->*narrow)();
    // None reaching the strip: the kept subpaths alone, which reach none
    // of its rows either.
    rows.reaching(top, bottom, chosen_);
    if (chosen_.empty()) chosen_ = rows.kept();
    state_->setPath(list_.path_of(p, &chosen_));
  }
  // Strokes path `at`, the renderer's dashes of a stroke, undashed: the
  // dashes that reach the rows.
  void stroke_dashes(uint32_t at, double top, double bottom) {
    double phase = 0;
    std::vector<double> dash = state_->getLineDash(&phase);
    state_->setLineDash({}, 0);
    device_.updateLineDash(state_);
    if (!stroke_dashes_directly(at, top, bottom) && path(at, top, bottom)) device_.stroke(state_);
    state_->setLineDash(std::move(dash), phase);
    device_.updateLineDash(state_);
  }
  // A strip's device strokes the dashes that reach the rows from their
  // points, not through the library's path of a subpath each (a dash's
  // few points would cost several allocations, made and freed by each
  // strip); false where it does not, nothing drawn.
  bool stroke_dashes_directly(uint32_t at, double top, double bottom) {
    if (strip_ == nullptr) return false;
    const Path &p = list_.paths_[at];
    const std::vector<uint32_t> *only = nullptr;
    if (p.spread != kWhole) {
      list_.spreads_[p.spread]->reaching(top, bottom, chosen_);
      if (chosen_.empty()) return true;
      only = &chosen_;
    }
    SplashPath dashes = list_.splash_path_of(p, only);
    tell_put_off();
    return strip_->stroke_dashes(state_, dashes);
  }
  bool set_path(GfxPath *path) {
    tell_put_off();
    state_->setPath(path);
    pathSet_ = true;
    return true;
  }
  // Clears a path set for a step once the step is made.
  struct PathCleared {
    Playback &playback;
    ~PathCleared() {
      if (!playback.pathSet_) return;
      playback.state_->clearPath();
      playback.pathSet_ = false;
    }
  };

  const PageList &list_;
  OutputDev &device_;
  StripDevice *strip_;  // where the device is a strip's
  double shift_;
  GfxState *state_;
  uint64_t putOff_ = 0;
  // The changes put off and not yet made in the state: the last step of
  // each kind, in kPutOff's order.
  uint64_t unset_ = 0;
  std::array<Step, std::size(kPutOff)> pending_{};
  bool pathSet_ = false;
  std::vector<uint32_t> chosen_;  // the subpaths of a path spread by rows handed
};

bool PageList::Playback::set(const Step &s) {
  GfxState *state = state_;
  switch (s.call) {
    case Call::ctm:
      state->concatCTM(number(s.more), number(s.more, 1), number(s.more, 2), number(s.more, 3), number(s.more, 4),
                       number(s.more, 5));
      return true;
    case Call::set_ctm:
      state->setCTM(number(s.more), number(s.more, 1), number(s.more, 2), number(s.more, 3), number(s.more, 4),
                    number(s.more, 5) + shift_);
      return true;
    case Call::dash: {
      const Dash &dash = list_.dashes_[s.more];
      state->setLineDash(std::vector<double>(dash.lengths), dash.start);
      return true;
    }
    case Call::flatness: state->setFlatness(int(s.more)); return true;
    case Call::join: state->setLineJoin(int(s.more)); return true;
    case Call::cap: state->setLineCap(int(s.more)); return true;
    case Call::miter: state->setMiterLimit(number(s.more)); return true;
    case Call::width: state->setLineWidth(number(s.more)); return true;
    case Call::adjust: state->setStrokeAdjust(s.more != 0); return true;
    case Call::alpha_is_shape: state->setAlphaIsShape(s.more != 0); return true;
    case Call::knockout: state->setTextKnockout(s.more != 0); return true;
    case Call::fill_space: state->setFillColorSpace(list_.spaces_[s.more]->copy()); return true;
    case Call::stroke_space: state->setStrokeColorSpace(list_.spaces_[s.more]->copy()); return true;
    case Call::fill_colour: set_colour(s.more, true); return true;
    case Call::stroke_colour: set_colour(s.more, false); return true;
    case Call::blend: state->setBlendMode(GfxBlendMode(s.more)); return true;
    case Call::fill_opacity: state->setFillOpacity(number(s.more)); return true;
    case Call::stroke_opacity: state->setStrokeOpacity(number(s.more)); return true;
    case Call::fill_overprint: state->setFillOverprint(s.more != 0); return true;
    case Call::stroke_overprint: state->setStrokeOverprint(s.more != 0); return true;
    case Call::overprint_mode: state->setOverprintMode(int(s.more)); return true;
    case Call::transfer: {
      Function *functions[4] = {};
      for (size_t i = 0; i < 4; ++i)
        if (const auto &kept = list_.transfers_[s.more][i]) functions[i] = kept->copy();
      state->setTransfer(functions);
      return true;
    }
    case Call::intent: state->setRenderingIntent(list_.intents_[s.more].c_str()); return true;
    case Call::font: state->setFont(list_.fonts_[s.more].font, list_.fonts_[s.more].size); return true;
    case Call::text_matrix:
      state->setTextMat(number(s.more), number(s.more, 1), number(s.more, 2), number(s.more, 3), number(s.more, 4),
                        number(s.more, 5));
      return true;
    case Call::char_space: state->setCharSpace(number(s.more)); return true;
    case Call::render: state->setRender(int(s.more)); return true;
    case Call::rise: state->setRise(number(s.more)); return true;
    case Call::word_space: state->setWordSpace(number(s.more)); return true;
    case Call::horiz_scaling: state->setHorizScaling(ScalingPercent(number(s.more))); return true;
    case Call::fill_pattern:
      state->setFillPattern(s.more != 0 ? list_.patterns_[s.more - 1]->copy() : nullptr);
      return true;
    case Call::stroke_pattern:
      state->setStrokePattern(s.more != 0 ? list_.patterns_[s.more - 1]->copy() : nullptr);
      return true;
    case Call::clip_box: {
      // The box as the renderer narrowed it, on the strip: set in device
      // space, where the matrix is whole-row moves alone. Narrowed to text
      // away from the clip it lies inside out (its least corner past its
      // greatest), and the renderer's shading fills it so: each side is
      // set alone, as one rectangle would set it the right way out.
      double m[6], now[4];
      std::copy_n(state->getCTM(), 6, m);
      state->setCTM(1, 0, 0, 1, 0, 0);
      const double x0 = number(s.more), y0 = number(s.more, 1) + shift_;
      const double x1 = number(s.more, 2), y1 = number(s.more, 3) + shift_;
      state->getClipBBox(&now[0], &now[1], &now[2], &now[3]);
      state->clipToRect(x0, y0, std::max(x0, now[2]), std::max(y0, now[3]));
      state->clipToRect(std::min(x1, x0), std::min(y1, y0), x1, y1);
      state->setCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
      return true;
    }
    default: return false;
  }
}

void PageList::Playback::tell(const Step &s) {
  GfxState *state = state_;
  switch (s.call) {
    case Call::ctm:
      device_.updateCTM(state, number(s.more), number(s.more, 1), number(s.more, 2), number(s.more, 3),
                        number(s.more, 4), number(s.more, 5));
      break;
    case Call::set_ctm:
      device_.updateCTM(state, number(s.more, 6), number(s.more, 7), number(s.more, 8), number(s.more, 9),
                        number(s.more, 10), number(s.more, 11));
      break;
    case Call::dash: device_.updateLineDash(state); break;
    case Call::flatness: device_.updateFlatness(state); break;
    case Call::join: device_.updateLineJoin(state); break;
    case Call::cap: device_.updateLineCap(state); break;
    case Call::miter: device_.updateMiterLimit(state); break;
    case Call::width: device_.updateLineWidth(state); break;
    case Call::adjust: device_.updateStrokeAdjust(state); break;
    case Call::fill_space: device_.updateFillColorSpace(state); break;
    case Call::stroke_space: device_.updateStrokeColorSpace(state); break;
    case Call::fill_colour: device_.updateFillColor(state); break;
    case Call::stroke_colour: device_.updateStrokeColor(state); break;
    case Call::blend: device_.updateBlendMode(state); break;
    case Call::fill_opacity: device_.updateFillOpacity(state); break;
    case Call::stroke_opacity: device_.updateStrokeOpacity(state); break;
    case Call::fill_overprint: device_.updateFillOverprint(state); break;
    case Call::stroke_overprint: device_.updateStrokeOverprint(state); break;
    case Call::overprint_mode: device_.updateOverprintMode(state); break;
    case Call::transfer: device_.updateTransfer(state); break;
    case Call::font: device_.updateFont(state); break;
    default: break;
  }
}

void PageList::Playback::make(const Step &s, double top, double bottom) {
  if (!s.quiet && (PutOff() & Bit(s.call)) != 0) {
    pending_[kPutOffPlace[unsigned(s.call)]] = s;
    unset_ |= Bit(s.call);
    putOff_ |= Bit(s.call);
    return;
  }
  // Every other step sees the state as the renderer left it; a paint
  // makes the changes only where it draws.
  if (s.call != Call::stroke && s.call != Call::fill && s.call != Call::eo_fill) set_put_off();
  if (set(s)) {
    if (s.quiet) return;
    tell_put_off();
    tell(s);
    return;
  }
  GfxState *state = state_;
  // The path goes with its paint, as the renderer clears it after each:
  // a device that builds a path of its own on the state (a shading's
  // box) builds it on nothing.
  const PathCleared cleared{*this};
  switch (s.call) {
    case Call::stroke: {
      const Path &p = list_.paths_[s.more];
      if (p.bottom < top || p.top >= bottom) break;
      if (p.dashed) {
        set_put_off();
        stroke_dashes(s.more, top, bottom);
        break;
      }
      // A single segment, the most common stroke, laid from its points.
      if (p.subpaths == 1 && strip_ != nullptr) {
        const Subpath &sub = list_.subpaths_[p.first];
        const uint64_t at = 2 * uint64_t(sub.first);
        const auto &xy = list_.xy_;
        if (sub.points == 2 && !sub.closed && !list_.curve_[sub.first + 1]) {
          tell_put_off();
          if (strip_->stroke_line(state, xy[at], xy[at + 1], xy[at + 2], xy[at + 3])) break;
        }
      }
      if (path(s.more, top, bottom)) device_.stroke(state);
      break;
    }
    case Call::fill: {
      if (path(s.more, top, bottom)) device_.fill(state);
      break;
    }
    case Call::eo_fill: {
      if (path(s.more, top, bottom)) device_.eoFill(state);
      break;
    }
    // A clip changes the state, as the renderer's clip does, before the
    // device is told.
    case Call::clip: {
      clip_path(s.more, top, bottom, &GfxState::clip);
      device_.clip(state);
      break;
    }
    case Call::eo_clip: {
      clip_path(s.more, top, bottom, &GfxState::clip);
      device_.eoClip(state);
      break;
    }
    case Call::clip_to_stroke: {
      clip_path(s.more, top, bottom, &GfxState::clipToStrokePath);
      device_.clipToStrokePath(state);
      break;
    }
    default:
      tell_put_off();
      switch (s.call) {
        case Call::save:
          state_ = state_->save();
          device_.saveState(state_);
          break;
        case Call::restore:
          state_ = state_->restore();
          device_.restoreState(state_);
          break;
        case Call::all: device_.updateAll(state); break;
        case Call::clear_soft_mask: device_.clearSoftMask(state); break;
        case Call::begin_form: device_.beginForm(list_.forms_[s.more]); break;
        case Call::end_form: device_.endForm(list_.forms_[s.more]); break;
        case Call::begin_text: device_.beginTextObject(state); break;
        case Call::end_text: device_.endTextObject(state); break;
        case Call::shading: {
          const Shading &d = list_.shadings_[s.more];
          if (d.bottom < top || d.top >= bottom) break;
          // The renderer gives a separation's or DeviceN space the map
          // of its inks each time it draws a shading of it, never freeing
          // the last: each strip draws a copy of its own.
          GfxShading *shading = d.shading.get();
          std::unique_ptr<GfxShading> copy;
          const GfxColorSpaceMode mode = shading->getColorSpace()->getMode();
          if (mode == csSeparation || mode == csDeviceN) {
            copy.reset(shading->copy());
            if (!copy) break;
            shading = copy.get();
          }
          switch (shading->getType()) {
            case 1: device_.functionShadedFill(state, static_cast<GfxFunctionShading *>(shading)); break;
            case 2: device_.axialShadedFill(state, static_cast<GfxAxialShading *>(shading), d.tMin, d.tMax); break;
            case 3: device_.radialShadedFill(state, static_cast<GfxRadialShading *>(shading), d.tMin, d.tMax); break;
            default: break;
          }
          break;
        }
        case Call::glyph: {
          const Glyph &g = list_.glyphs_[s.more];
          device_.drawChar(state, g.x, g.y, g.dx, g.dy, g.originX, g.originY, g.code, g.bytes,
                           g.units != 0 ? &list_.text_[g.first] : nullptr, int(g.units));
          break;
        }
        default: break;
      }
  }
}

void PageList::hand_to(OutputDev &device, double shift, double top, double bottom, bool (*stop)(void *),
                       void *stopData) {
  Playback playback(*this, device, shift);
  constexpr size_t kLookEvery = 64;
  for (size_t i = 0; i < steps_.size(); ++i) {
    if (i % kLookEvery == 0 && stop(stopData)) return;
    playback.make(steps_[i], top, bottom);
  }
}

GfxPath *PageList::path_of(const Path &p, const std::vector<uint32_t> *only) const {
  auto *path = new GfxPath();
  // A path moved to and never drawn on stays one without pieces.
  if (p.subpaths == 0) path->moveTo(0, 0);
  const uint32_t count = only != nullptr ? uint32_t(only->size()) : p.subpaths;
  for (uint32_t i = 0; i < count; ++i) {
    const Subpath &sub = subpaths_[p.first + (only != nullptr ? (*only)[i] : i)];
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

SplashPath PageList::splash_path_of(const Path &p, const std::vector<uint32_t> *only) const {
  SplashPath path;
  const uint32_t count = only != nullptr ? uint32_t(only->size()) : p.subpaths;
  uint64_t points = 0;
  for (uint32_t i = 0; i < count; ++i) points += subpaths_[p.first + (only != nullptr ? (*only)[i] : i)].points;
  path.reserve(int(std::min<uint64_t>(points, uint64_t{1} << 30)));
  for (uint32_t i = 0; i < count; ++i) {
    const Subpath &sub = subpaths_[p.first + (only != nullptr ? (*only)[i] : i)];
    if (sub.points == 0) continue;
    const uint64_t at = 2 * uint64_t(sub.first);
    path.moveTo(xy_[at], xy_[at + 1]);
    for (uint64_t j = 1; j < sub.points; ++j) path.lineTo(xy_[at + 2 * j], xy_[at + 2 * j + 1]);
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
    if (p.spread != kWhole) {
      const SubpathRows &spread = *spreads_[p.spread];
      for (uint32_t k = 0; k < p.subpaths; ++k)
        reached += subpaths_[p.first + k].points * uint64_t(spread.bands(k, rows));
      continue;
    }
    const double bands = std::isnan(p.top) ? 1 : std::floor(p.bottom / rows) - std::floor(p.top / rows) + 1;
    reached += p.points * uint64_t(std::clamp(bands, 1.0, 1e6));
  }
  reached_.emplace_back(rows, reached);
  return reached;
}

}  // namespace melv::print
