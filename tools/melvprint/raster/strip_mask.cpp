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
// source's values). The source's rows are read in order, each read or
// skipped (the rows above the window).
template <typename Source>
class MaskScaler {
 public:
  MaskScaler(Source &source, int srcWidth, int srcHeight, int width, int height, int from, int to)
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
        if (!wanted) {
          source_.skip(line_.data());
          continue;
        }
        source_.read(line_.data());
        for (int j = columns_.srcFrom; j < columns_.srcTo; ++j) sums_[size_t(j)] += line_[size_t(j)];
      }
      if (wanted) horizontal(unsigned(yStep), row(y));
    });
  }

  // As tall as the source or taller: each source row repeated by the
  // Bresenham steps.
  void up(int first, int last) {
    ForEachRepeatedRow(srcHeight_, height_, last, [&](int at, int yStep) {
      const int from = std::max(at, first), to = std::min(at + yStep, last);
      if (from >= to) {
        source_.skip(line_.data());
        return;
      }
      source_.read(line_.data());
      std::copy(line_.begin() + columns_.srcFrom, line_.begin() + columns_.srcTo, sums_.begin() + columns_.srcFrom);
      horizontal(narrower_ ? 1u : 0u, row(from));
      for (int r = from + 1; r < to; ++r) std::memcpy(row(r), row(from), size_t(window()));
    });
  }

  Source &source_;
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

// A mask's rows held whole, read as the scaler reads its source.
class HeldMask {
 public:
  HeldMask(const std::vector<uint8_t> &rows, int width) : rows_(rows), width_(size_t(width)) {}
  void read(uint8_t *row) {
    std::memcpy(row, rows_.data() + y_ * width_, width_);
    ++y_;
  }
  void skip(uint8_t *) { ++y_; }

 private:
  const std::vector<uint8_t> &rows_;
  size_t width_, y_ = 0;
};

// Mask rows held whole take at most this much; a larger mask is left to
// the renderer.
constexpr int64_t kHeldMaskBytes = int64_t{64} << 20;

// A mask under any other transform (turned by other than a quarter,
// mirrored, skewed) as the renderer's general transform draws it: only
// the pixels the strip's clip lets through, each showing the scaled
// mask's pixel the renderer's inverse matrix finds, the scaled pixels a
// block of them takes made from the mask's rows held whole. The renderer
// would scale the whole mask to the page for every strip.
void DrawTransformedMask(Splash &splash, SplashPattern *fill, bool colour, const Transformed &t, MaskRows &source,
                         int width, int height) {
  const std::vector<RowSpan> spans = VisibleSpans(t, *splash.getClip());
  if (spans.empty()) return;
  std::vector<uint8_t> held(size_t(width) * size_t(height)), line(size_t(width), 0);
  for (int y = 0; y < height; ++y) {
    // A row past the data is the one before, as the scaler's line holds it.
    source.read(line.data());
    std::memcpy(&held[size_t(y) * size_t(width)], line.data(), line.size());
  }
  for (size_t start = 0; start < spans.size(); start += kMappedRows) {
    const size_t end = std::min(spans.size(), start + kMappedRows);
    std::vector<std::vector<uint8_t>> coverage(end - start);
    int left = INT_MAX, right = INT_MIN;
    for (size_t k = start; k < end; ++k) {
      coverage[k - start].assign(size_t(spans[k].x1 - spans[k].x0), 0);
      left = std::min(left, spans[k].x0), right = std::max(right, spans[k].x1);
    }
    for (int x = left; x < right; x += kMappedColumns) {
      const int blockRight = std::min(right, x + kMappedColumns);
      const auto [from, to, first, last] = WindowOfSpans(t, &spans[start], end - start, x, blockRight);
      if (from >= to) continue;
      const int window = to - from;
      std::vector<uint8_t> scaled(size_t(window) * size_t(last - first));
      HeldMask rows(held, width);
      MaskScaler(rows, width, height, t.scaledWidth, t.scaledHeight, from, to).run(first, last, scaled.data());
      for (size_t k = start; k < end; ++k)
        for (int px = std::max(spans[k].x0, x); px < std::min(spans[k].x1, blockRight); ++px)
          coverage[k - start][size_t(px - spans[k].x0)] =
              scaled[size_t(t.row(px, spans[k].y) - first) * size_t(window) + size_t(t.column(px, spans[k].y) - from)];
    }
    // Laid a row at a time, in the renderer's order.
    for (size_t k = start; k < end; ++k)
      BlitCoverage(splash, fill, colour, spans[k].x0, spans[k].y, spans[k].x1 - spans[k].x0, 1,
                   [&](int, uint8_t *alpha) { std::memcpy(alpha, coverage[k - start].data(), coverage[k - start].size()); });
  }
}

}  // namespace

bool DrawMaskRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                  bool invert, bool inlineImg, const PagePlace &page) {
  if (mode != splashModeMono1 && mode != splashModeMono8 && mode != splashModeBGR8) return false;
  if (width < 1 || height < 1 || state->getFillColorSpace()->isNonMarking()) return false;
  // The blit below runs every pixel of the box through the renderer's pipe,
  // which puts a pixel the mask leaves uncovered through the transfer
  // function again; the renderer's own mask leaves such a pixel alone.
  Function **transfer = state->getTransfer();
  if (transfer[0] != nullptr || transfer[1] != nullptr || transfer[2] != nullptr || transfer[3] != nullptr) return false;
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
  if (!(mat[0] > 0 && mat[1] == 0 && mat[2] == 0 && mat[3] != 0)) {
    Transformed t;
    if (int64_t(width) * height > kHeldMaskBytes || !PlaceTransformedMask(mat, t)) return false;
    MaskRows source(str, width, height, invert);
    DrawTransformedMask(splash, fill, colour, t, source, width, height);
    if (inlineImg) source.drain();
    return true;
  }
  // The pixels it covers, found as the renderer finds them.
  const bool flipped = mat[3] < 0;
  int x0 = splashFloor(mat[4]), x1 = splashFloor(mat[0] + mat[4]) + 1;
  int y0 = 0, y1 = 0;
  PlaceRows(mat, page, y0, y1);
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
