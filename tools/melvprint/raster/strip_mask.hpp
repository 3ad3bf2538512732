// A stencil mask (an image mask painted in the fill colour, as a scanned
// page often is) drawn into a strip at the cost of the strip's share of it.
// Splash scales a mask whole for every strip it crosses; here only the
// strip's rows of the scaled mask are made, with Splash's own arithmetic
// (the same Bresenham steps and box sums), and laid as an image of the fill
// colour whose coverage is the mask, which Splash's pixel pipe treats as it
// treats the mask.
//
// Taken here: masks painted in one colour outside Type 3 glyphs, scaled,
// perhaps flipped top to bottom, turned a quarter, or under any other
// transform (turned, mirrored, skewed: only the strip's pixels are mapped
// into the scaled mask, a block of them at a time, from the mask's rows
// held whole). Others (pattern fills, glyph masks, which Splash places by
// another rule, masks of more than 64 MB of rows) are left to Splash.
#pragma once

#include <poppler/SplashOutputDev.h>

#include "strip_image.hpp"

class GfxState;
class Splash;
class Stream;

namespace melv::print {

// Draws the mask as SplashOutputDev::drawImageMask would draw it with
// `splash` (whose bitmap is in `mode`), reading `str` as it does, and says
// true; false, with nothing read, when the mask is not one drawn here.
// An upright mask's rows are found as `page` says (strip_image.hpp).
bool DrawMaskRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                  bool invert, bool inlineImg, const PagePlace &page = {});

}  // namespace melv::print
