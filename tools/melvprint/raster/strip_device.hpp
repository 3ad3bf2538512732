// Poppler's Splash renderer drawing one strip of a page at a time, as if it
// drew the whole page: the page's coordinates, clip and everything derived
// from them (a shading's colour steps follow its clip box) are the whole
// page's, only moved up so that the strip's rows fall on the bitmap's. A
// strip holds the page's columns from its own left edge, so that every
// column is placed by the same sums as in a whole-page drawing, and the
// renderer's rules that move a mark by a pixel (stroke adjustment) find it
// on the bitmap at the printable area's left edge. A strip's pixels are
// then the same rows of a whole-page rendering, with no seams where strips
// meet. The device lives for the job: its bitmap is made once for a strip
// size and reused, its glyph caches serve every strip and page. Text
// outside the strip is skipped before any glyph is loaded. The drawing is
// laid over the paper row by row as the rows are taken (composite), while
// they are in the processor's cache for whatever reads them next.
//
// A grey device (one byte a pixel) serves one-bit bands: for content whose
// colours are all neutral its bytes equal each channel of the colour
// device's, so the halftone gives the same dots from half the memory. A
// one-bit device serves them for content drawn only opaque in black and
// white (text, rules): levels 0 and 255 are black and white against every
// threshold, so its bits are the dots themselves, at a sixteenth of the
// grey memory. Every device notes anything a smaller kind cannot draw the
// same way (a colour, greys, transparency, images, Type 3 glyphs, strokes,
// which a one-bit renderer draws thinner; shadings,
// transparency groups, blend modes, transfer functions and tiling patterns
// need colour); such a page is drawn by the device it needs.
//
// Boxes square on the pixel grid and glyphs in a solid colour
// (strip_solid.cpp) are laid directly rather than through the renderer's
// pixel pipe, to the same pixels.
//
// Strokes: one of a single segment in a solid colour, dashed or not, is
// laid directly (strip_segment.cpp), a long one (a line plot) stroked a
// piece at a time (strip_stroke.cpp), to the same pixels.
//
// Shadings: the renderer declines every kind (it draws them only
// antialiased) and the library cuts each into fills, which a page's list
// takes once (page_list.hpp); a strip that reads its page again leaves out
// a shading the clip keeps off its rows. A tiling pattern's fill is drawn
// a strip's share at a time from the pattern's cell, kept for the page
// (strip_pattern.hpp). A shading or pattern a strip would draw whole again
// stops a small strip, and its page is drawn in large ones.
//
// Text (strip_text.cpp): a glyph larger than the renderer's glyph
// rasterizer takes is drawn from its outline, filled, stroked or clipped
// by its text render mode like any path, so that it prints; glyphs that
// clip are gathered here for every size, so that large and small ones
// clip as one.
#pragma once

#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashPath.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "kept_glyphs.hpp"
#include "page_image_rows.hpp"
#include "shading_choice.hpp"
#include "strip_image.hpp"

namespace melv::print {

// Splash's division by 255 (rounded) when it lays one pixel over another.
inline uint8_t Div255(unsigned x) { return static_cast<uint8_t>((x + (x >> 8) + 0x80) >> 8); }

// A solid colour (red, green, blue; or grey) the renderer lays over what is
// there by its opacity alone: stored as it is where that is 255.
struct SolidPaint {
  SplashColor colour;
  unsigned char opacity;
};

// Pixels [x0, x1] x [y0, y1] of a bitmap, inclusive.
struct PixelBox {
  int x0, y0, x1, y1;
};

// Lays a paint over a box of a bitmap (strip_solid.cpp), a row at a time.
void LayBox(SplashBitmap &bitmap, const SolidPaint &paint, const PixelBox &box);

// What a device draws, from the least memory up: each kind draws what the
// kinds before it draw, the same.
enum class StripKind : uint8_t { one_bit, grey, colour };
// The renderer's mode of a kind.
SplashColorMode ModeOf(StripKind kind);

class StripDevice : public SplashOutputDev {
 public:
  // one_bit: splashModeMono1; grey: one byte a pixel (splashModeMono8);
  // colour: three (splashModeBGR8).
  explicit StripDevice(StripKind kind);

