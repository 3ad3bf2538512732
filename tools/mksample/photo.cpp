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

namespace {

// The scene's colour at (u, v) of the picture (each from 0 to 1), red,
// green and blue from 0 to 1 or a little past; its light.
double Scene(double u, double v, double colour[3]) {
  // Light stays between 0.05 and 0.95. Red can reach -0.15 to 1.15 and blue up to about 1.045, so
  // callers clamp the values.
  const double light = 0.5 + 0.25 * std::sin(u * 9 + v * 4) + 0.2 * std::cos(v * 13 - u * 3);
  colour[0] = light + 0.2 * std::sin(v * 7);
  colour[1] = light * (0.7 + 0.3 * u);
  colour[2] = light * (1.1 - v * 0.6);
  return light;
}

}  // namespace

// Each pixel takes one noise draw that is shared by its three channels. For the grey ink, all
// three channels follow the light instead of the colour.
std::vector<uint8_t> PhotoPixels(int width, int height, PhotoInk ink, uint32_t seed) {
  const int components = PhotoComponents(ink);
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(components));
  Sequence grain{seed};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double c[3];
      const double light = Scene(double(x) / width, double(y) / height, c);
      const double noise = (grain.next() - 0.5) * 0.08;
      double level[4] = {};
      for (int k = 0; k < 3; ++k) level[k] = std::clamp((ink == PhotoInk::kGreyRgb ? light : c[k]) + noise, 0.0, 1.0);
      if (ink == PhotoInk::kCmyk) {
        // Black takes what the three inks share.
        const double black = 1 - std::max({level[0], level[1], level[2]});
        for (int k = 0; k < 3; ++k) level[k] = black < 1 ? (1 - level[k] - black) / (1 - black) : 0;
        level[3] = black;
      }
      // Samples are interleaved row by row, `components` to a pixel. The arithmetic is done in
      // size_t so that large pages do not overflow int.
      uint8_t *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components)];
      for (int k = 0; k < components; ++k) p[k] = uint8_t(std::lround(level[k] * 255));
    }
  return pixels;
}

std::vector<uint8_t> CameraPixels(int width, int height, double sigma, uint32_t seed) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  Sequence grain{seed};
  // Normally distributed noise, two values from each pair of uniform ones.
  double spare = 0;
  bool hasSpare = false;
  // Box–Muller turns each pair of uniform draws into two normal values. The second value waits in
  // `spare` for the next call.
  const auto noise = [&] {
    if (hasSpare) {
      hasSpare = false;
      return spare;
    }
    // Taking 1 - next() keeps a uniform draw of 0 from reaching log(0).
    const double u = 1 - grain.next(), v = grain.next();
    const double r = std::sqrt(-2 * std::log(u));
    spare = r * std::sin(2 * M_PI * v);
    hasSpare = true;
    return r * std::cos(2 * M_PI * v);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double c[3];
      Scene(double(x) / width, double(y) / height, c);
      uint8_t *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // Each channel gets its own draw, so this makes three noise calls per pixel. `sigma` is
      // measured in 0–255 sample steps and is applied before clamping.
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c[k] * 255 + sigma * noise(), 0.0, 255.0)));
    }
  return pixels;
}

std::vector<uint8_t> RandomPixels(int width, int height, uint32_t seed) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  Sequence random{seed};
  for (uint8_t &sample : pixels) sample = uint8_t(random.next() * 256);
  return pixels;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t> &pixels, int width, int height, PhotoInk ink) {
  const int components = PhotoComponents(ink);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // The destination is set before the image fields and the defaults, and jpeg_set_defaults must
  // follow in_color_space because it picks its settings from that field.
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
    // libjpeg takes rows through non-const pointers, hence the cast over the caller's pixels.
    auto *row = const_cast<uint8_t *>(&pixels[size_t(info.next_scanline) * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The buffer that jpeg_mem_dest filled is copied out and then released with free.
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

}  // namespace melv::sample
