// The device a page's list is taken with (see list_taker.hpp).
#include "list_taker.hpp"

#include <poppler/Function.h>
#include <poppler/GfxFont.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "page_guard.hpp"
#include "same_state.hpp"
#include "shading_choice.hpp"
#include "stroke_reach.hpp"
#include "subpath_rows.hpp"

namespace melv::print {

namespace {

// States saved within each other, at most: deeper ones are left to the
// strips' device, which holds them to the page's limit as it reads them.
constexpr size_t kMostSaves = 1000;
// A path's point as kept.
constexpr uint64_t kPointBytes = 2 * sizeof(double) + 1;
// A dashed stroke of fewer points (a rule, a box) is kept as it is given;
// one whose dashes would take more than this is too.
constexpr uint64_t kFewestDashedPoints = 4;
constexpr uint64_t kMostDashedBytes = kMostListBytes / 8;
// A colour space as kept: the device's own; any other (a profile's, an
// indexed one's base, a separation's function and names) some more.
constexpr uint64_t kDeviceSpaceBytes = 64, kOtherSpaceBytes = 1024;
// A transfer function as kept (a sampled one's table, at most that much
// of it counted).
constexpr uint64_t kTransferBytes = 4096;
// A shading as kept, beside its colour space and functions.
constexpr uint64_t kShadingBytes = 1024;
// The index of what the page's first state holds.
constexpr uint32_t kFirst = std::numeric_limits<uint32_t>::max();

// A row kept as a float: whole, so exact, within the float's range.
float Row(double row) {
  constexpr double kMost = std::numeric_limits<float>::max();
  return std::isnan(row) ? std::numeric_limits<float>::quiet_NaN() : float(std::clamp(row, -kMost, kMost));
}

// The rows a path's points from `top` to `bottom` reach, `reach` beyond:
// whole rows, rounded outwards; NaN where not known.
std::array<float, 2> ReachedRows(double top, double bottom, double reach) {
  if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(reach))
    return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  return {Row(std::floor(top - reach)), Row(std::ceil(bottom + reach))};
}

// Numbers equal to the bit, so that a change from 0 to -0, or a NaN set
// again, is a change.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameMatrix(const double *a, const double *b) { return std::memcmp(a, b, 6 * sizeof(double)) == 0; }

bool DeviceSpace(GfxColorSpaceMode mode) {
  return mode == csDeviceGray || mode == csDeviceRGB || mode == csDeviceCMYK;
}

// What identifies a profile's colour space: its stream and components.
std::array<int, 3> ProfileKey(GfxColorSpace *space) {
  const Ref ref = static_cast<GfxICCBasedColorSpace *>(space)->getRef();
  return {ref.num, ref.gen, space->getNComps()};
}

// A rendering intent's name, as the library's state keeps it (31 bytes at most).
void CopyIntent(char (&to)[32], const char *from) {
  const size_t length = strnlen(from, sizeof to - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

bool SameColour(const GfxColor &a, const GfxColor &b, int comps) {
  return std::equal(a.c, a.c + std::clamp(comps, 0, gfxColorMaxComps), b.c);
}

uint64_t SpaceBytes(GfxColorSpace *space) {
  if (DeviceSpace(space->getMode())) return kDeviceSpaceBytes;
  if (space->getMode() != csIndexed) return kOtherSpaceBytes;
  auto *indexed = static_cast<GfxIndexedColorSpace *>(space);
  return kOtherSpaceBytes + uint64_t(indexed->getIndexHigh() + 1) * uint64_t(indexed->getBase()->getNComps());
}

// The fields a mark is made under, looked at before each (catch_up).
constexpr PageList::Call kMarkFields[] = {
    PageList::Call::dash,           PageList::Call::flatness,       PageList::Call::join,
    PageList::Call::cap,            PageList::Call::miter,          PageList::Call::width,
    PageList::Call::adjust,         PageList::Call::alpha_is_shape, PageList::Call::knockout,
    PageList::Call::fill_space,     PageList::Call::stroke_space,   PageList::Call::fill_colour,
    PageList::Call::stroke_colour,  PageList::Call::blend,          PageList::Call::fill_opacity,
    PageList::Call::stroke_opacity, PageList::Call::fill_overprint, PageList::Call::stroke_overprint,
    PageList::Call::overprint_mode, PageList::Call::transfer,       PageList::Call::intent,
    PageList::Call::fill_pattern,   PageList::Call::stroke_pattern};
// And the text's, before each glyph.
constexpr PageList::Call kTextFields[] = {PageList::Call::font,        PageList::Call::text_matrix,
                                          PageList::Call::char_space,  PageList::Call::word_space,
                                          PageList::Call::horiz_scaling, PageList::Call::rise,
                                          PageList::Call::render};

uint64_t Bit(PageList::Call call) { return uint64_t{1} << unsigned(call); }

// The colour steps the renderer makes for a shading before it declines
// it: over the clip's box, at the matrix's scale.
void MakeColourSteps(GfxState *state, GfxUnivariateShading *shading) {
  Matrix ctm;
  state->getCTM(&ctm);
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getUserClipBBox(&xMin, &yMin, &xMax, &yMax);
  shading->setupCache(&ctm, xMin, yMin, xMax, yMax);
}

// What a copy of a function holds: a sampled one its whole table, a
// stitched one its parts.
uint64_t FunctionBytes(const Function *f, int depth = 0) {
  if (f == nullptr || depth > 16) return 0;
  uint64_t bytes = 256;
  if (f->getType() == 0) {
    const auto *sampled = static_cast<const SampledFunction *>(f);
    uint64_t samples = uint64_t(std::max(sampled->getOutputSize(), 0));
    for (int i = 0; i < sampled->getInputSize(); ++i)
      samples = std::min<uint64_t>(samples * uint64_t(std::max(sampled->getSampleSize(i), 0)), uint64_t{1} << 40);
    bytes += samples * sizeof(double);
  } else if (f->getType() == 3) {
    const auto *stitched = static_cast<const StitchingFunction *>(f);
    for (int i = 0; i < stitched->getNumFuncs(); ++i) bytes += FunctionBytes(stitched->getFunc(i), depth + 1);
  }
  return bytes;
}

// What a copy of a shading holds.
uint64_t ShadingBytes(const GfxShading &shading) {
  uint64_t bytes = kShadingBytes + kOtherSpaceBytes;
  if (shading.getType() == 1) {
    const auto &function = static_cast<const GfxFunctionShading &>(shading);
    for (int i = 0; i < function.getNFuncs(); ++i) bytes += FunctionBytes(function.getFunc(i));
  } else if (shading.getType() == 2 || shading.getType() == 3) {
    const auto &univariate = static_cast<const GfxUnivariateShading &>(shading);
    for (int i = 0; i < univariate.getNFuncs(); ++i) bytes += FunctionBytes(univariate.getFunc(i));
  }
  return bytes;
}

}  // namespace

struct ListTaker::Look {
  double ctm[6];
  uint32_t fillSpace = kFirst, strokeSpace = kFirst;  // the list's
  const GfxColorSpace *seenFillSpace = nullptr, *seenStrokeSpace = nullptr;  // the renderer's, last looked at
  // The colours, and the list's spaces they were kept in: a colour is
  // numbers in a space, and the same numbers in another are another colour.
  GfxColor fill{}, stroke{};
  uint32_t fillColourSpace = kFirst, strokeColourSpace = kFirst;
  double width = 0, miter = 0, fillOpacity = 0, strokeOpacity = 0;
  int flatness = 0, join = 0, cap = 0, overprintMode = 0, blend = 0;
  bool adjust = false, alphaIsShape = false, knockout = false, fillOverprint = false, strokeOverprint = false;
  uint32_t dash = kFirst;
  // The renderer's dash, last looked at.
  const double *seenDash = nullptr;
  size_t seenDashSize = 0;
  double seenDashStart = 0;
  bool fillPattern = false, strokePattern = false;  // whether one is set
  uint32_t transfer = kFirst;  // the list's
  std::array<Function *, 4> seenTransfer{};  // the renderer's, last looked at
  char intent[32] = {};
  // Held, so that a font at its address is this one.
  std::shared_ptr<GfxFont> font;
  double fontSize = 0, textMat[6] = {}, charSpace = 0, wordSpace = 0, horizScaling = 0, rise = 0;
  int render = 0;
  // The clip's box on the device as the list's state has it: the
  // renderer narrows it untold (to text it fills with a pattern).
  double clipBox[4] = {};
  // Fields set quietly since the device was last told of them.
  uint64_t untold = 0;
};

ListTaker::ListTaker(PageList &list) : list_(list) { deviceSpaces_.fill(kFirst); }

ListTaker::~ListTaker() = default;

void ListTaker::begin(GfxState *state) {
  list_.first_.reset(state->copy(true));
  sums_.reset(state->copy(true));
  GfxState *first = list_.first_.get();
  Look look;
  std::memcpy(look.ctm, first->getCTM(), sizeof look.ctm);
  look.seenFillSpace = state->getFillColorSpace();
  look.seenStrokeSpace = state->getStrokeColorSpace();
  look.fill = *first->getFillColor();
  look.stroke = *first->getStrokeColor();
  look.width = first->getLineWidth();
  look.miter = first->getMiterLimit();
  look.fillOpacity = first->getFillOpacity();
  look.strokeOpacity = first->getStrokeOpacity();
  look.flatness = first->getFlatness();
  look.join = first->getLineJoin();
  look.cap = first->getLineCap();
  look.overprintMode = first->getOverprintMode();
  look.blend = first->getBlendMode();
  look.adjust = first->getStrokeAdjust();
  look.alphaIsShape = first->getAlphaIsShape();
  look.knockout = first->getTextKnockout();
  look.fillOverprint = first->getFillOverprint();
  look.strokeOverprint = first->getStrokeOverprint();
  look.seenDash = state->getLineDash(&look.seenDashStart).data();
  look.seenDashSize = state->getLineDash(&look.seenDashStart).size();
  std::copy_n(state->getTransfer(), 4, look.seenTransfer.begin());
  CopyIntent(look.intent, first->getRenderingIntent());
  look.font = first->getFont();
  look.fontSize = first->getFontSize();
  std::memcpy(look.textMat, first->getTextMat(), sizeof look.textMat);
  look.charSpace = first->getCharSpace();
  look.wordSpace = first->getWordSpace();
  look.horizScaling = first->getHorizScaling();
  look.rise = first->getRise();
  look.render = first->getRender();
  look.fillPattern = first->getFillPattern() != nullptr;
  look.strokePattern = first->getStrokePattern() != nullptr;
  first->getClipBBox(&look.clipBox[0], &look.clipBox[1], &look.clipBox[2], &look.clipBox[3]);
  looks_.assign(1, look);
  grow(sizeof(GfxState) + 2 * kOtherSpaceBytes);
  taking_ = true;
}

bool ListTaker::grow(uint64_t bytes) {
  bytes_ += bytes;
  if (bytes_ > kMostListBytes) give_up();
  return !gaveUp_;
}

void ListTaker::step(Call call, bool quiet, uint32_t more) {
  list_.steps_.push_back({call, quiet, more});
  grow(sizeof(PageList::Step));
}

uint32_t ListTaker::keep_numbers(std::initializer_list<double> numbers) {
  const auto at = uint32_t(list_.numbers_.size());
  for (double n : numbers) list_.numbers_.push_back(n);
  grow(numbers.size() * sizeof(double));
  return at;
}

const GfxColorSpace *ListTaker::space_of(uint32_t index) const {
  return index == kFirst ? nullptr : list_.spaces_[index].get();
}

uint32_t ListTaker::keep_space(GfxColorSpace *space) {
  const GfxColorSpaceMode mode = space->getMode();
  uint32_t *shared = nullptr;
  if (DeviceSpace(mode)) {
    shared = &deviceSpaces_[mode == csDeviceGray ? 0 : mode == csDeviceRGB ? 1 : 2];
  } else if (mode == csICCBased && ProfileKey(space)[0] >= 0) {
    const auto key = ProfileKey(space);
    for (auto &[kept, index] : profiles_)
      if (kept == key) shared = &index;
    if (shared == nullptr) shared = &profiles_.emplace_back(key, kFirst).second;
  }
  if (shared != nullptr && *shared != kFirst) return *shared;
  list_.spaces_.emplace_back(space->copy());
  grow(SpaceBytes(space));
  const auto index = uint32_t(list_.spaces_.size() - 1);
  if (shared != nullptr) *shared = index;
  return index;
}

bool ListTaker::differs(Call field, GfxState *state) {
  Look &l = looks_.back();
  switch (field) {
    case Call::dash: {
      double start = 0;
      const std::vector<double> &lengths = state->getLineDash(&start);
      if (lengths.data() == l.seenDash && lengths.size() == l.seenDashSize && Same(start, l.seenDashStart)) return false;
      double wasStart = 0;
      const std::vector<double> &was = l.dash == kFirst ? list_.first_->getLineDash(&wasStart)
                                                        : list_.dashes_[l.dash].lengths;
      if (l.dash != kFirst) wasStart = list_.dashes_[l.dash].start;
      if (!Same(start, wasStart) || lengths.size() != was.size() ||
          (!lengths.empty() && std::memcmp(lengths.data(), was.data(), lengths.size() * sizeof(double)) != 0))
        return true;
      l.seenDash = lengths.data();
      l.seenDashSize = lengths.size();
      l.seenDashStart = start;
      return false;
    }
    case Call::flatness: return state->getFlatness() != l.flatness;
    case Call::join: return state->getLineJoin() != l.join;
    case Call::cap: return state->getLineCap() != l.cap;
    case Call::miter: return !Same(state->getMiterLimit(), l.miter);
    case Call::width: return !Same(state->getLineWidth(), l.width);
    case Call::adjust: return state->getStrokeAdjust() != l.adjust;
    case Call::alpha_is_shape: return state->getAlphaIsShape() != l.alphaIsShape;
    case Call::knockout: return state->getTextKnockout() != l.knockout;
    case Call::fill_space:
    case Call::stroke_space: {
      const bool fill = field == Call::fill_space;
      GfxColorSpace *space = fill ? state->getFillColorSpace() : state->getStrokeColorSpace();
      const GfxColorSpace *&seen = fill ? l.seenFillSpace : l.seenStrokeSpace;
      if (space == seen) return false;
      const uint32_t kept = fill ? l.fillSpace : l.strokeSpace;
      const GfxColorSpace *was = kept == kFirst ? (fill ? list_.first_->getFillColorSpace()
                                                         : list_.first_->getStrokeColorSpace())
                                                : space_of(kept);
      if (!SameSpace(space, was)) return true;
      seen = space;
      return false;
    }
    case Call::fill_colour:
      return l.fillColourSpace != l.fillSpace ||
             !SameColour(*state->getFillColor(), l.fill, state->getFillColorSpace()->getNComps());
    case Call::stroke_colour:
      return l.strokeColourSpace != l.strokeSpace ||
             !SameColour(*state->getStrokeColor(), l.stroke, state->getStrokeColorSpace()->getNComps());
    case Call::blend: return int(state->getBlendMode()) != l.blend;
    case Call::fill_opacity: return !Same(state->getFillOpacity(), l.fillOpacity);
    case Call::stroke_opacity: return !Same(state->getStrokeOpacity(), l.strokeOpacity);
    case Call::fill_overprint: return state->getFillOverprint() != l.fillOverprint;
    case Call::stroke_overprint: return state->getStrokeOverprint() != l.strokeOverprint;
    case Call::overprint_mode: return state->getOverprintMode() != l.overprintMode;
    case Call::transfer: {
      Function **functions = state->getTransfer();
      if (std::equal(l.seenTransfer.begin(), l.seenTransfer.end(), functions)) return false;
      if (!same_transfer(functions, l.transfer)) return true;
      std::copy_n(functions, 4, l.seenTransfer.begin());
      return false;
    }
    case Call::fill_pattern: return (state->getFillPattern() != nullptr) != l.fillPattern;
    case Call::stroke_pattern: return (state->getStrokePattern() != nullptr) != l.strokePattern;
    case Call::intent: return std::strncmp(state->getRenderingIntent(), l.intent, sizeof l.intent - 1) != 0;
    case Call::font: return state->getFont() != l.font || !Same(state->getFontSize(), l.fontSize);
    case Call::text_matrix: return !SameMatrix(state->getTextMat(), l.textMat);
    case Call::char_space: return !Same(state->getCharSpace(), l.charSpace);
    case Call::word_space: return !Same(state->getWordSpace(), l.wordSpace);
    case Call::horiz_scaling: return !Same(state->getHorizScaling(), l.horizScaling);
    case Call::rise: return !Same(state->getRise(), l.rise);
    case Call::render: return state->getRender() != l.render;
    default: return true;
  }
}

bool ListTaker::same_transfer(Function **functions, uint32_t kept) const {
  Function **first = list_.first_->getTransfer();
  for (size_t i = 0; i < 4; ++i)
    if (!SameFunction(functions[i], kept == kFirst ? first[i] : list_.transfers_[kept][i].get())) return false;
  return true;
}

void ListTaker::keep(Call field, GfxState *state, bool quiet) {
  Look &l = looks_.back();
  uint32_t more = 0;
  switch (field) {
    case Call::dash: {
      double start = 0;
      const std::vector<double> &lengths = state->getLineDash(&start);
      if (!grow(sizeof(PageList::Dash) + lengths.size() * sizeof(double))) return;
      list_.dashes_.push_back({lengths, start});
      more = l.dash = uint32_t(list_.dashes_.size() - 1);
      l.seenDash = lengths.data();
      l.seenDashSize = lengths.size();
      l.seenDashStart = start;
      break;
    }
    case Call::flatness: more = uint32_t(l.flatness = state->getFlatness()); break;
    case Call::join: more = uint32_t(l.join = state->getLineJoin()); break;
    case Call::cap: more = uint32_t(l.cap = state->getLineCap()); break;
    case Call::overprint_mode: more = uint32_t(l.overprintMode = state->getOverprintMode()); break;
    case Call::blend: more = uint32_t(l.blend = int(state->getBlendMode())); break;
    case Call::render: more = uint32_t(l.render = state->getRender()); break;
    case Call::adjust: more = l.adjust = state->getStrokeAdjust(); break;
    case Call::alpha_is_shape: more = l.alphaIsShape = state->getAlphaIsShape(); break;
    case Call::knockout: more = l.knockout = state->getTextKnockout(); break;
    case Call::fill_overprint: more = l.fillOverprint = state->getFillOverprint(); break;
    case Call::stroke_overprint: more = l.strokeOverprint = state->getStrokeOverprint(); break;
    case Call::miter: more = keep_numbers({l.miter = state->getMiterLimit()}); break;
    case Call::width: more = keep_numbers({l.width = state->getLineWidth()}); break;
    case Call::fill_opacity: more = keep_numbers({l.fillOpacity = state->getFillOpacity()}); break;
    case Call::stroke_opacity: more = keep_numbers({l.strokeOpacity = state->getStrokeOpacity()}); break;
    case Call::char_space: more = keep_numbers({l.charSpace = state->getCharSpace()}); break;
    case Call::word_space: more = keep_numbers({l.wordSpace = state->getWordSpace()}); break;
    case Call::horiz_scaling: more = keep_numbers({l.horizScaling = state->getHorizScaling()}); break;
    case Call::rise: more = keep_numbers({l.rise = state->getRise()}); break;
    case Call::fill_space:
      more = l.fillSpace = keep_space(state->getFillColorSpace());
      l.seenFillSpace = state->getFillColorSpace();
      break;
    case Call::stroke_space:
      more = l.strokeSpace = keep_space(state->getStrokeColorSpace());
      l.seenStrokeSpace = state->getStrokeColorSpace();
      break;
    case Call::fill_colour:
    case Call::stroke_colour: {
      const bool fill = field == Call::fill_colour;
      const GfxColor &colour = fill ? *state->getFillColor() : *state->getStrokeColor();
      const int comps = std::clamp((fill ? state->getFillColorSpace() : state->getStrokeColorSpace())->getNComps(), 0,
                                   gfxColorMaxComps);
      (fill ? l.fill : l.stroke) = colour;
      (fill ? l.fillColourSpace : l.strokeColourSpace) = fill ? l.fillSpace : l.strokeSpace;
      more = uint32_t(list_.colours_.size());
      list_.colours_.push_back(comps);
      for (int i = 0; i < comps; ++i) list_.colours_.push_back(colour.c[i]);
      grow(uint64_t(comps + 1) * sizeof(GfxColorComp));
      break;
    }
    case Call::transfer: {
      // The one kept already where the device is told of it again.
      Function **functions = state->getTransfer();
      std::copy_n(functions, 4, l.seenTransfer.begin());
      if (l.transfer == kFirst || !same_transfer(functions, l.transfer)) {
        std::array<std::unique_ptr<Function>, 4> copies;
        for (int i = 0; i < 4; ++i) {
          if (functions[i] != nullptr) copies[size_t(i)].reset(functions[i]->copy());
          if (functions[i] != nullptr && !grow(kTransferBytes)) return;
        }
        list_.transfers_.push_back(std::move(copies));
        l.transfer = uint32_t(list_.transfers_.size() - 1);
      }
      more = l.transfer;
      break;
    }
    case Call::fill_pattern:
    case Call::stroke_pattern: {
      const bool fill = field == Call::fill_pattern;
      GfxPattern *pattern = fill ? state->getFillPattern() : state->getStrokePattern();
      (fill ? l.fillPattern : l.strokePattern) = pattern != nullptr;
      if (pattern != nullptr) {
        std::unique_ptr<GfxPattern> copy(pattern->copy());
        const uint64_t bytes = pattern->getType() == 2
                                   ? ShadingBytes(*static_cast<GfxShadingPattern *>(pattern)->getShading())
                                   : kShadingBytes;
        if (!copy || !grow(bytes)) return give_up();
        list_.patterns_.push_back(std::move(copy));
        more = uint32_t(list_.patterns_.size());
      }
      break;
    }
    case Call::intent:
      CopyIntent(l.intent, state->getRenderingIntent());
      list_.intents_.emplace_back(l.intent);
      more = uint32_t(list_.intents_.size() - 1);
      break;
    case Call::font: {
      l.font = state->getFont();
      l.fontSize = state->getFontSize();
      if (list_.fonts_.empty() || list_.fonts_.back().font != state->getFont() ||
          !Same(list_.fonts_.back().size, l.fontSize)) {
        list_.fonts_.push_back({state->getFont(), l.fontSize});
        grow(sizeof(PageList::Font));
      }
      more = uint32_t(list_.fonts_.size() - 1);
      break;
    }
    case Call::text_matrix: {
      const double *m = state->getTextMat();
      std::memcpy(l.textMat, m, sizeof l.textMat);
      more = keep_numbers({m[0], m[1], m[2], m[3], m[4], m[5]});
      break;
    }
    default: break;
  }
  step(field, quiet, more);
  if (quiet) looks_.back().untold |= Bit(field);
  else looks_.back().untold &= ~Bit(field);
}

void ListTaker::update(Call field, GfxState *state) {
  if (!taking()) return;
  if (differs(field, state) || (looks_.back().untold & Bit(field)) != 0) keep(field, state, false);
}

void ListTaker::mark(Call call, GfxState *state) {
  if (taking()) keep(call, state, false);
}

void ListTaker::catch_up(GfxState *state, bool text) {
  Look &l = looks_.back();
  double box[4];
  state->getClipBBox(&box[0], &box[1], &box[2], &box[3]);
  if (std::memcmp(box, l.clipBox, sizeof box) != 0) {
    std::memcpy(l.clipBox, box, sizeof box);
    step(Call::clip_box, true, keep_numbers({box[0], box[1], box[2], box[3]}));
  }
  if (!SameMatrix(state->getCTM(), l.ctm)) {
    const double *m = state->getCTM();
    std::memcpy(l.ctm, m, sizeof l.ctm);
    step(Call::set_ctm, true, keep_numbers({m[0], m[1], m[2], m[3], m[4], m[5], 1, 0, 0, 1, 0, 0}));
  }
  for (const Call field : kMarkFields)
    if (differs(field, state)) keep(field, state, true);
  if (text)
    for (const Call field : kTextFields)
      if (differs(field, state)) keep(field, state, true);
}

void ListTaker::saveState(GfxState *) {
  // The renderer's copy of the state and the list's look of it count
  // against the page's limit, as a strip's device counts its own copies.
  StateSaved(sizeof(GfxState) + sizeof(Look));
  if (looks_.empty()) return;
  looks_.push_back(looks_.back());
  if (!taking()) return;
  if (looks_.size() > kMostSaves) give_up();
  step(Call::save, false);
}

void ListTaker::restoreState(GfxState *) {
  StateRestored();
  if (looks_.size() > 1) {
    looks_.pop_back();
  } else {
    give_up();
    return;
  }
  if (taking()) step(Call::restore, false);
}

void ListTaker::updateAll(GfxState *state) {
  if (!taking()) return;
  catch_up(state, true);
  step(Call::all, false);
  looks_.back().untold = 0;
}

void ListTaker::updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31, double m32) {
  if (!taking()) return;
  Look &l = looks_.back();
  // A change the renderer made by its own sums from the matrix before is
  // made again by them on each strip's; any other is set outright.
  sums_->setCTM(l.ctm[0], l.ctm[1], l.ctm[2], l.ctm[3], l.ctm[4], l.ctm[5]);
  sums_->concatCTM(m11, m12, m21, m22, m31, m32);
  const double *m = state->getCTM();
  if (SameMatrix(sums_->getCTM(), m)) {
    step(Call::ctm, false, keep_numbers({m11, m12, m21, m22, m31, m32}));
  } else {
    step(Call::set_ctm, false, keep_numbers({m[0], m[1], m[2], m[3], m[4], m[5], m11, m12, m21, m22, m31, m32}));
  }
  std::memcpy(l.ctm, m, sizeof l.ctm);
}

void ListTaker::drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                         CharCode code, int nBytes, const Unicode *u, int uLen) {
  if (!taking()) return;
  catch_up(state, true);
  const uint64_t units = uint64_t(std::max(uLen, 0));
  if (!grow(sizeof(PageList::Glyph) + sizeof(Unicode) * units)) return;
  const auto first = uint32_t(list_.text_.size());
  if (u != nullptr && uLen > 0) list_.text_.insert(list_.text_.end(), u, u + uLen);
  list_.glyphs_.push_back({x, y, dx, dy, originX, originY, code, nBytes, first, uint32_t(list_.text_.size() - first)});
  step(Call::glyph, false, uint32_t(list_.glyphs_.size() - 1));
}

