// The colours of an image under an RGB colour profile, converted as the
// renderer converts them: after scaling. Splash scales such an image's
// samples as they are (an RGB image under a profile whose alternate is
// RGB, without mask colours), averaging or interpolating neighbouring
// samples, and then hands each pixel of its scaled image to the profile.
// A profile's curves bend, so the colour of an average of samples is not
// the average of their colours: converting before scaling moves every
// interpolated or averaged pixel (dozens of levels under a wide-gamut
// profile with steep curves). So the strips scale the samples as the
// renderer does (strip_scaler.hpp) and convert the scaled pixels here.
//
// The renderer hands the profile a scaled pixel's bytes as its bitmap
// holds them, blue first, and lays the answer back the same way; so is it
// done here. The library works out each conversion anew at the cost of
// scaling a few hundred pixels: a full-page photo at 600 dpi is 35 million
// of them. A scaled photo repeats its colours (each source pixel enlarged
// or its neighbours blended in few steps), so each colour's answer is kept
// in a table the pixels look up first, and only the colours not in it go
// to the library, many in one call.
#pragma once

#include <splash/SplashTypes.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "shaper_conversion.hpp"

class GfxImageColorMap;

namespace melv::print {

// Whether the renderer, drawing into a bitmap in `mode`, converts an
// image's colours through its profile after scaling (in colour, the
// strips' only kind that draws such an image).
bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors);

class ProfiledColours {
 public:
  explicit ProfiledColours(GfxImageColorMap &map);
  ~ProfiledColours();
  ProfiledColours(const ProfiledColours &) = delete;
  ProfiledColours &operator=(const ProfiledColours &) = delete;

  // Converts `count` scaled pixels (three bytes each, as the bitmap holds
  // them) in place into the colours the renderer draws for them. False
  // once the page is stopped (page_guard.hpp), which may leave them part
  // converted.
  bool convert_scaled(uint8_t *pixels, size_t count);
  // The same for `count` source pixels (red first, as read), which a
  // scaling only repeats.
  bool convert_samples(uint8_t *pixels, size_t count);

 private:
  struct Answer {
    uint32_t asked;  // the pixel's bytes, with kKnown set once answered
    uint32_t answer;
  };
  static constexpr uint32_t kKnown = 1u << 24;
  // Pixels converted between two looks at the page.
  static constexpr size_t kPiecePixels = size_t{1} << 16;
  struct Missed {
    uint32_t pixel, asked;
  };

  void convert_piece(uint8_t *pixels, size_t count);

  GfxImageColorMap &map_;
  // Where the profile is curves and matrices: every pixel converted here.
  std::unique_ptr<ShaperConversion> shaper_;
  std::unique_ptr<Answer[]> table_;
  std::vector<uint8_t> asked_, answered_;
  std::vector<Missed> missed_;
  bool stopped_ = false;
};

}  // namespace melv::print
