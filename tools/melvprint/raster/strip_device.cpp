// The strip renderer (see strip_device.hpp).
#include "strip_device.hpp"

#include "colour_map_key.hpp"
#include "image_reduction.hpp"
#include "image_rows.hpp"
#include "job_memory.hpp"
#include "nesting_check.hpp"
#include "page_guard.hpp"
#include "renderer_room.hpp"
#include "strip_image.hpp"
#include "strip_mask.hpp"
#include "strip_masked_image.hpp"

#include <poppler/GfxState.h>
#include <poppler/Function.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashState.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace melv::print {

namespace {

SplashColor kPaper = {0xFF, 0xFF, 0xFF, 0xFF};

// One pixel laid over the paper by its coverage `a`.
inline void Blend(uint8_t a, uint8_t *p) {
  if (a == 0) {
    p[0] = p[1] = p[2] = 0xFF;
  } else if (a != 0xFF) {
    const unsigned paper = (255u - a) * 0xFFu;
    for (int c = 0; c < 3; ++c) p[c] = Div255(paper + a * unsigned{p[c]});
  }
}

// A grey pixel laid over the paper by its coverage `a`.
inline void BlendGrey(uint8_t a, uint8_t *p) {
  if (a == 0) *p = 0xFF;
  else if (a != 0xFF) *p = Div255((255u - a) * 0xFFu + a * unsigned{*p});
}

#if defined(__x86_64__)
// Sixteen grey pixels a step where each is opaque or untouched; returns the
// pixels done, a multiple of 16.
int CompositeGreySse2(const unsigned char *alpha, unsigned char *grey, int width) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(alpha + x));
    const __m128i untouched = _mm_cmpeq_epi8(a, zero);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, ones), untouched)) != 0xFFFF) {
      for (int k = 0; k < 16; ++k) BlendGrey(alpha[x + k], grey + x + k);
      continue;
    }
    if (_mm_movemask_epi8(untouched) == 0) continue;
    auto *p = reinterpret_cast<__m128i *>(grey + x);
    const __m128i levels = _mm_loadu_si128(p), laid = _mm_or_si128(levels, untouched);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(laid, levels)) != 0xFFFF) _mm_storeu_si128(p, laid);
  }
  return x;
}
#endif

// Rows of grey pixels laid over the paper, sixteen or eight a step where
// each is opaque or untouched.
void CompositeGreyRow(const unsigned char *alpha, unsigned char *grey, int width) {
  int x = 0;
#if defined(__x86_64__)
  x = CompositeGreySse2(alpha, grey, width);
#endif
  for (; x + 8 <= width; x += 8) {
    uint64_t eight;
    std::memcpy(&eight, alpha + x, sizeof eight);
    if (eight == ~uint64_t{0}) continue;
    if (eight == 0) {
      uint64_t levels;
      std::memcpy(&levels, grey + x, sizeof levels);
      if (levels != ~uint64_t{0}) std::memset(grey + x, 0xFF, sizeof levels);
      continue;
    }
    for (int k = 0; k < 8; ++k) BlendGrey(alpha[x + k], grey + x + k);
  }
  for (; x < width; ++x) BlendGrey(alpha[x], grey + x);
}

// The least kind that draws the state's fill or stroke colour as the colour
// device does: a grey device draws its grey, the colour device three bytes,
// a one-bit device black or white.
StripKind KindOf(GfxState *state, void (GfxState::*getRGB)(GfxRGB *) const, void (GfxState::*getGray)(GfxGray *)) {
  GfxRGB rgb;
  GfxGray gray;
  (state->*getRGB)(&rgb);
  (state->*getGray)(&gray);
  const unsigned char level = colToByte(gray);
  if (colToByte(rgb.r) != level || colToByte(rgb.g) != level || colToByte(rgb.b) != level) return StripKind::colour;
  return level == 0 || level == 255 ? StripKind::one_bit : StripKind::grey;
}

// A transparency group's box on the bitmap it is drawn over, cut as the
// renderer cuts it, a pixel wide and high at least.
std::pair<uint64_t, uint64_t> GroupBox(GfxState *state, const double *bbox, const SplashBitmap *strip) {
  const int width = strip->getWidth(), height = strip->getHeight();
  double xMin = INFINITY, yMin = INFINITY, xMax = -INFINITY, yMax = -INFINITY;
  for (const auto &[i, j] : {std::pair{0, 1}, std::pair{0, 3}, std::pair{2, 1}, std::pair{2, 3}}) {
    double x = 0, y = 0;
    state->transform(bbox[i], bbox[j], &x, &y);
    xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  }
  const auto span = [](double low, double high, int size) -> uint64_t {
    if (!std::isfinite(low) || !std::isfinite(high)) return uint64_t(size);
    const double first = std::clamp(std::floor(low), 0.0, double(size - 1));
    return uint64_t(std::clamp(std::ceil(high) - first + 1, 1.0, double(size) - first));
  };
  return {span(xMin, xMax, width), span(yMin, yMax, height)};
}

