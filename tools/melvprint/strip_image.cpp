// Upright images drawn a strip's rows at a time (see strip_image.hpp).
#include "strip_image.hpp"

#include <poppler/GfxState.h>
#include <poppler/Stream.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "strip_scaling.hpp"
#include "strip_source_rows.hpp"

namespace melv::print {

namespace {

// The fixed-point unit of Splash's box averages.
constexpr int kUnitShift = 23;
// The scaled rows an upright image is laid in at a time.
constexpr int64_t kImageChunkBytes = int64_t{4} << 20;

// Whether Splash interpolates an image scaled up in both directions:
// always when asked, else only below four times.
bool Interpolates(int srcWidth, int srcHeight, int width, int height, bool interpolate) {
  return interpolate || (width / srcWidth < 4 && height / srcHeight < 4);
}

// Whether the renderer reads the image's colours through its colour profile
// and converts them after scaling: such images are left to it.
bool ProfiledColours(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors) {
  GfxColorSpace *space = map->getColorSpace();
  // One-component images go through a table of levels instead.
  if (maskColors != nullptr || map->getNumPixelComps() == 1 || space->getMode() != csICCBased || map->getBits() == 1)
    return false;
  GfxColorSpace *alt = static_cast<GfxICCBasedColorSpace *>(space)->getAlt();
  const bool grey = mode == splashModeMono1 || mode == splashModeMono8;
  return alt != nullptr && alt->getMode() == (grey ? csDeviceGray : csDeviceRGB);
}

// Rows [first, last) and columns [from, to) of an image scaled from
// srcWidth x srcHeight to width x height, each pixel as Splash's scaler for
// those sizes makes it; the colour comes out as the bitmap holds it (blue,
// green, red). Only the source columns those pixels are made of are
// converted and summed, so a narrow window costs little more than reading
// the image. Made into one buffer of all the rows, or handed on in runs of
// rows that fill a buffer of a few (`chunk`), so that an image drawn on a
// whole page does not take a second page's memory.
class Scaler {
 public:
  Scaler(SourceRows &source, int comps, bool alpha, int srcWidth, int srcHeight, int width, int height, int from,
         int to)
      : source_(source), comps_(comps), alpha_(alpha), srcWidth_(srcWidth), srcHeight_(srcHeight), width_(width),
        height_(height), from_(from), to_(to), line_(size_t(srcWidth + 1) * size_t(comps)),
        alphaLine_(alpha ? size_t(srcWidth + 1) : 0) {}

  // Rows made into `data` (and `alpha`), `chunk` rows at most at a time
  // (0: all of them); each run of rows [a, b) is handed to `emit` once made.
  template <typename Emit>
  void run(bool interpolate, int first, int last, uint8_t *data, uint8_t *alpha, int chunk, Emit &&emit) {
    chunk_ = chunk;
    emit_ = [&emit](int a, int b) { emit(a, b); };
    run(interpolate, first, last, data, alpha);
    if (chunk_ != 0 && first_ < std::min(last, height_)) emit(first_, std::min(last, height_));
    chunk_ = 0;
    emit_ = nullptr;
  }

  void run(bool interpolate, int first, int last, uint8_t *data, uint8_t *alpha) {
    data_ = data;
    alphaOut_ = alpha;
    first_ = first;
    if (height_ < srcHeight_) {
      map_columns(false);
      scale_down(first, last);
    } else if (width_ < srcWidth_ || !Interpolates(srcWidth_, srcHeight_, width_, height_, interpolate)) {
      map_columns(false);
      scale_up(first, last);
    } else {
      map_columns(true);
      interpolate_up(first, last);
    }
  }

