// A PNG picture read back (by cairo) so that a test can check what was
// drawn: its size and the colours of its pixels, counted over a rectangle.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "plat/gdi.h"

namespace melv::test {

class PngPicture {
 public:
  explicit PngPicture(const std::string &path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface_);
    width_ = cairo_image_surface_get_width(surface_);
    height_ = cairo_image_surface_get_height(surface_);
  }
  ~PngPicture() { cairo_surface_destroy(surface_); }
  PngPicture(const PngPicture &) = delete;
  PngPicture &operator=(const PngPicture &) = delete;

  bool read() const { return width_ > 0 && height_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel's colour as the drawing gave it (an opaque picture).
  COLORREF pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const unsigned char *row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t argb = 0;
    std::memcpy(&argb, row + x * 4, 4);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }

  // How many pixels of the rectangle (clipped to the picture) have the
  // colour, or with `other` set, any other colour.
  int count(COLORREF colour, RECT area, bool other = false) const {
    int n = 0;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height_; ++y)
      for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width_; ++x)
        n += (pixel(x, y) == colour) != other ? 1 : 0;
    return n;
  }
  RECT whole() const { return RECT{0, 0, width_, height_}; }

  // The rows from the first to the last that hold the colour; an empty
  // span (first > last) when none does.
  std::pair<int, int> rows_with(COLORREF colour) const {
    int first = height_, last = -1;
    for (int y = 0; y < height_; ++y) {
      if (count(colour, RECT{0, y, width_, y + 1}) == 0) continue;
      if (first > y) first = y;
      last = y;
    }
    return {first, last};
  }

 private:
  cairo_surface_t *surface_;
  int width_ = 0, height_ = 0;
};

}  // namespace melv::test