// The bytes of a transparency group's bitmap, counted as a state kept.
uint64_t GroupBytes(GfxState *state, const double *bbox, const SplashBitmap *strip) {
  if (strip == nullptr) return 0;
  const auto [w, h] = GroupBox(state, bbox, strip);
  return (uint64_t(strip->getRowSize()) * w / uint64_t(strip->getWidth()) + w + 1) * h;
}

// The room the renderer's bitmaps of a transparency group take
// (renderer_room.hpp): the group's colour and coverage (a soft mask's group
// in up to four bytes a pixel, its blending colour space's), and a
// knockout group's copy of the bitmap below it.
uint64_t GroupRoom(GfxState *state, const double *bbox, const SplashBitmap *below, bool isolated, bool knockout,
                   bool forSoftMask) {
  if (below == nullptr) return 0;
  const auto [w, h] = GroupBox(state, bbox, below);
  const SplashColorMode mode = forSoftMask && isolated ? splashModeCMYK8 : below->getMode();
  return RendererBitmapBytes(int(w), int(h), mode, true) +
         (knockout && !isolated ? RendererBitmapBytes(below->getWidth(), below->getHeight(), below->getMode(),
                                                      below->getAlphaPtr() != nullptr)
                                : 0);
}

// The room of a soft mask's bitmap, one byte a pixel of the bitmap it
// masks.
uint64_t SoftMaskRoom(const SplashBitmap *masked) {
  return masked != nullptr ? RendererBitmapBytes(masked->getWidth(), masked->getHeight(), splashModeMono8, false) : 0;
}

// Whether a group's box reaches below row `last` of the bitmap.
bool GroupReachesBelow(GfxState *state, const double *bbox, int last) {
  double yMax = -INFINITY;
  for (const auto &[i, j] : {std::pair{0, 1}, std::pair{0, 3}, std::pair{2, 1}, std::pair{2, 3}}) {
    double x = 0, y = 0;
    state->transform(bbox[i], bbox[j], &x, &y);
    yMax = std::max(yMax, y);
  }
  double clipXMin = 0, clipYMin = 0, clipXMax = 0, clipYMax = 0;
  state->getClipBBox(&clipXMin, &clipYMin, &clipXMax, &clipYMax);
  return !(std::min(yMax, clipYMax) <= last);
}

// The highest and lowest rows of the unit square `state` places an image
// in.
std::pair<double, double> UnitSquareRows(GfxState *state) {
  const double *m = state->getCTM();
  const std::initializer_list<double> rows = {m[5], m[1] + m[5], m[3] + m[5], m[1] + m[3] + m[5]};
  return {std::min(rows), std::max(rows)};
}

// An image and its mask passed over unread.
void CloseBoth(Stream *image, Stream *mask) {
  image->close();
  mask->close();
}

}  // namespace

SplashColorMode ModeOf(StripKind kind) {
  switch (kind) {
    case StripKind::one_bit:
      return splashModeMono1;
    case StripKind::grey:
      return splashModeMono8;
    case StripKind::colour:
      break;
  }
  return splashModeBGR8;
}

