// Stencil masks drawn a strip's rows at a time (see strip_mask.hpp).
#include "strip_mask.hpp"

#include <poppler/GfxState.h>
#include <poppler/Stream.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>
#include <splash/SplashPattern.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "strip_scaling.hpp"
#include "strip_source_rows.hpp"

namespace melv::print {

namespace {

// Rows [first, last) and columns [from, to) of the mask scaled from
// srcWidth x srcHeight to width x height, each a coverage byte a pixel as
// Splash's mask scaler makes it (its averages run to 255, not to the
// source's values).
class MaskScaler {
 public:
  MaskScaler(MaskRows &source, int srcWidth, int srcHeight, int width, int height, int from, int to)
      : source_(source), srcHeight_(srcHeight), height_(height), narrower_(width < srcWidth),
        columns_(MapColumns(srcWidth, width, from, to, false)), line_(static_cast<size_t>(srcWidth), 0),
        sums_(static_cast<size_t>(srcWidth), 0) {}

  void run(int first, int last, uint8_t *out) {
    out_ = out;
    first_ = first;
    if (height_ < srcHeight_) {
      down(first, last);
    } else {
      up(first, last);
    }
  }

 private:
  int window() const { return int(columns_.starts.size()); }
  uint8_t *row(int y) { return out_ + ptrdiff_t(y - first_) * window(); }

  // One scaled row from sums of `ySteps` rows: boxes averaged when
  // narrower than the source, each sum repeated when wider; with ySteps 0
  // (one row, wider) a pixel is painted or not.
  void horizontal(unsigned ySteps, uint8_t *out) const {
    for (int x = 0; x < window(); ++x) {
      const int start = columns_.starts[size_t(x)];
      if (narrower_) {
        const int xStep = columns_.steps[size_t(x)];
        unsigned pix = 0;
        for (int i = 0; i < xStep; ++i) pix += sums_[size_t(start + i)];
        out[x] = static_cast<uint8_t>((pix * ((255u << 23) / (ySteps * unsigned(xStep)))) >> 23);
      } else {
        const unsigned sum = sums_[size_t(start)];
        out[x] = static_cast<uint8_t>(ySteps == 0 ? (sum != 0 ? 255 : 0) : (sum * ((255u << 23) / ySteps)) >> 23);
      }
    }
  }

  // Shorter than the source: each scaled row the sum of a box of rows.
  void down(int first, int last) {
    ForEachRowBox(srcHeight_, height_, last, [&](int y, int yStep) {
      const bool wanted = y >= first;
      if (wanted) std::fill(sums_.begin() + columns_.srcFrom, sums_.begin() + columns_.srcTo, 0u);
      for (int i = 0; i < yStep; ++i) {
        source_.read(line_.data());
        if (!wanted) continue;
        for (int j = columns_.srcFrom; j < columns_.srcTo; ++j) sums_[size_t(j)] += line_[size_t(j)];
      }
      if (wanted) horizontal(unsigned(yStep), row(y));
    });
  }

  // As tall as the source or taller: each source row repeated by the
  // Bresenham steps.
  void up(int first, int last) {
    ForEachRepeatedRow(srcHeight_, height_, last, [&](int at, int yStep) {
      source_.read(line_.data());
      const int from = std::max(at, first), to = std::min(at + yStep, last);
      if (from >= to) return;
      std::copy(line_.begin() + columns_.srcFrom, line_.begin() + columns_.srcTo, sums_.begin() + columns_.srcFrom);
      horizontal(narrower_ ? 1u : 0u, row(from));
      for (int r = from + 1; r < to; ++r) std::memcpy(row(r), row(from), size_t(window()));
    });
  }

