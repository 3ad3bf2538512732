// A picture's pixels as a test reads them back from its PNG.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace melv::test {

// A picture's pixels, R, G, B each a 32-bit word; none when it cannot be read.
inline std::vector<std::uint32_t> PicturePixels(const std::string &path) {
  std::vector<std::uint32_t> pixels;
  cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS)
    for (int y = 0; y < cairo_image_surface_get_height(png); ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(png) +
                                                                 y * cairo_image_surface_get_stride(png));
      for (int x = 0; x < cairo_image_surface_get_width(png); ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
  cairo_surface_destroy(png);
  return pixels;
}

}  // namespace melv::test