namespace {

// Images in device grey read the same level into either device.
bool GreyImage(GfxImageColorMap *colorMap) {
  return colorMap != nullptr && colorMap->getColorSpace() != nullptr &&
         colorMap->getColorSpace()->getMode() == csDeviceGray;
}

#if defined(__x86_64__)
// The shuffle that spreads the coverage bytes of 16 pixels over the three
// 16-byte parts of their colour bytes.
constexpr std::array<uint8_t, 16> Spread(int part) {
  std::array<uint8_t, 16> mask{};
  for (int j = 0; j < 16; ++j) mask[static_cast<size_t>(j)] = static_cast<uint8_t>((16 * part + j) / 3);
  return mask;
}
alignas(16) constexpr std::array<uint8_t, 16> kSpread[3] = {Spread(0), Spread(1), Spread(2)};

// Sixteen pixels a step where each is opaque or untouched (text, shapes):
// untouched pixels become paper. Groups with partial coverage go pixel by
// pixel. Returns the pixels done, a multiple of 16.
__attribute__((target("ssse3"))) int CompositeSsse3(const unsigned char *alpha, unsigned char *rgb, int width) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(alpha + x));
    const __m128i opaque = _mm_cmpeq_epi8(a, ones), untouched = _mm_cmpeq_epi8(a, zero);
    if (_mm_movemask_epi8(opaque) == 0xFFFF) continue;
    unsigned char *p = rgb + 3 * x;
    if (_mm_movemask_epi8(untouched) == 0xFFFF) {
      // Paper already, unless something drew with no coverage.
      const __m128i all = _mm_and_si128(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                                      _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones)) != 0xFFFF) std::memset(p, 0xFF, 48);
      continue;
    }
    if (_mm_movemask_epi8(_mm_or_si128(opaque, untouched)) != 0xFFFF) {
      for (int k = 0; k < 16; ++k) Blend(alpha[x + k], p + 3 * k);
      continue;
    }
    __m128i colour[3], spread[3], wrong = zero;
    for (int part = 0; part < 3; ++part) {
      colour[part] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
      spread[part] = _mm_shuffle_epi8(untouched, _mm_load_si128(reinterpret_cast<const __m128i *>(kSpread[part].data())));
      wrong = _mm_or_si128(wrong, _mm_andnot_si128(_mm_cmpeq_epi8(colour[part], ones), spread[part]));
    }
    if (_mm_movemask_epi8(wrong) == 0) continue;
    for (int part = 0; part < 3; ++part)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 * part), _mm_or_si128(colour[part], spread[part]));
  }
  return x;
}
#endif

}  // namespace

StripDevice::StripDevice(StripKind kind) : SplashOutputDev(ModeOf(kind), 4, false, kPaper, true), kind_(kind) {
  // As poppler's page renderer draws without hints: no antialiasing, no
  // font hinting (the halftone makes the grey).
  setFontAntialias(false);
  setVectorAntialias(false);
  setFreeTypeHinting(false, false);
}

void StripDevice::startPage(int pageNum, GfxState *state, XRef *xrefA) {
  const double *page = state->getCTM();
  pageMatrix_ = PageMatrix{{page[0], page[1], page[2], page[3], page[4], page[5]}, true};
  pageBase_ = pageMatrix_.m;
  savedPageMatrices_.clear();
  sums_.reset(state->copy(true));
  // The page's own state, moved up: the clip stays the whole page's.
  state->shiftCTMAndClip(0, -(y_ - above_));
  // Splash takes its bitmap's size and its matrix from the state it is
  // given: a state of the bitmap's size carrying the moved matrix. The
  // bitmap has a row the strip does not keep on either side where the page
  // goes on. Above: Splash leaves out a path whose box, before stroke
  // adjustment moves its edges to whole pixels (by at most a pixel), lies
  // outside the clip, so a rule thinner than half a dot just above the
  // strip, which the whole page's drawing moves onto the strip's first
  // row, would be lost; the row above holds the path. Below: a hairline
  // ends its last row where the clip's lower edge cuts it, where the whole
  // page's goes on into the next row; the row below takes that end, and
  // the next strip draws it again.
  const int drawn = bitmap_rows();
  const PDFRectangle box(0, 0, width_ * 72.0 / state->getHDPI(), drawn * 72.0 / state->getVDPI());
  GfxState strip(state->getHDPI(), state->getVDPI(), &box, 0, true);
  const double *m = state->getCTM();
  strip.setCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
  // A bitmap of another size is made anew, in the place of the old one.
  if (const SplashBitmap *had = getBitmap();
      had == nullptr || had->getWidth() != width_ || had->getHeight() != drawn) {
    delete takeBitmap();
    RoomForBitmaps(RendererBitmapBytes(width_, drawn, ModeOf(kind_), kind_ != StripKind::one_bit));
    // A row's colour (padded to 4 bytes) and coverage.
    AskForHugePagesNext((size_t(width_) * size_t(bits_per_pixel()) / 8 + 4) * size_t(drawn));
  }
  SplashOutputDev::startPage(pageNum, &strip, xrefA);
  stripBitmap_ = getBitmap();
  fontStale_ = true;
  composited_.assign(static_cast<size_t>(rows_), false);
  textClip_.reset();
  pageImages_.keep_page(pageNum);
  if (pageNum != cellsPage_) {
    cells_.clear();
    cellBytes_ = 0;
    cellsPage_ = pageNum;
  }
}

void StripDevice::release_strip() {
  delete takeBitmap();
  stripBitmap_ = nullptr;
  pageImages_.forget();
  cells_.clear();
  cellBytes_ = 0;
  cellsPage_ = -1;
}

