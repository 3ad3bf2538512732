// How a function, axial or radial shading is drawn, the same way by the
// list, the strips and the whole page. The renderer draws one pixel by
// pixel, each pixel's colour worked out on its own (some 40-120 ns a pixel
// here), or declines it, and the library cuts it into fills of one colour
// each (some milliseconds a shading, then next to nothing a pixel). Pixel
// by pixel is cheaper for a small shading, whose fills cost every strip
// they reach the cut of the whole shading; fills for a large one, such as a
// page's background. The two cost the same near a million pixels.
#pragma once

#include <poppler/GfxState.h>

#include <cmath>

namespace melv::print {

inline constexpr double kMostPixelsShadedByPixel = 1 << 20;

// Whether the shading about to be drawn under `state` is drawn pixel by
// pixel: the clip's box, on the device, holds few enough pixels.
inline bool ShadedPixelByPixel(GfxState *state) {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
  const double pixels = (xMax - xMin) * (yMax - yMin);
  return std::isfinite(pixels) && pixels <= kMostPixelsShadedByPixel;
}

}  // namespace melv::print
