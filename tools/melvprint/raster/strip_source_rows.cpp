// Image and mask rows as the renderer reads them (see strip_source_rows.hpp).
#include "strip_source_rows.hpp"

#include <poppler/GfxState.h>

#include <cstring>

namespace melv::print {

// The stream gives one unpacked one-bit sample a pixel, and flip_ is XORed into each: with invert
// false a 0 sample becomes 1 (paints), with invert true samples pass unchanged.
MaskRows::MaskRows(Stream *str, int width, int height, bool invert)
    : str_(str), stream_(str, width, 1, 1), flip_(invert ? 0 : 1), width_(width), height_(height) {
  // reset() must come before the first getLine().
  stream_.reset();
}

void MaskRows::read(uint8_t *row) {
  // Past the last row, or where getLine() gives null, neither the row nor y_ changes, so the
  // caller's buffer keeps the row before.
  if (y_ == height_) return;
  const unsigned char *p = stream_.getLine();
  if (p == nullptr) return;
  for (int x = 0; x < width_; ++x) row[x] = p[x] ^ flip_;
  ++y_;
}

void MaskRows::drain() {
  // Each row left is fetched and dropped so that the stream ends past the mask's data.
  for (; y_ < height_; ++y_) stream_.getLine();
}

// The mask's rows are spread over height + 1 image rows: rowsEach_ rows each, and the remainder
// rowsOver_ handed out one extra row at a time. Example: a mask 3 high over an image 7 high gives
// 8 / 3, so 2 rows each and 2 over.
StencilCoverage::StencilCoverage(Stream *str, int maskWidth, int maskHeight, bool invert, int width, int height)
    : rows_(str, maskWidth, maskHeight, invert), maskHeight_(maskHeight), rowsEach_((height + 1) / maskHeight),
      rowsOver_((height + 1) % maskHeight), columns_(MapColumns(maskWidth, width + 1, 0, width, false)),
      line_(size_t(maskWidth), 0) {}

void StencilCoverage::row(int y, uint8_t *alpha, int from, int to) {
  // Mask rows are read until the current one covers y. For the 3-high mask over 7 rows, rowsDue_
  // goes 2, 4 then 1, 3 then 0, so next_ goes 2, 5, 8, covering all eight rows.
  while (y >= next_) {
    rows_.read(line_.data());
    int rows = rowsEach_;
    if ((rowsDue_ += rowsOver_) >= maskHeight_) {
      rowsDue_ -= maskHeight_;
      ++rows;
    }
    next_ += rows;
  }
  // Each image column takes the mask column the map starts it at; any non-zero sample covers it
  // fully.
  for (int x = from; x < to; ++x) alpha[x] = line_[size_t(columns_.starts[size_t(x)])] != 0 ? 0xFF : 0x00;
}

SourceRows::SourceRows(Stream *str, int width, int height, GfxImageColorMap *map, SplashColorMode mode,
                       const int *maskColors, StencilCoverage *stencil, ImageRowsUse kept, ProfiledColours *profiled)
    : str_(str), stream_(str, width, map->getNumPixelComps(), map->getBits()), map_(map),
      grey_(mode == splashModeMono1 || mode == splashModeMono8), maskColors_(maskColors), stencil_(stencil),
      width_(width), height_(height), kept_(kept), profiled_(profiled) {
  // When replaying, the stream is never reset or read; take() copies the kept rows instead.
  if (kept_.replay != nullptr) return;
  stream_.reset();
  // One-component images: a table of the levels.
  if (map->getNumPixelComps() == 1) {
    // Samples arrive unpacked as 0 to 2^bits - 1, so 8 bits gives 256 entries, three bytes each
    // unless grey; convert() indexes the table by the sample alone.
    const int levels = 1 << map->getBits();
    lookup_.resize(size_t(levels) * (grey_ ? 1 : 3));
    for (int i = 0; i < levels; ++i) {
      const auto pixel = static_cast<unsigned char>(i);
      if (grey_) {
        GfxGray gray;
        map->getGray(&pixel, &gray);
        lookup_[size_t(i)] = colToByte(gray);
      } else {
        GfxRGB rgb;
        map->getRGB(&pixel, &rgb);
        lookup_[3 * size_t(i)] = colToByte(rgb.r);
        lookup_[3 * size_t(i) + 1] = colToByte(rgb.g);
        lookup_[3 * size_t(i) + 2] = colToByte(rgb.b);
      }
    }
  }
}

void SourceRows::read_alpha(const unsigned char *p, uint8_t *alpha, int from, int to) {
  if (stencil_ != nullptr) {
    stencil_->row(y_, alpha, from, to);
    return;
  }
  // A pixel is 0 only when every component lies within its [min, max] pair in maskColors_; one
  // component outside makes it 0xFF. Example: with one component and the pair {0, 10}, sample 5
  // gives 0 and 20 gives 0xFF.
  const int comps = map_->getNumPixelComps();
  for (int x = from; x < to; ++x) {
    uint8_t a = 0;
    for (int i = 0; i < comps; ++i)
      if (p[x * comps + i] < maskColors_[2 * i] || p[x * comps + i] > maskColors_[2 * i + 1]) {
        a = 0xFF;
        break;
      }
    alpha[x] = a;
  }
}

void SourceRows::take(uint8_t *colour, uint8_t *alpha, int from, int to, bool wanted) {
  if (y_ == height_) return;
  // Columns [from, to) of a kept row.
  const auto copy = [&](const ConvertedRows &rows, int y) {
    const size_t comps = size_t(rows.comps), width = size_t(to - from);
    std::memcpy(colour + comps * size_t(from), rows.colour_row(y) + comps * size_t(from), comps * width);
    if (has_alpha()) std::memcpy(alpha + from, rows.coverage_row(y) + from, width);
  };
  if (const ConvertedRows *rows = kept_.replay; rows != nullptr) {
    copy(*rows, y_++);
    return;
  }
  ConvertedRows *rows = kept_.record;
  // When there is nothing to record, or recording has ended, the row goes straight into the
  // caller's buffers.
  if (rows == nullptr || rows->ended) {
    convert(colour, alpha, from, to, wanted);
    return;
  }
  // The whole row, for the strips after this one.
  const int y = y_;
  if (!convert(rows->colour_row(y), has_alpha() ? rows->coverage_row(y) : nullptr, 0, width_)) {
    rows->ended = true;
    if (!has_alpha()) blank(colour);
    return;
  }
  // rows counts the rows made; whole_rows() wants it to equal the height.
  rows->rows = y_;
  copy(*rows, y);
}

void SourceRows::blank(uint8_t *colour) {
  const size_t comps = grey_ ? 1 : 3;
  std::memset(colour, 0, size_t(width_) * comps);
}

void SourceRows::finish_rows() {
  ConvertedRows *rows = kept_.record;
  if (rows == nullptr) return;
  // convert() advances y_, so each pass sets rows to the count made; a failed row ends both
  // recording and the loop.
  for (; !rows->ended && y_ < height_; rows->rows = y_)
    if (!convert(rows->colour_row(y_), has_alpha() ? rows->coverage_row(y_) : nullptr, 0, width_)) rows->ended = true;
}

bool SourceRows::convert(uint8_t *colour, uint8_t *alpha, int from, int to, bool wanted) {
  unsigned char *p = stream_.getLine();
  const int comps = map_->getNumPixelComps();
  if (p == nullptr) {
    if (!has_alpha()) blank(colour);
    return false;
  }
  // Coverage is read before y_ advances, because a stencil's row() takes y_ as the image row.
  if (has_alpha()) read_alpha(p, alpha, from, to);
  ++y_;
  // With a table there is one component a pixel, and p is not yet offset, so p[x] is column x.
  if (!lookup_.empty()) {
    if (grey_) {
      for (int x = from; x < to; ++x) colour[x] = lookup_[p[x]];
    } else {
      for (int x = from; x < to; ++x) std::memcpy(colour + 3 * x, &lookup_[3 * size_t(p[x])], 3);
    }
    return true;
  }
  p += from * comps;
  // For a profile, raw samples are copied three bytes a column and only where wanted; a skipped
  // row leaves colour as it was.
  if (profiled_ != nullptr) {
    // Scaled as they are, converted after.
    if (wanted) std::memcpy(colour + 3 * from, p, 3 * size_t(to - from));
  } else if (grey_) {
    for (int x = from; x < to; ++x, p += comps) {
      GfxGray gray;
      map_->getGray(p, &gray);
      colour[x] = colToByte(gray);
    }
  } else if (!has_alpha() && map_->useRGBLine()) {
    map_->getRGBLine(p, colour + 3 * from, to - from);
  } else {
    for (int x = from; x < to; ++x, p += comps) {
      GfxRGB rgb;
      map_->getRGB(p, &rgb);
      colour[3 * x] = colToByte(rgb.r);
      colour[3 * x + 1] = colToByte(rgb.g);
      colour[3 * x + 2] = colToByte(rgb.b);
    }
  }
  return true;
}

void SourceRows::drain() {
  if (kept_.replay != nullptr) return;
  // The kept rows are finished from the remaining data before the rest of that data is dropped.
  finish_rows();
  for (; y_ < height_; ++y_) stream_.getLine();
}

}  // namespace melv::print