void StripDevice::saveState(GfxState *state) {
  SplashOutputDev::saveState(state);
  savedPageMatrices_.push_back(pageMatrix_);
  // Poppler's copy of the state, Splash's, and the clip's paths (shared).
  SplashClip *clip = getSplash() != nullptr ? getSplash()->getClip() : nullptr;
  const uint64_t paths = clip != nullptr ? uint64_t(clip->getNumPaths()) : 0;
  StateSaved(sizeof(GfxState) + sizeof(SplashState) + paths * sizeof(std::shared_ptr<int>));
}

void StripDevice::restoreState(GfxState *state) {
  SplashOutputDev::restoreState(state);
  if (!savedPageMatrices_.empty()) {
    pageMatrix_ = savedPageMatrices_.back();
    savedPageMatrices_.pop_back();
  }
  fontStale_ = true;
  StateRestored();
}

void StripDevice::updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31,
                            double m32) {
  SplashOutputDev::updateCTM(state, m11, m12, m21, m22, m31, m32);
  // A pattern's cell is drawn first under its own matrix.
  if (catchingCell_ && cellDrawn_ == nullptr && getBitmap() != stripBitmap_) cellDrawn_ = getBitmap();
  if (!pageMatrix_.known || !sums_) return;
  const auto &m = pageMatrix_.m;
  sums_->setCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
  sums_->concatCTM(m11, m12, m21, m22, m31, m32);
  std::copy_n(sums_->getCTM(), 6, pageMatrix_.m.begin());
}

PagePlace StripDevice::page_place(GfxState *state) {
  if (!pageMatrix_.known || glyphDepth_ != 0 || getBitmap() == nullptr || getBitmap() != stripBitmap_) return {};
  const int rows = y_ - above_;
  const double *c = state->getCTM();
  const auto &m = pageMatrix_.m;
  // Only the matrix's last term is moved; it may round apart by a little.
  const bool same = std::equal(c, c + 5, m.begin()) &&
                    std::fabs(c[5] + rows - m[5]) <= 1e-6 * std::max(1.0, std::fabs(m[5]));
  if (!same) {
    pageMatrix_.known = false;
    return {};
  }
  return {m.data(), rows};
}

void StripDevice::updateFont(GfxState *state) {
  SplashOutputDev::updateFont(state);
  fontStale_ = true;
}

void StripDevice::updateAll(GfxState *state) {
  SplashOutputDev::updateAll(state);
  fontStale_ = true;
}

void StripDevice::composite(int first, int count) {
  // Splash lays the drawing over the paper by each pixel's coverage; the
  // same sums, but runs of eight opaque or untouched pixels cost one test.
  SplashBitmap *strip = getBitmap();
  const unsigned char *alpha = strip->getAlphaPtr();
  if (alpha == nullptr) return;
  const int width = strip->getWidth();
  for (int y = std::max(first, 0); y < std::min(first + count, rows_); ++y) {
    if (static_cast<size_t>(y) >= composited_.size() || composited_[static_cast<size_t>(y)]) continue;
    composited_[static_cast<size_t>(y)] = true;
    const unsigned char *a = alpha + static_cast<ptrdiff_t>(y + above_) * width;
    unsigned char *row = strip->getDataPtr() + static_cast<ptrdiff_t>(y + above_) * strip->getRowSize();
    if (kind_ == StripKind::grey) {
      CompositeGreyRow(a, row, width);
      continue;
    }
    int x = 0;
#if defined(__x86_64__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) x = CompositeSsse3(a, row, width);
#endif
    for (; x + 8 <= width; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, a + x, sizeof eight);
      if (eight == ~uint64_t{0}) continue;
      unsigned char *p = row + x * 3;
      if (eight == 0) {
        uint64_t colour[3];
        std::memcpy(colour, p, sizeof colour);
        if ((colour[0] & colour[1] & colour[2]) != ~uint64_t{0}) std::memset(p, 0xFF, sizeof colour);
        continue;
      }
      for (int k = 0; k < 8; ++k) Blend(a[x + k], p + k * 3);
    }
    for (; x < width; ++x) Blend(a[x], row + x * 3);
  }
}

void StripDevice::updateFillColor(GfxState *state) {
  need(KindOf(state, &GfxState::getFillRGB, &GfxState::getFillGray));
  SplashOutputDev::updateFillColor(state);
}

void StripDevice::updateStrokeColor(GfxState *state) {
  need(KindOf(state, &GfxState::getStrokeRGB, &GfxState::getStrokeGray));
  SplashOutputDev::updateStrokeColor(state);
}