uint32_t ListTaker::keep_path(GfxState *state, Call call, const GfxPath *dashed) {
  const GfxPath *path = dashed != nullptr ? dashed : state->getPath();
  const double *m = state->getCTM();
  const bool stroked = call == Call::stroke;
  // A stroke reaches as far from each subpath's points as its sharpest
  // join (a dash of a flattened curve barely turns), not the miter limit.
  const int cap = state->getLineCap(), join = state->getLineJoin();
  const auto reach = [&](const GfxSubpath &sub) {
    if (!stroked) return kStrokeSlackPixels;
    const double sharpest = join == kMiterJoin ? SharpestJoin(sub) : 1;
    return StrokeRowReach(state->getLineWidth(), m, HalfWidthsReached(cap, join, state->getMiterLimit(), sharpest));
  };
  // Each subpath's rows too, where the path may be spread by them.
  const bool spread = path->getNumSubpaths() >= kFewestSpreadSubpaths && call != Call::clip_to_stroke;
  std::vector<std::array<float, 2>> rows;
  if (spread) rows.reserve(size_t(path->getNumSubpaths()));
  // The rows of the whole path: NaN where any subpath's are not known.
  std::array<float, 2> whole = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool known = path->getNumSubpaths() > 0;
  uint64_t points = 0;
  const auto first = uint32_t(list_.subpaths_.size());
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath *sub = path->getSubpath(i);
    list_.subpaths_.push_back({uint32_t(list_.curve_.size()), uint32_t(sub->getNumPoints()), sub->isClosed()});
    double subTop = std::numeric_limits<double>::infinity(), subBottom = -subTop;
    for (int j = 0; j < sub->getNumPoints(); ++j) {
      const double y = m[1] * sub->getX(j) + m[3] * sub->getY(j) + m[5];
      subTop = std::min(subTop, y);
      subBottom = std::max(subBottom, y);
      list_.xy_.push_back(sub->getX(j));
      list_.xy_.push_back(sub->getY(j));
      list_.curve_.push_back(sub->getCurve(j));
    }
    const std::array<float, 2> reached = ReachedRows(subTop, subBottom, reach(*sub));
    known = known && !std::isnan(reached[0]) && !std::isnan(reached[1]);
    whole = {std::min(whole[0], reached[0]), std::max(whole[1], reached[1])};
    if (spread) rows.push_back(reached);
    points += uint64_t(sub->getNumPoints());
  }
  if (!known) whole = ReachedRows(NAN, NAN, 0);
  uint32_t spreadAt = PageList::kWhole;
  if (spread && !std::isnan(whole[0])) {
    double phase = 0;
    const std::vector<double> &dash = dashed != nullptr ? std::vector<double>{} : state->getLineDash(&phase);
    std::optional<std::vector<uint32_t>> kept = stroked ? StrokeKept(*path, dash, phase, m) : FillKept(*path);
    if (kept) {
      auto rowsOf = std::make_unique<SubpathRows>(std::move(rows), std::move(*kept));
      if (call == Call::clip || call == Call::eo_clip) rowsOf->extremes = Extremes(*path, m);
      if (grow(rowsOf->bytes())) {
        list_.spreads_.push_back(std::move(rowsOf));
        spreadAt = uint32_t(list_.spreads_.size() - 1);
      }
    }
  }
  list_.paths_.push_back(
      {first, uint32_t(list_.subpaths_.size() - first), whole[0], whole[1], uint32_t(points), spreadAt, dashed != nullptr});
  return uint32_t(list_.paths_.size() - 1);
}

