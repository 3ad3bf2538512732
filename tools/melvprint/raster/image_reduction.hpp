// An image whose declared size is far beyond what the page can show of it,
// drawn at the resolution the page needs. Splash reads and converts every
// pixel of an image before it scales it: an image that declares
// 200,000 x 200,000 pixels costs 40 billion of them, though its data may
// end after a hundred bytes. Such an image is read through a stream of its
// pixels sampled at the page's resolution, one of its own pixels for each
// device pixel along each of its sides: rows between those sampled are
// passed over undecoded, and once the data ends every row left is the one
// the renderer makes of missing data, made once. Each row read polls the
// page's guard (page_guard.hpp), so a signal or the page's limit stops the
// reading too. Sampled values are kept as they are (palette indices,
// masks' bits), so the image looks as it would, less its detail.
//
// Only images of more than kReducedAbovePixels that hold at least four
// times the pixels the page shows of them are reduced; others are drawn as
// they are.
#pragma once

#include <memory>

class GfxImageColorMap;
class GfxState;
class Stream;

namespace melv::print {

inline constexpr double kReducedAbovePixels = 16e6;

// An image as poppler hands it to a device: its rows, size and colours
// (none for a mask).
struct ImageSource {
  Stream *str;
  int width, height;
  GfxImageColorMap *colorMap;
};

class ReducedImage {
 public:
  // The image of `width` x `height` pixels read from `str` under the
  // state's matrix: `colorMap` for a colour image, none for a mask (one
  // bit a pixel); an inline image's rows are all read by the stream's
  // close, as they lie in the page's content. Nothing (a false one) when
  // the image is drawn as it is.
  ReducedImage(GfxState *state, Stream *str, int width, int height, GfxImageColorMap *colorMap, bool inlineImg);
  ~ReducedImage();
  ReducedImage(const ReducedImage &) = delete;
  ReducedImage &operator=(const ReducedImage &) = delete;

  explicit operator bool() const { return stream_ != nullptr; }
  // The reduced image: its rows (eight bits a component, or a mask's one
  // bit a pixel), its size and its colours (with the decoding that gives the
  // same colours for the values kept).
  Stream *stream() const;
  int width() const { return width_; }
  int height() const { return height_; }
  GfxImageColorMap *colorMap() const { return colorMap_.get(); }
  // The reduced image, or `given` (the image it was made from) when none.
  ImageSource or_given(const ImageSource &given) const {
    return stream_ ? ImageSource{stream(), width_, height_, colorMap_.get()} : given;
  }

 private:
  class Rows;
  std::unique_ptr<Rows> stream_;
  std::unique_ptr<GfxImageColorMap> colorMap_;
  int width_ = 0, height_ = 0;
};

}  // namespace melv::print
