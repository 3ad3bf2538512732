// The speed pages' photo (see photo.hpp).
#include "photo.hpp"

// jpeglib.h takes FILE and size_t as declared.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace melv::sample {

std::vector<uint8_t> PhotoPixels(int width, int height, PhotoInk ink, uint32_t seed) {
  const int components = PhotoComponents(ink);
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(components));
  Sequence grain{seed};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double light = 0.5 + 0.25 * std::sin(u * 9 + v * 4) + 0.2 * std::cos(v * 13 - u * 3);
      const double noise = (grain.next() - 0.5) * 0.08;
      const double c[3] = {light + 0.2 * std::sin(v * 7), light * (0.7 + 0.3 * u), light * (1.1 - v * 0.6)};
      double level[4] = {};
      for (int k = 0; k < 3; ++k) level[k] = std::clamp((ink == PhotoInk::kGreyRgb ? light : c[k]) + noise, 0.0, 1.0);
      if (ink == PhotoInk::kCmyk) {
        // Black takes what the three inks share.
        const double black = 1 - std::max({level[0], level[1], level[2]});
        for (int k = 0; k < 3; ++k) level[k] = black < 1 ? (1 - level[k] - black) / (1 - black) : 0;
        level[3] = black;
      }
      uint8_t *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components)];
      for (int k = 0; k < components; ++k) p[k] = uint8_t(std::lround(level[k] * 255));
    }
  return pixels;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t> &pixels, int width, int height, PhotoInk ink) {
  const int components = PhotoComponents(ink);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = ink == PhotoInk::kCmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t(width) * size_t(components);
  while (info.next_scanline < info.image_height) {
    auto *row = const_cast<uint8_t *>(&pixels[size_t(info.next_scanline) * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

}  // namespace melv::sample