void StripDevice::stroke(GfxState *state) {
  need(StripKind::grey);
  // A drawing that a greater kind draws again is not finished: a long
  // path is stroked once, by the device that keeps it.
  if (needs_ > kind_ || stroke_segment(state) || stroke_in_pieces(state)) return;
  SplashOutputDev::stroke(state);
}

bool StripDevice::stroke_line(GfxState *state, double x0, double y0, double x1, double y1) {
  need(StripKind::grey);
  return needs_ > kind_ || stroke_segment(state, x0, y0, x1, y1);
}

void StripDevice::clipToStrokePath(GfxState *state) {
  need(StripKind::grey);
  SplashOutputDev::clipToStrokePath(state);
}

void StripDevice::updateFillOpacity(GfxState *state) {
  need_if(state->getFillOpacity() != 1, StripKind::grey);
  SplashOutputDev::updateFillOpacity(state);
}

void StripDevice::updateStrokeOpacity(GfxState *state) {
  need_if(state->getStrokeOpacity() != 1, StripKind::grey);
  SplashOutputDev::updateStrokeOpacity(state);
}

void StripDevice::drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                bool interpolate, bool inlineImg) {
  if (ImageTooWide(width, height, 1)) return;
  // A scaled mask covers pixels in part.
  need(StripKind::grey);
  if (const ReducedImage reduced(state, str, width, height, nullptr, inlineImg); reduced) {
    const Reducing reducing(reducing_);
    drawImageMask(state, ref, reduced.stream(), reduced.width(), reduced.height(), invert, interpolate, false);
    return;
  }
  if (!rows_whole(ref, 0, str, width, height, 1, 1, inlineImg)) return;
  // A stencil mask's rows are read by each strip it reaches.
  if (!inlineImg && stops_before(state, ref)) {
    str->close();
    return;
  }
  if (glyphDepth_ == 0 && getSplash() != nullptr &&
      DrawMaskRows(*getSplash(), ModeOf(kind_), state, str, width, height, invert, inlineImg, page_place(state)))
    return;
  SplashOutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
}

bool StripDevice::beginType3Char(GfxState *state, double x, double y, double dx, double dy, CharCode code,
                                 const Unicode *u, int uLen) {
  need(StripKind::grey);
  // A glyph drawn from the cache has no end call.
  const bool cached = SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLen);
  fontStale_ = true;
  if (!cached) ++glyphDepth_;
  return cached;
}

void StripDevice::endType3Char(GfxState *state) {
  if (glyphDepth_ > 0) --glyphDepth_;
  SplashOutputDev::endType3Char(state);
  fontStale_ = true;
}

void StripDevice::updateBlendMode(GfxState *state) {
  need_if(state->getBlendMode() != gfxBlendNormal);
  SplashOutputDev::updateBlendMode(state);
}

void StripDevice::updateTransfer(GfxState *state) {
  Function **transfer = state->getTransfer();
  need_if(transfer[0] != nullptr || transfer[1] != nullptr || transfer[2] != nullptr || transfer[3] != nullptr);
  SplashOutputDev::updateTransfer(state);
}

void StripDevice::drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                            GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, bool inlineImg) {
  if (ImageTooWide(width, height, colorMap != nullptr ? colorMap->getNumPixelComps() : 1)) return;
  need(GreyImage(colorMap) ? StripKind::grey : StripKind::colour);
  if (const ReducedImage reduced(state, str, width, height, colorMap, inlineImg); reduced) {
    const Reducing reducing(reducing_);
    drawImage(state, ref, reduced.stream(), reduced.width(), reduced.height(), reduced.colorMap(), interpolate,
              maskColors, false);
    return;
  }
  // A drawing that a greater kind draws again is not finished.
  if (needs_ > kind_) {
    SkipImage(str, width, height, colorMap, inlineImg);
    return;
  }
  if (colorMap == nullptr) return;
  ImageRowsKey key(ImageRowsKey::image, width, height);
  if (maskColors != nullptr) key.masking.assign(maskColors, maskColors + 2 * colorMap->getNumPixelComps());
  const KeptImageRows kept =
      kept_rows(state, inlineImg ? nullptr : ref, *colorMap, std::move(key), maskColors != nullptr);
  if (!inlineImg && stops_before(state, ref, kept.use())) {
    SkipImage(str, width, height, colorMap, inlineImg);
    return;
  }
  if (!inlineImg && draw_checking_rows(state, ref, str, width, height, colorMap, interpolate, maskColors, kept.use()))
    return;
  if (!rows_whole(ref, 0, str, width, height, colorMap->getNumPixelComps(), colorMap->getBits(), inlineImg)) return;
  // Not read by a strip it lies outside of.
  if (outside_strip(state)) {
    SkipImage(str, width, height, colorMap, inlineImg);
    return;
  }
  if (getSplash() != nullptr &&
      DrawImageRows(*getSplash(), ModeOf(kind_), state, str, width, height, colorMap, interpolate, maskColors,
                    inlineImg, kept.use(), page_place(state))) {
    imageReads_ += uint64_t(kept.reads());
    return;
  }
  // Left to the renderer, which reads it for each strip.
  if (!inlineImg && stops_before(state, ref)) {
    SkipImage(str, width, height, colorMap, inlineImg);
    return;
  }
  ++imageReads_;
  SplashOutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
}

