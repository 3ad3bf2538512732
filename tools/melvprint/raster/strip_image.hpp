// An image drawn into a strip at the cost of the strip's share of
// it. Splash scales an image whole, to its size on the page, and then lays
// the scaled rows that the clip lets through; a strip lets through a few
// hundred rows, so each strip the image crosses paid for the whole image.
// Here only the scaled rows the strip can show are made, with Splash's own
// arithmetic counted from the image's first row (the same Bresenham steps,
// box sums and interpolation weights, the same colour conversion of the
// source rows), and laid by Splash's own blit: the strip's pixels are the
// same rows of the whole-page rendering, and a strip holds at most its own
// rows of the scaled image.
//
// Taken here: images scaled, perhaps flipped top to bottom, turned a
// quarter, or under any other transform (turned by another angle,
// mirrored, skewed: strip_transformed_image.cpp), their colours through a
// colour profile too (profiled_colours.hpp); a few the
// renderer sizes another way are left to Splash. The placing and drawing
// serve masked images too (strip_masked_image.hpp), whose rows come from
// sources of their own.
#pragma once

#include <poppler/SplashOutputDev.h>

#include "page_image_rows.hpp"
#include "strip_scaling.hpp"

class GfxImageColorMap;
class GfxState;
class Splash;
class Stream;

namespace melv::print {

// Draws the image as SplashOutputDev::drawImage would draw it with
// `splash` (whose bitmap is in `mode`), reading `str` as it does, and says
// true; false, with nothing read, when the image is not one drawn here.
// With `readAll` the rows the strip does not show are read too (an inline
// image's data lies in the content; a named one's end is seen so).
// With `kept`, the rows come from those the page keeps, or are made whole
// for them (page_image_rows.hpp).
// Where a strip lies on its page: the page's own matrix for the state the
// strip's device is given (null where it is not known) and the page rows
// above the strip's bitmap. An upright image's rows are found by the
// page's sums and moved onto the strip by whole rows, so that an edge on a
// pixel's boundary falls on the row a drawing of the whole page puts it
// on: the strip's matrix, moved up by its rows, rounds its sums otherwise.
struct PagePlace {
  const double *ctm = nullptr;
  int rows = 0;
};
// The rows [y0, y1) an upright image of the renderer's matrix `mat` covers
// (as the renderer finds them), on the strip `page` says.
void PlaceRows(const SplashCoord *mat, const PagePlace &page, int &y0, int &y1);

bool DrawImageRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, bool readAll,
                   ImageRowsUse kept = {}, const PagePlace &page = {});

class SourceRows;

// Where the renderer lays an image of some size under the state's matrix:
// turned a quarter, under another transform, or upright over columns from
// x0 and rows [y0, y1), scaled to scaledWidth x scaledHeight and perhaps
// turned over after.
struct ImagePlace {
  bool turned = false;
  QuarterTurn turn;
  bool transformed = false;
  Transformed transform;
  bool flipped = false;
  int x0 = 0, y0 = 0, y1 = 0, scaledWidth = 0, scaledHeight = 0;
  // Upright rows laid by copying them where the renderer's blit would
  // store each pixel as it is (no transparency, blend, transfer or clip
  // path): the same pixels without a call each.
  bool direct = false;
};
// False when an image of width x height drawn into a bitmap in `mode`
// is not one drawn here.
bool PlaceImage(Splash &splash, SplashColorMode mode, GfxState *state, int width, int height, ImagePlace &place,
                const PagePlace &page = {});
// Draws the strip's share of an image placed so, its rows read from
// `source`, as the renderer's image drawing does (the rows the strip needs
// read, and no more).
void DrawPlacedImage(Splash &splash, SplashColorMode mode, const ImagePlace &place, SourceRows &source, int width,
                     int height, bool interpolate);

// Reads an image's rows off `str` without drawing them (an inline image's
// data lies in the page's content and is skipped so).
void SkipImage(Stream *str, int width, int height, GfxImageColorMap *colorMap, bool inlineImg);

}  // namespace melv::print