 private:
  int window() const { return to_ - from_; }
  uint8_t *row(int y) { return data_ + ptrdiff_t(y - first_) * window() * comps_; }
  // Before row y is made: a full buffer is handed on and made again from
  // row y. Says whether it was.
  bool start_row(int y) {
    if (chunk_ == 0 || y - first_ < chunk_) return false;
    emit_(first_, y);
    first_ = y;
    return true;
  }
  uint8_t *alpha_row(int y) { return alphaOut_ + ptrdiff_t(y - first_) * window(); }

  void map_columns(bool interpolating) { columns_ = MapColumns(srcWidth_, width_, from_, to_, interpolating); }

  // A pixel from source-order components.
  void put(uint8_t *to, const unsigned *pix) const {
    if (comps_ == 1) {
      to[0] = static_cast<uint8_t>(pix[0]);
    } else {
      to[0] = static_cast<uint8_t>(pix[2]);
      to[1] = static_cast<uint8_t>(pix[1]);
      to[2] = static_cast<uint8_t>(pix[0]);
    }
  }

  // One scaled row from a row of sums of `ySteps` source rows each, wider
  // than the source: each pixel's average repeated by the Bresenham steps.
  void widen(const unsigned *sums, const unsigned *alphaSums, unsigned ySteps, uint8_t *out, uint8_t *alphaOut) const {
    const int d = (1 << kUnitShift) / static_cast<int>(ySteps);
    unsigned pix[3];
    for (int x = 0; x < window(); ++x) {
      const int s = columns_.starts[size_t(x)];
      for (int i = 0; i < comps_; ++i)
        pix[i] = ySteps == 1 ? sums[s * comps_ + i] : (sums[s * comps_ + i] * unsigned(d)) >> kUnitShift;
      put(out + x * comps_, pix);
      if (alphaSums != nullptr)
        alphaOut[x] = static_cast<uint8_t>(ySteps == 1 ? alphaSums[s] : (alphaSums[s] * unsigned(d)) >> kUnitShift);
    }
  }

  // One scaled row from a row of sums of `ySteps` source rows each,
  // narrower than the source: boxes of source pixels averaged.
  void narrow(const unsigned *sums, const unsigned *alphaSums, unsigned ySteps, uint8_t *out, uint8_t *alphaOut) const {
    const int xp = srcWidth_ / width_;
    const int d0 = (1 << kUnitShift) / static_cast<int>(ySteps * unsigned(xp));
    const int d1 = (1 << kUnitShift) / static_cast<int>(ySteps * unsigned(xp + 1));
    unsigned pix[3];
    for (int x = 0; x < window(); ++x) {
      const int start = columns_.starts[size_t(x)], xStep = columns_.steps[size_t(x)];
      const int d = xStep == xp ? d0 : d1;
      for (int i = 0; i < comps_; ++i) pix[i] = 0;
      for (int i = 0, xx = start * comps_; i < xStep; ++i)
        for (int j = 0; j < comps_; ++j, ++xx) pix[j] += sums[xx];
      for (int i = 0; i < comps_; ++i) pix[i] = (pix[i] * unsigned(d)) >> kUnitShift;
      put(out + x * comps_, pix);
      if (alphaSums != nullptr) {
        unsigned a = 0;
        for (int i = 0; i < xStep; ++i) a += alphaSums[start + i];
        alphaOut[x] = static_cast<uint8_t>((a * unsigned(d)) >> kUnitShift);
      }
    }
  }

  void horizontal(const unsigned *sums, const unsigned *alphaSums, unsigned ySteps, int y) {
    start_row(y);
    uint8_t *alphaOut = alpha_ ? alpha_row(y) : nullptr;
    if (width_ < srcWidth_) narrow(sums, alpha_ ? alphaSums : nullptr, ySteps, row(y), alphaOut);
    else widen(sums, alpha_ ? alphaSums : nullptr, ySteps, row(y), alphaOut);
  }

  void read_source() {
    source_.read(line_.data(), alpha_ ? alphaLine_.data() : nullptr, columns_.srcFrom, columns_.srcTo);
  }

