// What the speed pages draw from: a fixed sequence of numbers, and a
// photo's pixels made from it (smooth shapes of light and colour with
// grain) with their JPEG, so every build gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace melv::sample {

// A fixed sequence of numbers in [0, 1).
struct Sequence {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

// A photo's samples: RGB, RGB whose three samples are the same grey, or
// CMYK, 8 bits each.
enum class PhotoInk { kRgb, kGreyRgb, kCmyk };

inline int PhotoComponents(PhotoInk ink) { return ink == PhotoInk::kCmyk ? 4 : 3; }

// A photo of `width` x `height` pixels, row by row; another `seed` gives
// other grain.
std::vector<uint8_t> PhotoPixels(int width, int height, PhotoInk ink, uint32_t seed = 3);

// The same scene as a camera gives it, RGB: each sample's own noise of
// `sigma` levels (normally distributed), as a sensor's grain is.
std::vector<uint8_t> CameraPixels(int width, int height, double sigma, uint32_t seed = 3);

// RGB pixels each of a colour of its own, drawn at random.
std::vector<uint8_t> RandomPixels(int width, int height, uint32_t seed = 3);

// Those pixels as a JPEG of quality 85.
std::vector<uint8_t> Jpeg(const std::vector<uint8_t> &pixels, int width, int height, PhotoInk ink);

}  // namespace melv::sample