void ListTaker::paint(Call call, GfxState *state) {
  if (!taking()) return;
  // The path must fit in what the list may still take.
  const GfxPath *path = state->getPath();
  // A long dashed stroke of few subpaths (a curve of a plot) is flattened
  // and dashed here once, as the renderer would: its dashes are then the
  // subpaths a strip is handed those of, each strip no longer making all
  // of them.
  std::unique_ptr<GfxPath> dashed;
  if (call == Call::stroke && path->getNumSubpaths() < kFewestSpreadSubpaths) {
    double phase = 0;
    const std::vector<double> &dash = state->getLineDash(&phase);
    uint64_t given = 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i) given += uint64_t(path->getSubpath(i)->getNumPoints());
    if (!dash.empty() && given >= kFewestDashedPoints) {
      dashed = DashedPath(*path, dash, phase, state->getCTM(), kMostDashedBytes / kPointBytes);
      if (dashed && dashed->getNumSubpaths() < kFewestSpreadSubpaths) dashed.reset();
      if (dashed) path = dashed.get();
    }
  }
  uint64_t points = 0;
  for (int i = 0; i < path->getNumSubpaths(); ++i) points += uint64_t(path->getSubpath(i)->getNumPoints());
  if (!grow(points * kPointBytes + sizeof(PageList::Path) +
            sizeof(PageList::Subpath) * uint64_t(path->getNumSubpaths())))
    return;
  catch_up(state, false);
  step(call, false, keep_path(state, call, dashed.get()));
  // A clip's box as the renderer made it, before telling the device.
  if (call == Call::clip || call == Call::eo_clip || call == Call::clip_to_stroke) {
    Look &l = looks_.back();
    state->getClipBBox(&l.clipBox[0], &l.clipBox[1], &l.clipBox[2], &l.clipBox[3]);
  }
}