  // Taller than the source: each source row repeated by the Bresenham
  // steps (rows before `first` are read and passed over).
  void scale_up(int first, int last) {
    std::vector<unsigned> sums(size_t(srcWidth_) * size_t(comps_)), alphaSums(alpha_ ? size_t(srcWidth_) : 0);
    const size_t c0 = size_t(columns_.srcFrom) * size_t(comps_), c1 = size_t(columns_.srcTo) * size_t(comps_);
    ForEachRepeatedRow(srcHeight_, height_, last, [&](int at, int yStep) {
      read_source();
      const int from = std::max(at, first), to = std::min(at + yStep, last);
      if (from >= to) return;
      std::copy(line_.begin() + ptrdiff_t(c0), line_.begin() + ptrdiff_t(c1), sums.begin() + ptrdiff_t(c0));
      if (alpha_)
        std::copy(alphaLine_.begin() + columns_.srcFrom, alphaLine_.begin() + columns_.srcTo,
                  alphaSums.begin() + columns_.srcFrom);
      horizontal(sums.data(), alphaSums.data(), 1, from);
      for (int r = from + 1; r < to; ++r) {
        // The row above went on with its buffer: made again.
        if (start_row(r)) {
          horizontal(sums.data(), alphaSums.data(), 1, r);
          continue;
        }
        std::memcpy(row(r), row(r - 1), size_t(window()) * size_t(comps_));
        if (alpha_) std::memcpy(alpha_row(r), alpha_row(r - 1), size_t(window()));
      }
    });
  }

  // Shorter than the source: each scaled row the average of a box of
  // source rows.
  void scale_down(int first, int last) {
    std::vector<unsigned> sums(size_t(srcWidth_) * size_t(comps_)), alphaSums(alpha_ ? size_t(srcWidth_) : 0);
    const size_t c0 = size_t(columns_.srcFrom) * size_t(comps_), c1 = size_t(columns_.srcTo) * size_t(comps_);
    ForEachRowBox(srcHeight_, height_, last, [&](int y, int yStep) {
      const bool wanted = y >= first;
      if (wanted) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(alphaSums.begin(), alphaSums.end(), 0u);
      }
      for (int i = 0; i < yStep; ++i) {
        read_source();
        if (!wanted) continue;
        for (size_t j = c0; j < c1; ++j) sums[j] += line_[j];
        for (int j = columns_.srcFrom; alpha_ && j < columns_.srcTo; ++j) alphaSums[size_t(j)] += alphaLine_[size_t(j)];
      }
      if (wanted) horizontal(sums.data(), alphaSums.data(), unsigned(yStep), y);
    });
  }

  // A source row and its interpolated widening, made when first needed.
  struct Line {
    std::vector<uint8_t> raw, alphaRaw, wide, alphaWide;
    bool widened = false;
  };

  // Widens a source row by linear interpolation at the window's positions.
  void interpolate_row(std::vector<uint8_t> &raw, std::vector<uint8_t> &wide, int comps) const {
    // The last pixel repeated, to interpolate the last column with.
    for (int i = 0; i < comps; ++i) raw[size_t(srcWidth_ * comps + i)] = raw[size_t((srcWidth_ - 1) * comps + i)];
    for (int x = 0; x < window(); ++x) {
      const int p = columns_.starts[size_t(x)];
      const double f = columns_.fractions[size_t(x)];
      for (int c = 0; c < comps; ++c)
        wide[size_t(comps * x + c)] =
            static_cast<uint8_t>(raw[size_t(comps * p + c)] * (1.0 - f) + raw[size_t(comps * (p + 1) + c)] * f);
    }
  }

  void widen_line(Line &line) {
    if (line.widened) return;
    interpolate_row(line.raw, line.wide, comps_);
    if (alpha_) interpolate_row(line.alphaRaw, line.alphaWide, 1);
    line.widened = true;
  }

