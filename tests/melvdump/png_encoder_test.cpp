// The pictures' PNG encoder: what libpng decodes from its files is the
// picture handed over, grey or R, G, B, from one pixel to pictures whose
// rows reach the compressor in several calls, and an encoder used again
// for a smaller picture carries nothing over from the larger one: the same
// picture makes the same file however it is handed over.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "png_encoder.hpp"

namespace melv::test {
namespace {

namespace png_encoder_test {

struct Picture {
  std::uint32_t width, height;
  int channels;
  std::vector<std::uint8_t> pixels;  // rows top down
};

// Mostly white with runs of text-like greys and a few noisy rows, the way
// page pictures look; `seed` varies it.
Picture Made(std::uint32_t width, std::uint32_t height, int channels, unsigned seed) {
  Picture p{width, height, channels, std::vector<std::uint8_t>(std::size_t{width} * height * channels, 0xFF)};
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const std::size_t row = i / (std::size_t{width} * channels);
    if (row % 7 == 3) p.pixels[i] = static_cast<std::uint8_t>(state >> 24);                 // noise
    else if ((i / 13) % 5 == 0) p.pixels[i] = static_cast<std::uint8_t>((i * 17) & 0xFF);  // greys
  }
  return p;
}

std::string_view Encode(dump::PngEncoder &encoder, const Picture &p) {
  encoder.start(p.width, p.height, p.channels);
  const std::size_t row = std::size_t{p.width} * p.channels;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    std::uint8_t *out = encoder.next_row();
    std::copy_n(p.pixels.data() + y * row, row, out);
  }
  return encoder.finish();
}

// libpng's reading of a file (it checks every chunk's CRC and the zlib
// stream's checksum): the picture, or why not.
testing::AssertionResult DecodesTo(std::string_view file, const Picture &want) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
    return testing::AssertionFailure() << "libpng: " << image.message;
  const png_uint_32 format = want.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  if (image.format != format || image.width != want.width || image.height != want.height) {
    png_image_free(&image);
    return testing::AssertionFailure() << "a " << image.width << " x " << image.height << " picture of format "
                                       << image.format;
  }
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    return testing::AssertionFailure() << "libpng: " << image.message;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != want.pixels[i])
      return testing::AssertionFailure() << "byte " << i << " is " << int{pixels[i]} << ", not "
                                         << int{want.pixels[i]};
  return testing::AssertionSuccess();
}

TEST(PngEncoder, LibpngReadsBackEveryPicture) {
  struct Case {
    std::uint32_t width, height;
    int channels;
    const char *why;
  };
  const Case cases[] = {
      {700, 300, 3, "a colour picture in several calls"},
      {1, 1, 1, "one grey pixel"},
      {1, 1, 3, "one colour pixel"},
      {5, 3, 3, "rows of an odd length"},
      {1190, 400, 1, "a grey picture handed to the compressor in two calls"},
      {100'000, 2, 3, "rows longer than a call's share"},
      {200, 2000, 1, "a picture after one of longer rows: its rows reach the compressor in calls of the same size"},
  };
  dump::PngEncoder encoder;
  unsigned seed = 0;
  for (const Case &c : cases) {
    const Picture picture = Made(c.width, c.height, c.channels, ++seed);
    EXPECT_TRUE(DecodesTo(Encode(encoder, picture), picture)) << c.why;
    // An encoder that made other pictures first makes the same file as a
    // fresh one.
    dump::PngEncoder fresh;
    const std::string file(Encode(fresh, picture));
    EXPECT_TRUE(Encode(encoder, picture) == file) << c.why;
    // So does a picture whose rows the caller holds, handed over at once.
    std::vector<std::uint8_t> rows;
    const std::size_t row = std::size_t{c.width} * c.channels;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      rows.push_back(0);
      rows.insert(rows.end(), picture.pixels.begin() + y * row, picture.pixels.begin() + (y + 1) * row);
    }
    EXPECT_TRUE(encoder.encode(rows.data(), c.width, c.height, c.channels) == file) << c.why << ", handed over at once";
  }
}

TEST(PngEncoder, AllWhiteCompressesToLittle) {
  dump::PngEncoder encoder;
  Picture white{1190, 1703, 1, std::vector<std::uint8_t>(std::size_t{1190} * 1703, 0xFF)};
  const std::string_view file = Encode(encoder, white);
  EXPECT_TRUE(DecodesTo(file, white));
  EXPECT_LT(file.size(), 64u * 1024) << "a white A4 page at 150 dpi";
}

TEST(PngEncoder, ARowShortIsNoFile) {
  dump::PngEncoder encoder;
  encoder.start(4, 3, 1);
  encoder.next_row();
  encoder.next_row();
  EXPECT_TRUE(encoder.finish().empty());
}

}  // namespace png_encoder_test

}  // namespace
}  // namespace melv::test