KeptImageRows StripDevice::kept_rows(GfxState *state, Object *ref, GfxImageColorMap &colorMap, ImageRowsKey key,
                                     bool alpha) {
  if (reducing_ || ref == nullptr || !ref->isRef() || getSplash() == nullptr) return KeptImageRows(pageImages_);
  key.num = ref->getRef().num;
  key.gen = ref->getRef().gen;
  key.intent = state->getRenderingIntent() != nullptr ? state->getRenderingIntent() : "";
  key.conversion = ColourMapKey(colorMap);
  if (key.conversion.empty()) return KeptImageRows(pageImages_);
  // A soft mask's levels are one byte a pixel in every kind.
  const int comps = kind_ == StripKind::colour && key.part == ImageRowsKey::image ? 3 : 1;
  const ImageRowsUse use = pageImages_.use(key, comps, alpha, reaches_below(state));
  return KeptImageRows(pageImages_, std::move(key), use);
}

bool StripDevice::reaches_below(GfxState *state) const {
  // Below the strip's last row, a later strip draws it.
  const auto [top, bottom] = UnitSquareRows(state);
  return moreBelow_ && std::isfinite(bottom) && bottom > above_ + rows_;
}

bool StripDevice::outside_strip(GfxState *state) {
  if (getSplash() == nullptr || getBitmap() != stripBitmap_ || glyphDepth_ != 0) return false;
  const auto [top, bottom] = UnitSquareRows(state);
  if (!std::isfinite(top) || !std::isfinite(bottom)) return false;
  // A pixel's margin for the renderer's rounding of the image's corners.
  SplashClip *clip = getSplash()->getClip();
  return bottom < clip->getYMinI() - 1 || top > clip->getYMaxI() + 2;
}

bool StripDevice::stops_before(GfxState *state, Object *ref, ImageRowsUse use) {
  if (readAgainMet_) return true;
  if (!stopAtReadAgain_ || use.replay != nullptr || use.record != nullptr || ref == nullptr || !ref->isRef() ||
      !reaches_below(state))
    return false;
  readAgainMet_ = true;
  return true;
}

void StripDevice::drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                  GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                                  int maskHeight, bool maskInvert, bool maskInterpolate) {
  if (ImageTooWide(width, height, colorMap != nullptr ? colorMap->getNumPixelComps() : 1) ||
      ImageTooWide(maskWidth, maskHeight, 1))
    return;
  need(GreyImage(colorMap) ? StripKind::grey : StripKind::colour);
  const ReducedImage image(state, str, width, height, colorMap, false);
  const ReducedImage mask(state, maskStr, maskWidth, maskHeight, nullptr, false);
  if (image || mask) {
    const Reducing reducing(reducing_);
    const ImageSource i = image.or_given({str, width, height, colorMap});
    const ImageSource m = mask.or_given({maskStr, maskWidth, maskHeight, nullptr});
    drawMaskedImage(state, ref, i.str, i.width, i.height, i.colorMap, interpolate, m.str, m.width, m.height,
                    maskInvert, maskInterpolate);
    return;
  }
  if (colorMap == nullptr ||
      !rows_whole(ref, 0, str, width, height, colorMap->getNumPixelComps(), colorMap->getBits(), false) ||
      !rows_whole(ref, 1, maskStr, maskWidth, maskHeight, 1, 1, false))
    return;
  // The image's coverage is its stencil mask's, scaled to the image.
  const KeptImageRows kept =
      kept_rows(state, ref, *colorMap,
                ImageRowsKey(ImageRowsKey::image, width, height, {maskWidth, maskHeight, maskInvert ? 1 : 0}), true);
  if (stops_before(state, ref, kept.use())) {
    CloseBoth(str, maskStr);
    return;
  }
  if (getSplash() != nullptr && DrawMaskedRows(*getSplash(), ModeOf(kind_), state, str, width, height, colorMap,
                                               interpolate, maskStr, maskWidth, maskHeight, maskInvert, kept.use(),
                                               page_place(state))) {
    imageReads_ += uint64_t(kept.reads());
    return;
  }
  if (outside_strip(state) || stops_before(state, ref)) {
    CloseBoth(str, maskStr);
    return;
  }
  SplashOutputDev::drawMaskedImage(state, ref, str, width, height, colorMap, interpolate, maskStr, maskWidth,
                                   maskHeight, maskInvert, maskInterpolate);
}