  // Read through the one row buffer the renderer reads into: a row the
  // data ends before keeps what that buffer held.
  void read_line(Line &line) {
    read_source();
    std::copy(line_.begin(), line_.end(), line.raw.begin());
    if (alpha_) std::copy(alphaLine_.begin(), alphaLine_.end(), line.alphaRaw.begin());
    line.widened = false;
  }

  // Up in both directions with interpolation: each scaled row between the
  // two source rows about it, at the weights Splash's running sums give.
  void interpolate_up(int first, int last) {
    Line lines[2];
    for (Line &line : lines) {
      line.raw.resize(size_t(srcWidth_ + 1) * size_t(comps_));
      line.wide.resize(size_t(window()) * size_t(comps_));
      if (alpha_) {
        line.alphaRaw.resize(size_t(srcWidth_ + 1));
        line.alphaWide.resize(size_t(window()));
      }
    }
    Line *upper = &lines[1], *lower = &lines[0];
    read_line(*lower);
    const double yStep = double(srcHeight_) / height_;
    double ySrc = 0.0;
    int current = -1;
    unsigned pix[3];
    for (int y = 0; y < height_ && y < last; ++y) {
      double yInt;
      const double yFrac = std::modf(ySrc, &yInt);
      if (static_cast<int>(yInt) > current) {
        ++current;
        // The lower row moves up; the last source row stays as both.
        upper = lower;
        if (current < srcHeight_ - 1) {
          lower = upper == &lines[0] ? &lines[1] : &lines[0];
          read_line(*lower);
        }
      }
      if (y >= first) {
        widen_line(*upper);
        widen_line(*lower);
        start_row(y);
        uint8_t *out = row(y);
        for (int x = 0; x < window(); ++x) {
          for (int i = 0; i < comps_; ++i)
            pix[i] = static_cast<uint8_t>(upper->wide[size_t(x * comps_ + i)] * (1.0 - yFrac) +
                                          lower->wide[size_t(x * comps_ + i)] * yFrac);
          put(out + x * comps_, pix);
        }
        if (alpha_) {
          uint8_t *alphaOut = alpha_row(y);
          for (int x = 0; x < window(); ++x)
            alphaOut[x] = static_cast<uint8_t>(upper->alphaWide[size_t(x)] * (1.0 - yFrac) +
                                               lower->alphaWide[size_t(x)] * yFrac);
        }
      }
      ySrc += yStep;
    }
  }

  SourceRows &source_;
  int comps_;
  bool alpha_;
  int srcWidth_, srcHeight_, width_, height_;
  int from_, to_;
  ColumnMap columns_;
  std::vector<uint8_t> line_, alphaLine_;
  uint8_t *data_ = nullptr, *alphaOut_ = nullptr;
  int first_ = 0;
  int chunk_ = 0;
  std::function<void(int, int)> emit_;
};

// Turns a bitmap's rows over, top to bottom.
void TurnOver(SplashBitmap &bitmap) {
  const ptrdiff_t rowBytes = bitmap.getRowSize(), width = bitmap.getWidth();
  uint8_t *data = bitmap.getDataPtr(), *alpha = bitmap.getAlphaPtr();
  for (ptrdiff_t a = 0, b = bitmap.getHeight() - 1; a < b; ++a, --b) {
    std::swap_ranges(data + a * rowBytes, data + (a + 1) * rowBytes, data + b * rowBytes);
    if (alpha != nullptr) std::swap_ranges(alpha + a * width, alpha + (a + 1) * width, alpha + b * width);
  }
}

}  // namespace

void SkipImage(Stream *str, int width, int height, GfxImageColorMap *colorMap, bool inlineImg) {
  if (inlineImg) {
    ImageStream stream(str, width, colorMap->getNumPixelComps(), colorMap->getBits());
    stream.reset();
    for (int y = 0; y < height; ++y) stream.getLine();
  }
  str->close();
}