  StripKind kind() const { return kind_; }
  // Bits of the strip's bitmap a pixel: colour and coverage.
  int bits_per_pixel() const { return kind_ == StripKind::one_bit ? 1 : kind_ == StripKind::grey ? 16 : 32; }
  // Frees the strip's bitmap while the other device draws, so that the two
  // take turns with one strip's memory; the next page drawn makes it again
  // (nothing is drawn or composited before that).
  void release_strip();
  // The page's rows the strip holds, and the bitmap's rows: a row more
  // above them where the page goes on above, and below where it goes on
  // below (strip_device.cpp: what those rows are for).
  int rows() const { return rows_; }
  int bitmap_rows() const { return above_ + rows_ + (moreBelow_ ? 1 : 0); }
  // The bitmap's row that holds the strip's first.
  int first_row() const { return above_; }
  // The least kind that draws the page drawn since the last place() as
  // the colour device would (any device finds out).
  StripKind needs() const { return needs_; }
  // The device only finds the kinds pages need: it draws no text, whose
  // glyphs' shapes tell nothing of the kind (their colours, opacities and
  // render modes are read all the same), and so makes no font.
  void find_kinds_only() { kindsOnly_ = true; }

  // Where the next page drawn lies: page rows [y, y + rows) in a bitmap of
  // the page's first `width` columns; `moreBelow` where the page goes on
  // below them (in strips drawn after).
  void place(int y, int width, int rows, bool moreBelow) {
    y_ = y;
    width_ = width;
    rows_ = rows;
    above_ = y > 0 ? 1 : 0;
    moreBelow_ = moreBelow;
    needs_ = StripKind::one_bit;
    readAgainMet_ = false;
    fillAgainMet_ = false;
    groupBelow_ = false;
  }
  // The times an image's data has been read to draw it.
  uint64_t image_reads() const { return imageReads_; }
  // Whether a drawing stops at the first named image it meets that the
  // strips below would read again, its rows kept for none of them (left
  // to the renderer, or past the rows' budget), and reads none from there;
  // and whether the last drawing stopped so.
  void stop_at_read_again(bool stop) { stopAtReadAgain_ = stop; }
  bool stopped_at_read_again() const { return readAgainMet_; }
  // Whether a drawing stops at the first shading or tiling pattern it
  // meets that the strips below would draw again whole (one they do not
  // share that reaches below the strip), and whether the last one stopped
  // so.
  void stop_at_fill_again(bool stop) { stopAtFillAgain_ = stop; }
  bool stopped_at_fill_again() const { return fillAgainMet_; }
  // Whether the last drawing began a transparency group (a soft mask's
  // too) that reaches below the strip: in a larger strip its bitmap, and
  // its soft mask's, would be larger too, the page's size in one strip.
  bool met_group_below() const { return groupBelow_; }

  void startPage(int pageNum, GfxState *state, XRef *xrefA) override;
  // Never antialiased but where a shading is declined. The renderer turns
  // antialiasing on for a function, axial or radial shading's fill, which
  // it then draws only with the antialiasing buffer of a drawing begun
  // antialiased: without it, it declines the shading, and the library
  // cuts it into fills. Kept off, the renderer's own fill draws the
  // shading pixel by pixel without antialiasing, like any other mark, a
  // strip its own rows. Which way a shading goes: shading_choice.hpp.
  void setVectorAntialias(bool vaa) override { SplashOutputDev::setVectorAntialias(vaa && declining_); }
  void endPage() override {}
  // The states kept, and transparency groups' bitmaps, count against the
  // page's limit (page_guard.hpp).
  void saveState(GfxState *state) override;
  // The page's own matrix is kept beside the state's (page_place).
  void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31, double m32) override;
  // Forms drawn by name, counted for the page's limit on their nesting.
  void beginForm(Ref id) override;
  void endForm(Ref id) override;
  void restoreState(GfxState *state) override;
  // The font the renderer draws text in may have changed.
  void updateFont(GfxState *state) override;
  void updateAll(GfxState *state) override;
  // Lays rows [first, first + count) of the strip (counted from its first
  // row, not the bitmap's) over the paper, as Splash does at a page's end;
  // each row once.
  void composite(int first, int count);
  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override;
  // Clips to the outlines of the text object's glyphs that clip.
  void endTextObject(GfxState *state) override;

