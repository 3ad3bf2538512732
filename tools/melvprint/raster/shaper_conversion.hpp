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

class GfxImageColorMap;

namespace melv::print {

class ShaperConversion {
 public:
  // The conversion of `map`'s 8-bit samples as its getRGBLine converts
  // them, or null where it cannot be made here. The profile's part is
  // made once and kept for the profile's next pictures (a few profiles).
  static std::unique_ptr<ShaperConversion> Make(GfxImageColorMap &map);

  // `count` pixels of three bytes in place.
  void convert(uint8_t *pixels, size_t count) const;

  struct Profiled;  // the profile's part

 private:
  ShaperConversion() = default;

  std::shared_ptr<const Profiled> profiled_;
  // The colour map's bytes through the input curves.
  std::array<std::array<float, 256>, 3> input_{};
};

}  // namespace melv::print
