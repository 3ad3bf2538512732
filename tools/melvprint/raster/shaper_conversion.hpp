// A profile made of curves and matrices (an RGB matrix/shaper profile into
// the renderer's sRGB), converted to the same bytes as the library gives
// the renderer, at a fraction of its cost. The renderer's transform keeps
// the library's pipeline as read (no resampled table): each pixel goes
// through the input curves (powers), the matrices in double and the output
// curves (powers again), as floats between stages, then to 16 and 8 bits.
// Here the input curves are looked up (256 levels a channel, worked out by
// the library's own stages), the matrices are summed in the library's order,
// and each output byte is found among the 255 inputs at which the output
// curve's byte steps (found by the library's own stage). Anything else in a
// pipeline, or any answer unlike the library's on the colours tried when
// made, leaves the conversion to the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GfxImageColorMap;

namespace melv::print {

class ShaperConversion {
 public:
  // The conversion of `map`'s 8-bit samples as its getRGBLine converts
  // them, or null where it cannot be made here.
  static std::unique_ptr<ShaperConversion> Make(GfxImageColorMap &map);

  // `count` pixels of three bytes in place.
  void convert(uint8_t *pixels, size_t count) const;

  struct Matrix {
    std::array<double, 9> terms;
    std::array<double, 3> offset;
    bool hasOffset;
  };
  struct OutputCurve;  // the library's stages after the matrices

 private:
  ShaperConversion() = default;
  uint8_t output(int channel, float x) const;

  std::array<std::array<float, 256>, 3> input_{};
  std::vector<Matrix> matrices_;
  // Per channel: the least input at which the output byte reaches k + 1,
  // in the range [kLow, kHigh]; outside it the library's stage is asked.
  std::array<std::array<float, 255>, 3> steps_{};
  // Per channel, for each of kBuckets even parts of [kFrom, kTo): how many
  // steps lie below it, from which a byte is found in a step or two.
  static constexpr int kBuckets = 32768;
  static constexpr float kFrom = -1.0f, kTo = 2.0f;
  std::array<std::vector<uint8_t>, 3> below_;
  std::shared_ptr<OutputCurve> curve_;
};

}  // namespace melv::print
