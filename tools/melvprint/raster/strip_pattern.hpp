// A tiling pattern's fill drawn into a strip at the cost of the strip's
// share of it. The renderer draws the pattern's cell into a bitmap of its
// own and then draws an image of the cell repeated over the whole fill,
// scaled to its size on the page; a strip lets through a few hundred rows,
// so each strip paid for the whole fill (a page-sized image scaled twenty
// times). Here the cell is the renderer's own, drawn once a page (the
// strips' device draws it as the renderer does, and keeps it: see
// StripDevice::tilingPatternFill), and only the rows of the repeated image
// the strip can show are made, with the renderer's own sums (its cell
// size, repeats and matrix; its scaler's steps, the image's rows counted
// from its first) and laid by its blit: the strip's pixels are the same
// rows of the whole-page rendering.
//
// Taken here: fills whose image of cells is upright, drawn scaled and
// turned over (the page's usual matrix) or laid cell by cell (a matrix
// that does not turn the page over). Others (turned, skewed or mirrored
// patterns) and those the renderer declines (cells spaced apart, or but a
// few of them: the library then draws each cell from its content) are
// left to the renderer, each strip doing the whole fill's work.
#pragma once

#include <splash/SplashTypes.h>

class GfxState;
class GfxTilingPattern;
class Splash;
class SplashBitmap;

namespace melv::print {

// How the renderer draws a tiling pattern's fill: its cell, cellWidth x
// cellHeight pixels drawn under `cellMatrix`, repeated repeatX x repeatY
// times into an image drawn under `mat` (the renderer's image matrix).
struct PatternCells {
  int cellWidth = 0, cellHeight = 0, repeatX = 0, repeatY = 0;
  double cellMatrix[6] = {};
  SplashCoord mat[6] = {};
};

// The renderer's sums for a fill of cells [x0, x1) x [y0, y1) under `ctm`
// (the page's own matrix), `mat` (the pattern's, from the fill's space)
// at the state's resolution, made in `sums` (a state whose matrix they
// change); false where the renderer declines the fill.
bool PlaceCells(GfxState &sums, const double *ctm, const double *mat, const GfxTilingPattern &pattern, int x0, int y0,
                int x1, int y1, double xStep, double yStep, PatternCells &cells);

// Whether the strips draw such a fill into a bitmap in `mode` (DrawCells)
// rather than leave it to the renderer.
bool DrawnByStrips(const PatternCells &cells, SplashColorMode mode);

// Draws the strip's share of the fill with `splash` (its bitmap in
// `mode`), the cell the renderer drew (`cell`), the strip `rowsAbove` page
// rows down; false, nothing drawn, where the fill is not one drawn here.
bool DrawCells(Splash &splash, SplashColorMode mode, const PatternCells &cells, const SplashBitmap &cell,
               int rowsAbove);

}  // namespace melv::print
