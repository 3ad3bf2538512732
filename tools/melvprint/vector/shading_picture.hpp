// A PDF shading (axial, radial, function-based, triangle or patch mesh)
// drawn as one picture for the vector route, so that its blend prints
// without the seams of pieces: the colours as an image of its own
// resolution, and the printer dots it paints. The image has a pixel for
// every kShadingDots x kShadingDots dots (150 or 300 dpi, smooth for a
// blend, its 8-bit grey a sixteenth of the dots' bytes), and is one pixel
// across a direction its colours do not change in (then a pixel a dot
// along the other). The dots: every dot whose centre the shading paints;
// only a shading that may leave some of its box unpainted (no extension, a
// mesh's outline) has them tested.
#pragma once

#include <cstdint>
#include <vector>

#include "plat/driver_host.h"

class GfxState;
class GfxShading;

namespace melv::print {

inline constexpr LONG kShadingDots = 4;

struct ShadingPicture {
  RECTL box{};                 // the dots it covers on the page
  LONG width = 0, height = 0;  // the image's pixels, laid over the box
  std::vector<uint8_t> bgr;    // rows of width x (blue, green, red)
  bool paintsAll = false;      // every dot of the box, else:
  std::vector<RECTL> painted;  // the rows' runs of dots it paints
  bool partial = false;        // a mesh too intricate to draw whole
};

enum class ShadingDrawn {
  picture,    // the picture is made (it may paint no dot)
  nothing,    // no part of it falls within the box
  too_large,  // its box holds more dots than are tested
};

// Draws `shading` as the state's matrix and `offset` (from the page's
// device pixels to the printable area's) place it, within `within` (the
// clip's bounds).
ShadingDrawn DrawShading(GfxState *state, GfxShading *shading, POINTL offset, const RECTL &within,
                         ShadingPicture &picture);

}  // namespace melv::print