  MaskRows &source_;
  int srcHeight_, height_;
  bool narrower_;
  ColumnMap columns_;
  std::vector<uint8_t> line_;
  std::vector<unsigned> sums_;
  uint8_t *out_ = nullptr;
  int first_ = 0;
};

// The fill colour as the band bitmap holds it (blue, green, red for
// colour; colours are red, green, blue).
void PaintOf(SplashPattern *fill, bool colour, uint8_t paint[3]) {
  SplashColor c = {};
  fill->getColor(0, 0, c);
  paint[0] = c[colour ? 2 : 0];
  paint[1] = c[1];
  paint[2] = c[0];
}

// What a band of coverage laid at once holds at most: a mask over a page
// drawn whole is laid in runs of rows, each blit of its own.
constexpr int64_t kCoverageBandBytes = int64_t{4} << 20;

// A band of the fill colour whose coverage is given row by row.
template <typename Coverage>
void BlitCoverage(Splash &splash, SplashPattern *fill, bool colour, int left, int top, int width, int rows,
                  Coverage &&coverage) {
  const int comps = colour ? 3 : 1;
  const int most = static_cast<int>(std::clamp<int64_t>(kCoverageBandBytes / (int64_t(width) * (comps + 1)), 1, rows));
  uint8_t paint[3];
  PaintOf(fill, colour, paint);
  for (int start = 0; start < rows; start += most) {
    const int count = std::min(most, rows - start);
    SplashBitmap band(width, count, 1, colour ? splashModeBGR8 : splashModeMono8, true, true, nullptr);
    if (band.getDataPtr() == nullptr || band.getAlphaPtr() == nullptr) return;
    for (int y = 0; y < count; ++y) {
      uint8_t *out = band.getDataPtr() + ptrdiff_t(y) * band.getRowSize();
      for (int x = 0; x < width; ++x) std::memcpy(out + x * comps, paint, size_t(comps));
      coverage(start + y, band.getAlphaPtr() + ptrdiff_t(y) * width);
    }
    splash.blitImage(&band, true, left, top + start);
  }
}

// A mask turned a quarter as the renderer's general transform draws it.
void DrawTurnedMask(Splash &splash, SplashPattern *fill, bool colour, const QuarterTurn &turn, MaskRows &source,
                    int width, int height) {
  TurnedWindow window;
  if (!WindowOf(turn, *splash.getClip(), window)) return;
  std::vector<uint8_t> scaled(size_t(window.to - window.from) * size_t(window.last - window.first));
  MaskScaler(source, width, height, turn.scaledWidth, turn.scaledHeight, window.from, window.to)
      .run(window.first, window.last, scaled.data());
  const int bandWidth = window.right - window.left;
  BlitCoverage(splash, fill, colour, window.left, window.top, bandWidth, window.bottom - window.top,
               [&](int y, uint8_t *alpha) {
                 for (int x = 0; x < bandWidth; ++x) alpha[x] = scaled[window.at(x, y)];
               });
}

}  // namespace

bool DrawMaskRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                  bool invert, bool inlineImg) {
  if (mode != splashModeMono1 && mode != splashModeMono8 && mode != splashModeBGR8) return false;
  if (width < 1 || height < 1 || state->getFillColorSpace()->isNonMarking()) return false;
  SplashPattern *fill = splash.getFillPattern();
  if (fill == nullptr || !fill->isStatic()) return false;
  const double *ctm = state->getCTM();
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(ctm[i])) return false;
  const SplashCoord mat[6] = {ctm[0], ctm[1], -ctm[2], -ctm[3], ctm[2] + ctm[4], ctm[3] + ctm[5]};
  if (!splashCheckDet(mat[0], mat[1], mat[2], mat[3], 0.000001)) return false;
  const bool colour = mode == splashModeBGR8;
  if (QuarterTurn turn; PlaceQuarterTurn(mat, turn)) {
    MaskRows source(str, width, height, invert);
    DrawTurnedMask(splash, fill, colour, turn, source, width, height);
    if (inlineImg) source.drain();
    return true;
  }
  if (!(mat[0] > 0 && mat[1] == 0 && mat[2] == 0 && mat[3] != 0)) return false;
  // The pixels it covers, found as the renderer finds them.
  const bool flipped = mat[3] < 0;
  int x0 = splashFloor(mat[4]), x1 = splashFloor(mat[0] + mat[4]) + 1;
  int y0 = splashFloor(flipped ? mat[3] + mat[5] : mat[5]), y1 = splashFloor(flipped ? mat[5] : mat[3] + mat[5]) + 1;
  if (x0 == x1) ++x1;
  if (y0 == y1) ++y1;
  const int scaledWidth = x1 - x0, scaledHeight = y1 - y0;
  if (height / scaledHeight > INT_MAX - 1) return false;

  SplashClip *clip = splash.getClip();
  MaskRows source(str, width, height, invert);
  const int top = std::max(y0, clip->getYMinI()), bottom = std::min(y1, clip->getYMaxI() + 1);
  if (top < bottom) {
    // The strip's rows of the scaled mask (turned over after scaling when
    // flipped).
    const int first = flipped ? y1 - bottom : top - y0, last = flipped ? y1 - top : bottom - y0;
    std::vector<uint8_t> coverage(size_t(scaledWidth) * size_t(last - first));
    MaskScaler(source, width, height, scaledWidth, scaledHeight, 0, scaledWidth).run(first, last, coverage.data());
    BlitCoverage(splash, fill, colour, x0, top, scaledWidth, last - first, [&](int y, uint8_t *alpha) {
      const int from = flipped ? last - first - 1 - y : y;
      std::memcpy(alpha, &coverage[size_t(from) * size_t(scaledWidth)], size_t(scaledWidth));
    });
  }
  if (inlineImg) source.drain();
  return true;
}

}  // namespace melv::print