bool ListTaker::functionShadedFill(GfxState *state, GfxFunctionShading *shading) {
  return ShadedPixelByPixel(state) && keep_shading(state, shading, 0, 0);
}

bool ListTaker::axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) {
  if (ShadedPixelByPixel(state)) return keep_shading(state, shading, tMin, tMax);
  MakeColourSteps(state, shading);
  return false;
}

bool ListTaker::radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) {
  if (ShadedPixelByPixel(state)) return keep_shading(state, shading, tMin, tMax);
  MakeColourSteps(state, shading);
  return false;
}

bool ListTaker::keep_shading(GfxState *state, GfxShading *shading, double tMin, double tMax) {
  if (!taking() || !grow(sizeof(PageList::Shading) + ShadingBytes(*shading))) return true;
  std::unique_ptr<GfxShading> copy(shading->copy());
  if (!copy) return give_up(), true;
  catch_up(state, false);
  // The rows the clip lets it reach, a pixel either way for the
  // renderer's rounding of the clip: between the box's corners however
  // they lie (a box narrowed to text away from the clip lies inside out,
  // and the renderer fills it from corner to corner).
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
  list_.shadings_.push_back({std::move(copy), tMin, tMax, Row(std::floor(std::min(yMin, yMax)) - 1),
                             Row(std::ceil(std::max(yMin, yMax)) + 1)});
  step(Call::shading, false, uint32_t(list_.shadings_.size() - 1));
  return true;
}

void ListTaker::form(Call call, Ref id) {
  if (!taking()) return;
  list_.forms_.push_back(id);
  grow(sizeof(Ref));
  step(call, false, uint32_t(list_.forms_.size() - 1));
}

}  // namespace melv::print
