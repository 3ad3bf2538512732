// The colours of an image under an RGB colour profile, converted a source
// row at a time: one call to the colour library for each row, before
// scaling. Splash scales such an image's samples as they are (an RGB image
// under a profile whose alternate is RGB, without mask colours) and then
// converts every pixel of its scaled image through the profile, which the
// library works out anew for each at the cost of scaling a few hundred: 35
// million conversions a full-page photo at 600 dpi, 139 million at 1200.
// Here each source row is converted once a page, the way the renderer
// converts a line, and the converted rows are then scaled and kept like
// any picture's (page_image_rows.hpp): the cost is the picture's own
// pixels, however many colours it holds.
//
// The renderer hands the scaled bytes to the profile as its bitmap holds
// them, blue first, and lays the answer back the same way: its colours are
// the profile's answers for the samples read backwards, read backwards
// again, and so are those made here. Where the scaling only repeats source
// pixels (enlarged four times or more without interpolation, or not at
// all) the pixels are the renderer's own; where it averages or
// interpolates, they are averages of converted colours where the renderer
// converts averages of samples, which differ from its own only by the bend
// of the profile's curves between neighbouring samples: a level or two.
#pragma once

#include <splash/SplashTypes.h>

#include <cstdint>
#include <vector>

class GfxImageColorMap;

namespace melv::print {

// Whether the renderer, drawing into a bitmap in `mode`, converts an
// image's colours through its profile after scaling (in colour, the
// strips' only kind that draws such an image).
bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors);

class ProfiledColours {
 public:
  explicit ProfiledColours(GfxImageColorMap &map) : map_(map) {}

  // Converts `count` pixels of `samples` (red, green and blue as read) into
  // `out`, the colours the renderer draws for them, red first. False, with
  // nothing written, once the page is stopped (page_guard.hpp).
  bool convert(const uint8_t *samples, uint8_t *out, int count);

 private:
  GfxImageColorMap &map_;
  std::vector<uint8_t> asked_, answered_;
  bool stopped_ = false;
};

}  // namespace melv::print