bool PlaceImage(Splash &splash, SplashColorMode mode, GfxState *state, int width, int height, ImagePlace &place) {
  if (mode != splashModeMono1 && mode != splashModeMono8 && mode != splashModeBGR8) return false;
  // Antialiased clip edges draw partly clipped images another way.
  if (width < 1 || height < 1 || splash.getVectorAntialias()) return false;
  const double *ctm = state->getCTM();
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(ctm[i])) return false;
  // The image's unit square on the page, as the renderer takes it.
  const SplashCoord mat[6] = {ctm[0], ctm[1], -ctm[2], -ctm[3], ctm[2] + ctm[4], ctm[3] + ctm[5]};
  if (!splashCheckDet(mat[0], mat[1], mat[2], mat[3], 0.000001)) return false;
  if (PlaceQuarterTurn(mat, place.turn)) {
    place.turned = true;
    // Images a pixel wide are sized another way; left to the renderer.
    return place.turn.scaledWidth > 1 && place.turn.scaledHeight > 1 && height / place.turn.scaledHeight <= INT_MAX - 1;
  }
  if (!(mat[0] > 0 && mat[1] == 0 && mat[2] == 0 && mat[3] != 0)) return false;
  // The pixels it covers, found as the renderer finds them.
  const bool flipped = mat[3] < 0;
  int x0 = splashFloor(mat[4]), x1 = splashFloor(mat[0] + mat[4]) + 1;
  int y0 = splashFloor(flipped ? mat[3] + mat[5] : mat[5]), y1 = splashFloor(flipped ? mat[5] : mat[3] + mat[5]) + 1;
  if (!flipped) {
    if (x0 == x1) ++x1;
    if (y0 == y1) ++y1;
  } else {
    if (x0 == x1) {
      if (mat[4] + mat[0] * 0.5 < x0) --x0;
      else ++x1;
    }
    if (y0 == y1) {
      if (mat[5] + mat[1] * 0.5 < y0) --y0;
      else ++y1;
    }
  }
  place.flipped = flipped;
  place.x0 = x0;
  place.y0 = y0;
  place.y1 = y1;
  place.scaledWidth = x1 - x0;
  place.scaledHeight = y1 - y0;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  // Images whose scaling the renderer would refuse: it says why.
  return place.scaledWidth <= INT_MAX / comps && place.scaledWidth * comps <= INT_MAX / place.scaledHeight &&
         height / place.scaledHeight <= INT_MAX - 1;
}