void StripDevice::drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                      GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                                      int maskHeight, GfxImageColorMap *maskColorMap, bool maskInterpolate) {
  if (ImageTooWide(width, height, colorMap != nullptr ? colorMap->getNumPixelComps() : 1) ||
      ImageTooWide(maskWidth, maskHeight, maskColorMap != nullptr ? maskColorMap->getNumPixelComps() : 1))
    return;
  need(GreyImage(colorMap) ? StripKind::grey : StripKind::colour);
  const ReducedImage image(state, str, width, height, colorMap, false);
  const ReducedImage mask(state, maskStr, maskWidth, maskHeight, maskColorMap, false);
  if (image || mask) {
    const Reducing reducing(reducing_);
    const ImageSource i = image.or_given({str, width, height, colorMap});
    const ImageSource m = mask.or_given({maskStr, maskWidth, maskHeight, maskColorMap});
    drawSoftMaskedImage(state, ref, i.str, i.width, i.height, i.colorMap, interpolate, m.str, m.width, m.height,
                        m.colorMap, maskInterpolate);
    return;
  }
  if (colorMap == nullptr || maskColorMap == nullptr ||
      !rows_whole(ref, 0, str, width, height, colorMap->getNumPixelComps(), colorMap->getBits(), false) ||
      !rows_whole(ref, 1, maskStr, maskWidth, maskHeight, maskColorMap->getNumPixelComps(), maskColorMap->getBits(),
                  false))
    return;
  const KeptImageRows keptImage =
      kept_rows(state, ref, *colorMap, ImageRowsKey(ImageRowsKey::image, width, height), false);
  const KeptImageRows keptMask =
      kept_rows(state, ref, *maskColorMap, ImageRowsKey(ImageRowsKey::soft_mask, maskWidth, maskHeight), false);
  if (stops_before(state, ref, keptImage.use()) || stops_before(state, ref, keptMask.use())) {
    CloseBoth(str, maskStr);
    return;
  }
  if (getSplash() != nullptr &&
      DrawSoftMaskedRows(*getSplash(), ModeOf(kind_), state, str, width, height, colorMap, interpolate, maskStr,
                         maskWidth, maskHeight, maskColorMap, maskInterpolate, keptImage.use(), keptMask.use(),
                         page_place(state))) {
    imageReads_ += uint64_t(keptImage.reads() + keptMask.reads());
    return;
  }
  if (outside_strip(state) || stops_before(state, ref)) {
    CloseBoth(str, maskStr);
    return;
  }
  RoomForBitmaps(SoftMaskRoom(getBitmap()));
  SplashOutputDev::drawSoftMaskedImage(state, ref, str, width, height, colorMap, interpolate, maskStr, maskWidth,
                                       maskHeight, maskColorMap, maskInterpolate);
}

void StripDevice::setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                                           bool invert, bool inlineImg, double *baseMatrix) {
  if (ImageTooWide(width, height, 1)) return;
  need();
  if (const ReducedImage reduced(state, str, width, height, nullptr, inlineImg); reduced) {
    const Reducing reducing(reducing_);
    setSoftMaskFromImageMask(state, ref, reduced.stream(), reduced.width(), reduced.height(), invert, false,
                             baseMatrix);
    return;
  }
  if (!rows_whole(ref, 0, str, width, height, 1, 1, inlineImg)) return;
  if (!inlineImg && stops_before(state, ref)) {
    str->close();
    return;
  }
  RoomForBitmaps(SoftMaskRoom(getBitmap()));
  SplashOutputDev::setSoftMaskFromImageMask(state, ref, str, width, height, invert, inlineImg, baseMatrix);
}

bool StripDevice::rows_whole(Object *ref, int part, Stream *str, int width, int height, int comps, int bits,
                             bool inlineImg) {
  // A reduced image's rows are made here; its source told its own end.
  if (inlineImg || reducing_) return true;
  const bool named = ref != nullptr && ref->isRef();
  const ImageKey key{named ? ref->getRef().num : -1, named ? ref->getRef().gen : -1, part};
  if (named && wholeImages_.count(key) != 0) return true;
  if (!ImageRowsWhole(str, width, height, comps, bits)) return false;
  if (named) wholeImages_.insert(key);
  return true;
}

