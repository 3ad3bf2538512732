// Splash's image scaler for a window of the scaled image (see Scaler
// below), shared by the strip drawing of upright, turned and transformed
// images. Its source gives the image's rows as the renderer's image source
// does: in order from a stream (SourceRows), or from rows held whole, which
// it reads only where the window needs them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "page_guard.hpp"
#include "profiled_colours.hpp"
#include "strip_scaling.hpp"

namespace melv::print {

// The fixed-point unit of Splash's box averages.
constexpr int kUnitShift = 23;
// Whether Splash interpolates an image scaled up in both directions:
// always when asked, else only below four times.
inline bool Interpolates(int srcWidth, int srcHeight, int width, int height, bool interpolate) {
  return interpolate || (width / srcWidth < 4 && height / srcHeight < 4);
}

// Rows [first, last) and columns [from, to) of an image scaled from
// srcWidth x srcHeight to width x height, each pixel as Splash's scaler for
// those sizes makes it; the colour comes out as the bitmap holds it (blue,
// green, red). Only the source columns those pixels are made of are
// converted and summed, so a narrow window costs little more than reading
// the image. Made into one buffer of all the rows, or handed on in runs of
// rows that fill a buffer of a few (`chunk`), so that an image drawn on a
// whole page does not take a second page's memory. A source whose colours
// the renderer converts through a profile after scaling (scaled_colours())
// gives its samples as they are, and the rows are converted once made,
// before they are handed on; where the scaling only repeats source pixels,
// the same colours come of converting the source pixels it repeats.
template <class Source>
class Scaler {
 public:
  Scaler(Source &source, int comps, bool alpha, int srcWidth, int srcHeight, int width, int height, int from,
         int to)
      : source_(source), comps_(comps), alpha_(alpha), srcWidth_(srcWidth), srcHeight_(srcHeight), width_(width),
        height_(height), from_(from), to_(to), line_(size_t(srcWidth + 1) * size_t(comps)),
        alphaLine_(alpha ? size_t(srcWidth + 1) : 0) {
    if constexpr (requires { source.scaled_colours(); }) profiled_ = source.scaled_colours();
  }

  // Rows made into `data` (and `alpha`), `chunk` rows at most at a time
  // (0: all of them); each run of rows [a, b) is handed to `emit` once made.
  template <typename Emit>
  void run(bool interpolate, int first, int last, uint8_t *data, uint8_t *alpha, int chunk, Emit &&emit) {
    chunk_ = chunk;
    emit_ = [this, &emit](int a, int b) {
      convert(a, b);
      emit(a, b);
    };
    scale(interpolate, first, last, data, alpha);
    if (chunk_ != 0 && !stopped_ && first_ < std::min(last, height_)) emit_(first_, std::min(last, height_));
    chunk_ = 0;
    emit_ = nullptr;
  }

  // A tiling pattern's cells are never interpolated.
  void never_interpolate() { neverInterpolate_ = true; }

  void run(bool interpolate, int first, int last, uint8_t *data, uint8_t *alpha) {
    scale(interpolate, first, last, data, alpha);
    convert(first, std::min(last, height_));
  }

 private:
  void scale(bool interpolate, int first, int last, uint8_t *data, uint8_t *alpha) {
    data_ = data;
    alphaOut_ = alpha;
    first_ = first;
    if (height_ < srcHeight_) {
      map_columns(false);
      scale_down(first, last);
    } else if (width_ < srcWidth_ || neverInterpolate_ || !Interpolates(srcWidth_, srcHeight_, width_, height_, interpolate)) {
      map_columns(false);
      // Only repeating source pixels: each converted once, before.
      repeatsOnly_ = width_ >= srcWidth_;
      scale_up(first, last);
    } else {
      map_columns(true);
      interpolate_up(first, last);
    }
  }

  int window() const { return to_ - from_; }
  // Rows [a, b) made, through the source's profile where it has one.
  void convert(int a, int b) {
    if (profiled_ == nullptr || repeatsOnly_ || stopped_ || a >= b) return;
    stopped_ = !profiled_->convert_scaled(row(a), size_t(b - a) * size_t(window()));
  }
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
    look_at_page();
  }
  // Once the page is stopped (page_guard.hpp), no more rows are made or
  // handed on.
  void look_at_page() { stopped_ = stopped_ || PageStopped(); }

  void read_source() {
    source_.read(line_.data(), alpha_ ? alphaLine_.data() : nullptr, columns_.srcFrom, columns_.srcTo);
    if (repeatsOnly_ && profiled_ != nullptr && !stopped_)
      stopped_ = !profiled_->convert_samples(line_.data() + ptrdiff_t(columns_.srcFrom) * comps_,
                                             size_t(columns_.srcTo - columns_.srcFrom));
  }
  // A source row no scaled row of the window takes: read into the row
  // buffer all the same from a stream (whose rows after its data's end
  // keep what the buffer holds), though not converted; passed over in rows
  // held whole.
  void skip_source() {
    if constexpr (Source::kHeldWhole) source_.skip();
    else source_.skip(line_.data(), alpha_ ? alphaLine_.data() : nullptr, columns_.srcFrom, columns_.srcTo);
  }

