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
// that does not turn the page over), and those turned, skewed or mirrored,
// which the renderer scales whole to the fill's size (a few hundred
// megabytes for a page) and maps back pixel by pixel: here mapped a block
// of the page at a time from the cell (strip_transformed_rows.hpp). Those
// the renderer declines (cells spaced apart, or but a few of them: the
// library then draws each cell from its content) are left to it.
#pragma once

#include <splash/SplashTypes.h>

#include <array>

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

// The cells [x0, x1) x [y0, y1) a fill takes and the matrix from its
// pattern's space to the current one, as the library finds them.
struct FillCells {
  double mat[6];
  int x0, y0, x1, y1;
};
// A strip finds them by the sums of its own place, which round apart from
// the page's by a little: a clip whose corner meets a cell's edge (as a
// fill from the page's corner meets the first cell) may take a row of
// cells more or less, and a cell image of another origin and size. Where
// the fill lies in the page's own content (its base matrix the page's
// first, `pageBase`, which the strip's `mat` under its matrix `ctm` shows)
// they are made again by the page's own sums (its matrix `pageCtm` and the
// clip's box `clip` moved down by the strip's `rows`) into `cells`; false
// for a fill elsewhere (in a form, a glyph).
bool WholePageFill(const GfxTilingPattern &pattern, const std::array<double, 6> &pageBase, const double *ctm,
                   const double *pageCtm, const double *mat, int rows, const double *clip, FillCells &cells);

// Whether the strips draw such a fill into a bitmap in `mode` (DrawCells)
// rather than leave it to the renderer.
bool DrawnByStrips(const PatternCells &cells, SplashColorMode mode);

// Draws the strip's share of the fill with `splash` (its bitmap in
// `mode`), the cell the renderer drew (`cell`), the strip `rowsAbove` page
// rows down; false, nothing drawn, where the fill is not one drawn here.
bool DrawCells(Splash &splash, SplashColorMode mode, const PatternCells &cells, const SplashBitmap &cell,
               int rowsAbove);

}  // namespace melv::print