  // What every device checks before drawing as its base does.
  void updateFillColor(GfxState *state) override;
  void updateStrokeColor(GfxState *state) override;
  void updateFillOpacity(GfxState *state) override;
  void updateStrokeOpacity(GfxState *state) override;
  void stroke(GfxState *state) override;
  // Strokes the segment (x0, y0)-(x1, y1) as stroke() would the state's
  // path of that one segment, without the path; false, nothing drawn,
  // where only the path itself will do (stroke() then draws it).
  bool stroke_line(GfxState *state, double x0, double y0, double x1, double y1);
  // Strokes `dashes`, straight open subpaths in user space, as stroke()
  // would the state's path of them undashed, many of them in an opaque
  // colour a batch of whole dashes at a time (strip_stroke.cpp); false,
  // nothing drawn, where only the state's path will do (an overprinted
  // stroke, or one of more points than a stroke's outline is made of at
  // once that cannot be batched).
  bool stroke_dashes(GfxState *state, SplashPath &dashes);
  // Boxes in a solid colour on the strip laid a row at a time (strip_solid.cpp).
  void fill(GfxState *state) override;
  void eoFill(GfxState *state) override;
  void clipToStrokePath(GfxState *state) override;
  void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert, bool interpolate,
                     bool inlineImg) override;
  bool beginType3Char(GfxState *state, double x, double y, double dx, double dy, CharCode code, const Unicode *u,
                      int uLen) override;
  void endType3Char(GfxState *state) override;
  void updateBlendMode(GfxState *state) override;
  void updateTransfer(GfxState *state) override;
  void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                 bool interpolate, const int *maskColors, bool inlineImg) override;
  void drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                       bool interpolate, Stream *maskStr, int maskWidth, int maskHeight, bool maskInvert,
                       bool maskInterpolate) override;
  void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                           GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                           int maskHeight, GfxImageColorMap *maskColorMap, bool maskInterpolate) override;
  void setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                bool inlineImg, double *baseMatrix) override;
  // A tiling pattern's fill: the strip's share drawn from the pattern's
  // cell, drawn by the renderer once a page and kept (strip_pattern.cpp).
  bool tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *tPat, const double *mat,
                         int x0, int y0, int x1, int y1, double xStep, double yStep) override;
  // The end of a content's drawing: a pattern's cell drawn is caught there.
  void dump() override;
  // The pattern cells drawn so far.
  uint64_t pattern_cells() const { return patternCells_; }
  bool functionShadedFill(GfxState *state, GfxFunctionShading *shading) override;
  bool axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) override;
  bool radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) override;
  bool gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *shading) override;
  void beginTransparencyGroup(GfxState *state, const double *bbox, GfxColorSpace *blendingColorSpace, bool isolated,
                              bool knockout, bool forSoftMask) override;
  void endTransparencyGroup(GfxState *state) override;
  void setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                   GfxColor *backdropColor) override;

 private:
  // Notes that the page needs at least `kind` (when `differs`).
  void need(StripKind kind = StripKind::colour) { needs_ = std::max(needs_, kind); }
  void need_if(bool differs, StripKind kind = StripKind::colour) {
    if (differs) need(kind);
  }

  // The outline of a glyph too large for the glyph rasterizer, in user
  // space from its origin: made at a size the rasterizer takes and scaled
  // up. Null when the font gives none.
  std::unique_ptr<SplashPath> large_glyph_outline(GfxState *state, CharCode code);
  // Whether what `state` places in its unit square goes on below the strip;
  // whether it lies wholly outside the rows the clip lets through on the
  // strip (an image the renderer would read and scale for nothing).
  bool reaches_below(GfxState *state) const;
  bool outside_strip(GfxState *state);
  // Whether a shading or pattern fill the strips do not share is left out
  // here: one the clip keeps off the strip's rows, which draws nothing on
  // it, or one the drawing stops at (stop_at_fill_again).
  bool fill_left_out(GfxState *state);
  // A shading drawn pixel by pixel, or declined (shading_choice.hpp): the
  // renderer's fill `draw` run so.
  template <class Draw>
  bool shade(GfxState *state, Draw &&draw) {
    need();
    if (ShadedPixelByPixel(state)) return clip_off_strip(state) || draw();
    if (fill_left_out(state)) return true;
    declining_ = true;
    const bool drawn = draw();
    declining_ = false;
    return drawn;
  }
  // Whether the clip keeps whatever is drawn under it off the strip's rows.
  bool clip_off_strip(GfxState *state);
  // Whether the drawing stops before the image `ref` (stop_at_read_again),
  // its rows kept by `use` for no strip below that it reaches.
  bool stops_before(GfxState *state, Object *ref, ImageRowsUse use = {});
  // Fills (render 0), strokes (1) or fills and strokes (2) a glyph's
  // outline as the renderer draws outlined glyphs.
  void draw_glyph_outline(GfxState *state, SplashPath &outline, int render);
  // Adds a glyph's outline to the text object's clip.
  void gather_clip(std::unique_ptr<SplashPath> outline);
  // The page's own matrix for `state` and the page rows above the strip's
  // bitmap (strip_image.hpp), where the device draws on the strip's
  // bitmap and knows the matrix: found by the renderer's sums from the
  // page's first matrix as each change was told, and still the state's
  // moved onto the strip (the renderer may change its matrix untold).
  PagePlace page_place(GfxState *state);
  // Whether the renderer lays the state's fill (or stroke) on the strip's
  // own bitmap (not a group's, pattern cell's or glyph's) by its opacity
  // alone: no transfer, overprint, soft mask, blend, group, antialiasing
  // or thin-line mode.
  bool plain_paint(GfxState *state, bool stroke);
  // The paint the renderer lays the state's fill (or stroke) in on the
  // strip's own bitmap, clipped by a rectangle alone, by its opacity alone;
  // false where it would do more.
  bool solid_paint(GfxState *state, SolidPaint &paint, bool stroke = false);
  // A box's pixels within the clip's rectangle and the bitmap.
  PixelBox shown(const PixelBox &box);
  // Fills the state's path where it is a box square on the pixel grid in a
  // solid paint; false, nothing drawn, for any other fill.
  bool fill_solid(GfxState *state);
  // Lays a one-bit glyph's set bits, placed with its origin in pixel
  // (x0, y0), in a solid paint.
  void lay_glyph(const SplashGlyphBitmap &glyph, int x0, int y0, const SolidPaint &paint);
  // Fills a glyph at user-space (x, y), its origin, as the renderer would
  // in text render mode 0, its bitmap made once a job (kept_glyphs.hpp);
  // false, nothing drawn, where the renderer must draw it.
  bool fill_glyph(GfxState *state, double x, double y, CharCode code);
  // Strokes a long path of open polylines in an opaque colour a piece at a
  // time (strip_stroke.cpp); false, nothing drawn, for any other stroke.
  bool stroke_in_pieces(GfxState *state);
  // Strokes a path of one straight segment, butt or square capped, dashed
  // or not, in a solid paint as the renderer would (strip_segment.cpp);
  // false, nothing drawn, for any other stroke.
  bool stroke_segment(GfxState *state);
  bool stroke_segment(GfxState *state, double x0, double y0, double x1, double y1);

  // Fills with a tiling pattern's cells the strip's share (strip_pattern.cpp):
  // false, nothing drawn, for a fill the strips do not draw.
  bool fill_with_cells(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *pattern, const double *mat,
                       int x0, int y0, int x1, int y1, double xStep, double yStep);
  // The cell of pattern `ref` drawn under `matrix`, the page's kept one or
  // drawn now by the renderer, its image of cells clipped away; null where
  // the renderer draws none.
  const SplashBitmap *pattern_cell(GfxState *state, Gfx *gfx, Catalog *catalog, GfxTilingPattern *pattern,
                                   const double *mat, int x0, int y0, int x1, int y1, double xStep, double yStep,
                                   const double *matrix);

  // Whether an image's rows (part 0) or its mask's (part 1) are all in its
  // data, read once a job for each image the document names; false, the
  // page stopped, when not.
  bool rows_whole(Object *ref, int part, Stream *str, int width, int height, int comps, int bits, bool inlineImg);
  // Draws a named image whose rows are not yet known whole through its own
  // rows, reading them all once (the drawing's reading is the check); false
  // when it is not one drawn so, with nothing read.
  bool draw_checking_rows(GfxState *state, Object *ref, Stream *str, int width, int height,
                          GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, ImageRowsUse kept);
  // The rows the page keeps of a named image's part drawn through its rows
  // (page_image_rows.hpp), converted by `colorMap`, under `key` (its part,
  // size and masking given, the rest filled in), with coverage when
  // `alpha`: to read, to make (where the image reaches below the strip and
  // the page goes on), or neither (no `ref`: an inline image).
  KeptImageRows kept_rows(GfxState *state, Object *ref, GfxImageColorMap &colorMap, ImageRowsKey key, bool alpha);
  // Set while a reduced image is drawn.
  class Reducing {
   public:
    explicit Reducing(bool &flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Reducing() { flag_ = was_; }
    Reducing(const Reducing &) = delete;
    Reducing &operator=(const Reducing &) = delete;

   private:
    bool &flag_;
    bool was_;
  };
  using ImageKey = std::tuple<int, int, int>;  // object number, generation, part

  StripKind kind_;
  StripKind needs_ = StripKind::one_bit;
  bool reducing_ = false;
  std::set<ImageKey> wholeImages_;
  PageImageRows pageImages_;
  KeptGlyphs glyphs_;
  uint64_t imageReads_ = 0;
  bool stopAtReadAgain_ = false, readAgainMet_ = false;
  bool stopAtFillAgain_ = false, fillAgainMet_ = false;
  bool groupBelow_ = false;
  // Whether a shading is being declined (setVectorAntialias).
  bool declining_ = false;
  int y_ = 0, width_ = 1, rows_ = 1, above_ = 0;
  bool moreBelow_ = false;
  SplashBitmap *stripBitmap_ = nullptr;  // the page's, as against a group's or a pattern cell's
  bool kindsOnly_ = false;
  bool fontStale_ = true;  // the renderer's font may not be the state's (set by all that may change it)
  int glyphDepth_ = 0;  // Type 3 glyphs being drawn (their masks are placed another way)
  std::unique_ptr<SplashPath> textClip_;  // the text object's clipping glyphs so far
  // The page's own matrix (page_place), whether it is known, and those of
  // the states saved; the renderer's sums are made in `sums_`.
  struct PageMatrix {
    std::array<double, 6> m{};
    bool known = false;
  };
  PageMatrix pageMatrix_;
  std::vector<PageMatrix> savedPageMatrices_;
  std::array<double, 6> pageBase_{};  // the page's first matrix, its content's base
  std::unique_ptr<GfxState> sums_;
  std::vector<bool> composited_;  // a flag per row of the strip
  // Pattern cells kept for the page's strips, by pattern and matrix; the
  // cell being drawn, and the copy caught at its drawing's end.
  struct KeptCell {
    int ref;
    std::array<double, 6> matrix;
    std::unique_ptr<SplashBitmap> bitmap;
  };
  std::vector<KeptCell> cells_;
  uint64_t cellBytes_ = 0;
  int cellsPage_ = -1;
  bool catchingCell_ = false;
  SplashBitmap *cellDrawn_ = nullptr;
  std::unique_ptr<SplashBitmap> cellCaught_;
  uint64_t patternCells_ = 0;
};

}  // namespace melv::print