  // Taller than the source: each source row repeated by the Bresenham
  // steps (rows before `first` are read and passed over).
  void scale_up(int first, int last) {
    std::vector<unsigned> sums(size_t(srcWidth_) * size_t(comps_)), alphaSums(alpha_ ? size_t(srcWidth_) : 0);
    const size_t c0 = size_t(columns_.srcFrom) * size_t(comps_), c1 = size_t(columns_.srcTo) * size_t(comps_);
    ForEachRepeatedRow(srcHeight_, height_, last, [&](int at, int yStep) {
      if (stopped_) return;
      const int from = std::max(at, first), to = std::min(at + yStep, last);
      if (from >= to) {
        skip_source();
        return;
      }
      read_source();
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
      if (stopped_) return;
      const bool wanted = y >= first;
      if (wanted) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(alphaSums.begin(), alphaSums.end(), 0u);
      }
      for (int i = 0; i < yStep; ++i) {
        if (!wanted) {
          skip_source();
          continue;
        }
        read_source();
        for (size_t j = c0; j < c1; ++j) sums[j] += line_[j];
        for (int j = columns_.srcFrom; alpha_ && j < columns_.srcTo; ++j) alphaSums[size_t(j)] += alphaLine_[size_t(j)];
      }
      if (wanted) horizontal(sums.data(), alphaSums.data(), unsigned(yStep), y);
    });
  }

  // A source row and its interpolated widening, made when first needed;
  // from rows held whole, the row itself is read only then.
  struct Line {
    std::vector<uint8_t> raw, alphaRaw, wide, alphaWide;
    bool widened = false;
    int row = -1;  // the source row it holds, when not yet read
  };

  // Widens a source row by linear interpolation at the window's positions.
  // Widens a source row by linear interpolation at the window's positions,
  // its components laid as the bitmap holds them (blue, green, red), so
  // that the rows made from two widened ones are a plain run of bytes.
  void interpolate_row(std::vector<uint8_t> &raw, std::vector<uint8_t> &wide, int comps) const {
    // The last pixel repeated, to interpolate the last column with.
    for (int i = 0; i < comps; ++i) raw[size_t(srcWidth_ * comps + i)] = raw[size_t((srcWidth_ - 1) * comps + i)];
    for (int x = 0; x < window(); ++x) {
      const int p = columns_.starts[size_t(x)];
      const double f = columns_.fractions[size_t(x)];
      for (int c = 0; c < comps; ++c)
        wide[size_t(comps * x + comps - 1 - c)] =
            static_cast<uint8_t>(raw[size_t(comps * p + c)] * (1.0 - f) + raw[size_t(comps * (p + 1) + c)] * f);
    }
  }
  // A row between two widened ones, at `fraction` of the way down.
  static void blend_rows(const uint8_t *upper, const uint8_t *lower, double fraction, uint8_t *out, size_t bytes) {
    for (size_t k = 0; k < bytes; ++k)
      out[k] = static_cast<uint8_t>(upper[k] * (1.0 - fraction) + lower[k] * fraction);
  }

  void widen_line(Line &line) {
    if (line.widened) return;
    if constexpr (Source::kHeldWhole) {
      source_.read_row(line.row, line.raw.data(), alpha_ ? line.alphaRaw.data() : nullptr, columns_.srcFrom,
                       columns_.srcTo);
    }
    interpolate_row(line.raw, line.wide, comps_);
    if (alpha_) interpolate_row(line.alphaRaw, line.alphaWide, 1);
    line.widened = true;
  }

  // Read through the one row buffer the renderer reads into: a row the
  // data ends before keeps what that buffer held.
  void read_line(Line &line) {
    if constexpr (Source::kHeldWhole) {
      line.row = next_line_++;
      line.widened = false;
      return;
    }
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
    for (int y = 0; y < height_ && y < last && !stopped_; ++y) {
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
        blend_rows(upper->wide.data(), lower->wide.data(), yFrac, row(y), size_t(window()) * size_t(comps_));
        look_at_page();
        if (alpha_) blend_rows(upper->alphaWide.data(), lower->alphaWide.data(), yFrac, alpha_row(y), size_t(window()));
      }
      ySrc += yStep;
    }
  }

  Source &source_;
  int comps_;
  bool alpha_;
  int srcWidth_, srcHeight_, width_, height_;
  int from_, to_;
  ColumnMap columns_;
  std::vector<uint8_t> line_, alphaLine_;
  uint8_t *data_ = nullptr, *alphaOut_ = nullptr;
  int first_ = 0;
  int chunk_ = 0;
  bool neverInterpolate_ = false;
  int next_line_ = 0;  // the next source row an interpolation reads
  std::function<void(int, int)> emit_;
  ProfiledColours *profiled_ = nullptr;
  bool repeatsOnly_ = false;
  bool stopped_ = false;
};

}  // namespace melv::print
