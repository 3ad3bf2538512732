// The rows of an image, a stencil mask, or an image's coverage from a
// stencil mask, as the renderer's sources hand them to its scalers: the
// strip drawing of images reads them a row at a time and scales only the
// strip's share, so what it reads must be what the renderer reads, down to
// what a row buffer holds where the data ends early.
#pragma once

#include <poppler/SplashOutputDev.h>
#include <poppler/Stream.h>

#include <cstdint>
#include <vector>

#include "page_image_rows.hpp"
#include "profiled_colours.hpp"
#include "strip_scaling.hpp"

class GfxImageColorMap;

namespace melv::print {

// A stencil mask's rows as the renderer's mask source gives them: 1 where
// the mask paints. Where the data ends the row buffer keeps the row before.
class MaskRows {
 public:
  MaskRows(Stream *str, int width, int height, bool invert);
  ~MaskRows() { str_->close(); }
  MaskRows(const MaskRows &) = delete;
  MaskRows &operator=(const MaskRows &) = delete;

  void read(uint8_t *row);
  // A row passed over is read all the same, the stream's rows in order.
  void skip(uint8_t *row) { read(row); }
  // Reads the rows left (an inline mask's data lies in the content).
  void drain();

 private:
  Stream *str_;
  ImageStream stream_;
  unsigned char flip_;
  int width_, height_, y_ = 0;
};

// An image's coverage from a stencil mask no larger than it, as the
// renderer makes it before drawing the image: the mask scaled, repeating
// its pixels, to the image's size plus one (its rule for a mask's pixels
// on a page) and cut to the image's size; fully covered or not at all.
// The image is at most INT_MAX - 8 pixels wide and INT_MAX - 1 high.
class StencilCoverage {
 public:
  StencilCoverage(Stream *str, int maskWidth, int maskHeight, bool invert, int width, int height);

  // Coverage of columns [from, to) of the image's row y; rows are asked
  // for in order.
  void row(int y, uint8_t *alpha, int from, int to);

 private:
  MaskRows rows_;
  // The mask rows' repeats down the image, by the Bresenham steps: the
  // current mask row serves image rows before `next_`.
  int maskHeight_, rowsEach_, rowsOver_, rowsDue_ = 0, next_ = 0;
  ColumnMap columns_;  // a mask column for each image column
  std::vector<uint8_t> line_;
};

// An image's rows as the renderer's image sources give them: one grey byte
// or red, green and blue bytes a pixel, and with mask colours or a stencil
// mask a coverage byte a pixel. A source with coverage converts each pixel
// on its own and, where the data ends, leaves its buffers as they were;
// one without converts a row at once where the colour map can and, where
// the data ends, gives zeros. Colours the renderer converts through a
// profile after scaling (`profiled`, profiled_colours.hpp) are given as
// the samples are, for the scaler to convert once it has scaled them
// (strip_scaler.hpp), and kept so. Given rows a page keeps
// (page_image_rows.hpp), it reads them instead of its data, or makes them
// whole as it reads.
class SourceRows {
 public:
  SourceRows(Stream *str, int width, int height, GfxImageColorMap *map, SplashColorMode mode, const int *maskColors,
             StencilCoverage *stencil = nullptr, ImageRowsUse kept = {}, ProfiledColours *profiled = nullptr);
  ~SourceRows() { str_->close(); }
  SourceRows(const SourceRows &) = delete;
  SourceRows &operator=(const SourceRows &) = delete;

  // Its rows come in order, each read once (strip_scaler.hpp).
  static constexpr bool kHeldWhole = false;

  bool has_alpha() const { return maskColors_ != nullptr || stencil_ != nullptr; }
  // The profile the scaled pixels go through, if any.
  ProfiledColours *scaled_colours() const { return profiled_; }

  // The next row, its columns [from, to) converted.
  void read(uint8_t *colour, uint8_t *alpha, int from, int to) { take(colour, alpha, from, to, true); }
  // The next row, which no scaled pixel takes: read, but not converted.
  void skip(uint8_t *colour, uint8_t *alpha, int from, int to) { take(colour, alpha, from, to, false); }
  // Reads the rows left (an inline image's data lies in the content).
  void drain();
  // Makes the rows kept for the strips after this one that are not made
  // yet; nothing unless it makes them.
  void finish_rows();
  // The image's rows the page keeps, made whole: read from them, or made
  // by finish_rows(); null where it keeps none.
  const ConvertedRows *whole_rows() const {
    if (kept_.replay != nullptr) return kept_.replay;
    const ConvertedRows *made = kept_.record;
    return made != nullptr && !made->ended && made->rows == made->height ? made : nullptr;
  }

 private:
  void take(uint8_t *colour, uint8_t *alpha, int from, int to, bool wanted);
  void read_alpha(const unsigned char *p, uint8_t *alpha, int from, int to);
  // Converts the next row's columns [from, to) (a profiled picture's
  // samples copied only where `wanted`); false, the buffers left as the
  // renderer's are, where the data has ended.
  bool convert(uint8_t *colour, uint8_t *alpha, int from, int to, bool wanted = true);
  // The row the renderer makes where the data has ended: zeros.
  void blank(uint8_t *colour);

  Stream *str_;
  ImageStream stream_;
  GfxImageColorMap *map_;
  bool grey_;
  const int *maskColors_;
  StencilCoverage *stencil_;
  int width_, height_, y_ = 0;
  std::vector<uint8_t> lookup_;
  ImageRowsUse kept_;
  ProfiledColours *profiled_;
};

}  // namespace melv::print