namespace {

// An image turned a quarter as the renderer's general transform draws it
// (see strip_scaling.hpp): a strip's rows need a few scaled columns of
// every scaled row, and only those are made.
void DrawTurnedRows(Splash &splash, SplashColorMode mode, const QuarterTurn &turn, SourceRows &source, int width,
                    int height, bool interpolate) {
  TurnedWindow window;
  if (!WindowOf(turn, *splash.getClip(), window)) return;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const bool alpha = source.has_alpha();
  const size_t pixels = size_t(window.to - window.from) * size_t(window.last - window.first);
  std::vector<uint8_t> scaled(pixels * size_t(comps)), scaledAlpha(alpha ? pixels : 0);
  Scaler scaler(source, comps, alpha, width, height, turn.scaledWidth, turn.scaledHeight, window.from, window.to);
  scaler.run(interpolate, window.first, window.last, scaled.data(), scaledAlpha.data());
  const int bandWidth = window.right - window.left, bandRows = window.bottom - window.top;
  SplashBitmap band(bandWidth, bandRows, 1, comps == 3 ? splashModeBGR8 : splashModeMono8, alpha, true, nullptr);
  if (band.getDataPtr() == nullptr || (alpha && band.getAlphaPtr() == nullptr)) return;
  for (int y = 0; y < bandRows; ++y) {
    uint8_t *out = band.getDataPtr() + ptrdiff_t(y) * band.getRowSize();
    uint8_t *alphaOut = alpha ? band.getAlphaPtr() + ptrdiff_t(y) * bandWidth : nullptr;
    for (int x = 0; x < bandWidth; ++x) {
      const size_t at = window.at(x, y);
      std::memcpy(out + x * comps, &scaled[at * size_t(comps)], size_t(comps));
      if (alphaOut != nullptr) alphaOut[x] = scaledAlpha[at];
    }
  }
  splash.blitImage(&band, alpha, window.left, window.top);
}

// An upright image: the rows the clip can let through, on the page and in
// the scaled image (which is turned over after scaling when flipped), made
// and laid a few at a time; the blit tests them against the clip as the
// renderer tests the whole image, pixel by pixel.
void DrawUprightRows(Splash &splash, SplashColorMode mode, const ImagePlace &place, SourceRows &source, int width,
                     int height, bool interpolate) {
  SplashClip *clip = splash.getClip();
  const int top = std::max(place.y0, clip->getYMinI()), bottom = std::min(place.y1, clip->getYMaxI() + 1);
  if (top >= bottom) return;
  const int first = place.flipped ? place.y1 - bottom : top - place.y0;
  const int last = place.flipped ? place.y1 - top : bottom - place.y0;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const SplashColorMode bandMode = comps == 3 ? splashModeBGR8 : splashModeMono8;
  const bool alpha = source.has_alpha();
  const int rows = static_cast<int>(std::clamp<int64_t>(
      kImageChunkBytes / (int64_t(place.scaledWidth) * (comps + (alpha ? 1 : 0))), 1, last - first));
  SplashBitmap band(place.scaledWidth, rows, 1, bandMode, alpha, true, nullptr);
  if (band.getDataPtr() == nullptr || (alpha && band.getAlphaPtr() == nullptr)) return;
  // Scaled rows [a, b), the first b - a of the band's.
  const auto lay = [&](int a, int b) {
    SplashBitmap *laid = &band;
    std::unique_ptr<SplashBitmap> part;
    if (b - a < rows) {
      part = std::make_unique<SplashBitmap>(place.scaledWidth, b - a, 1, bandMode, alpha, true, nullptr);
      if (part->getDataPtr() == nullptr || (alpha && part->getAlphaPtr() == nullptr)) return;
      std::memcpy(part->getDataPtr(), band.getDataPtr(), size_t(band.getRowSize()) * size_t(b - a));
      if (alpha) std::memcpy(part->getAlphaPtr(), band.getAlphaPtr(), size_t(place.scaledWidth) * size_t(b - a));
      laid = part.get();
    }
    if (place.flipped) TurnOver(*laid);
    splash.blitImage(laid, alpha, place.x0, place.flipped ? place.y1 - b : place.y0 + a);
  };
  Scaler scaler(source, comps, alpha, width, height, place.scaledWidth, place.scaledHeight, 0, place.scaledWidth);
  scaler.run(interpolate, first, last, band.getDataPtr(), band.getAlphaPtr(), rows, lay);
}

}  // namespace

void DrawPlacedImage(Splash &splash, SplashColorMode mode, const ImagePlace &place, SourceRows &source, int width,
                     int height, bool interpolate) {
  if (place.turned) DrawTurnedRows(splash, mode, place.turn, source, width, height, interpolate);
  else DrawUprightRows(splash, mode, place, source, width, height, interpolate);
}

bool DrawImageRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, bool readAll,
                   ImageRowsUse kept) {
  if (colorMap == nullptr || !colorMap->isOk()) return false;
  ImagePlace place;
  if (!PlaceImage(splash, mode, state, width, height, place) || ProfiledColours(colorMap, mode, maskColors))
    return false;
  SourceRows source(str, width, height, colorMap, mode, maskColors, nullptr, kept);
  DrawPlacedImage(splash, mode, place, source, width, height, interpolate);
  source.finish_rows();
  if (readAll) source.drain();
  return true;
}

}  // namespace melv::print