bool StripDevice::draw_checking_rows(GfxState *state, Object *ref, Stream *str, int width, int height,
                                     GfxImageColorMap *colorMap, bool interpolate, const int *maskColors,
                                     ImageRowsUse kept) {
  const bool named = ref != nullptr && ref->isRef();
  if (reducing_ || getSplash() == nullptr || !colorMap->isOk() ||
      (named && wholeImages_.count(ImageKey{ref->getRef().num, ref->getRef().gen, 0}) != 0))
    return false;
  DataEndWatch watch(str);
  if (!DrawImageRows(*getSplash(), ModeOf(kind_), state, &watch, width, height, colorMap, interpolate, maskColors,
                     true, kept, page_place(state)))
    return false;
  ++imageReads_;
  const uint64_t rowBytes = (uint64_t(width) * uint64_t(colorMap->getNumPixelComps()) * uint64_t(colorMap->getBits()) + 7) / 8;
  if (PageStopped()) return true;
  // Data that ends early is read again for the row where it ends, which
  // stops the page.
  if (watch.ended() || watch.bytes_read() < rowBytes * uint64_t(height)) {
    rows_whole(ref, 0, str, width, height, colorMap->getNumPixelComps(), colorMap->getBits(), false);
    return true;
  }
  if (named) wholeImages_.insert(ImageKey{ref->getRef().num, ref->getRef().gen, 0});
  return true;
}

bool StripDevice::functionShadedFill(GfxState *state, GfxFunctionShading *shading) {
  return shade(state, [&] { return SplashOutputDev::functionShadedFill(state, shading); });
}

bool StripDevice::axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) {
  return shade(state, [&] { return SplashOutputDev::axialShadedFill(state, shading, tMin, tMax); });
}

bool StripDevice::radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) {
  return shade(state, [&] { return SplashOutputDev::radialShadedFill(state, shading, tMin, tMax); });
}

// A triangle mesh is declined: the renderer's own drawing of one puts
// some pixels otherwise where the page is moved. The library cuts it into
// fills, each strip cutting the whole mesh again; one left out here is
// drawn as done.
bool StripDevice::gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *) {
  need();
  return fill_left_out(state);
}

bool StripDevice::clip_off_strip(GfxState *state) {
  if (getSplash() == nullptr || getBitmap() != stripBitmap_ || glyphDepth_ != 0) return false;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
  // A pixel's margin either way for the renderer's rounding of the clip;
  // between its corners however they lie (a box narrowed to text away
  // from the clip lies inside out, and a shading fills it so).
  const double top = std::min(yMin, yMax), bottom = std::max(yMin, yMax);
  return std::isfinite(top) && std::isfinite(bottom) && (bottom < -1 || top > bitmap_rows() + 1);
}

bool StripDevice::fill_left_out(GfxState *state) {
  if (fillAgainMet_ || clip_off_strip(state)) return true;
  if (!stopAtFillAgain_ || !moreBelow_ || getSplash() == nullptr || getBitmap() != stripBitmap_ || glyphDepth_ != 0)
    return false;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
  if (!std::isfinite(yMin) || !std::isfinite(yMax) || std::max(yMin, yMax) <= above_ + rows_) return false;
  fillAgainMet_ = true;
  return true;
}

void StripDevice::beginForm(Ref) { FormBegun(kFormNesting); }

void StripDevice::endForm(Ref) { FormEnded(); }

void StripDevice::beginTransparencyGroup(GfxState *state, const double *bbox, GfxColorSpace *blendingColorSpace,
                                         bool isolated, bool knockout, bool forSoftMask) {
  need();
  // A bitmap of the group's box within the strip, colour and coverage.
  StateSaved(GroupBytes(state, bbox, getBitmap()), true);
  groupBelow_ = groupBelow_ || GroupReachesBelow(state, bbox, above_ + rows_);
  RoomForBitmaps(GroupRoom(state, bbox, getBitmap(), isolated, knockout, forSoftMask));
  SplashOutputDev::beginTransparencyGroup(state, bbox, blendingColorSpace, isolated, knockout, forSoftMask);
}

void StripDevice::endTransparencyGroup(GfxState *state) {
  SplashOutputDev::endTransparencyGroup(state);
  StateRestored();
}

void StripDevice::setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                              GfxColor *backdropColor) {
  need();
  RoomForBitmaps(SoftMaskRoom(getBitmap()));
  SplashOutputDev::setSoftMask(state, bbox, alpha, transferFunc, backdropColor);
}

}  // namespace melv::print
