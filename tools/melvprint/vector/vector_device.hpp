// Poppler's output device of the vector route: each drawing operator of a
// page becomes a call of a VectorTarget in printable-area pixels, under the
// clip the page has built so far (always given, never "none").
//   - paths: stroke, fill, eoFill as 28.4 paths through the transformation
//     matrix, solid brushes, geometric pens (width, dashes, caps, joins,
//     miter limit) in device pixels as the matrix makes them; a solid pen
//     thinner than a pixel is cosmetic (one pixel), as viewers show
//     hairlines; a dashed pen the driver refuses (it dashes pens of one
//     dot) goes as the path cut into its dashes under the pen made solid
//     (dash_cutter.hpp); one the matrix stretches unevenly, or whose dashes
//     are too many to cut, fills the pixels of the engine's stroke;
//   - clips: clip and eoClip as path clips, clipToStrokePath as the pixels
//     the engine's own stroke of the path sets; each intersects the clip of
//     the saved state;
//   - text: see vector_text.cpp; Type 3 glyphs run their own operators
//     (invisible ones none);
//     text filled with a pattern is drawn in one colour (reported);
//   - images: see vector_images.cpp;
//   - shadings: one image each, see vector_shadings.cpp;
//   - transparency (an opacity below 1, a blend mode other than normal, a
//     group painted so) and soft masks: drawn opaque, a soft mask's own
//     group draws nothing; reported where something is drawn so (a group
//     of opaque drawing prints as it would).
// An engine object, or a call of the target, that fails for want of memory
// ends the page as one whose memory ran out: nothing of it is left out
// silently.
// Drawing in a colour space that marks nothing (a separation or all of
// DeviceN's colourants named None) draws nothing, images aside, as poppler's
// raster output has it. Points beyond kReach pixels from the page are not
// drawn (reported).
// What is reported is what the calls do not show as the page does: a job
// reads each page so first (scan_only) and prints a page with any such
// thing as the raster route's drawing of it (flattened_page.hpp).
#pragma once

#include <poppler/OutputDev.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "dash_cutter.hpp"
#include "vector_document.hpp"
#include "vector_fonts.hpp"

namespace melv::print {

class FontFiles;

// The one colour text filled with the state's pattern is drawn in: the
// middle of a blend's or a function's colours, an uncoloured tiling's
// colour, else black.
GfxRGB PatternColour(GfxState *state);

// Owners of engine objects.
struct PathDeleter {
  void operator()(PATHOBJ *path) const { EngDeletePath(path); }
};
struct ClipDeleter {
  void operator()(CLIPOBJ *clip) const { EngDeleteClip(clip); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;
using ClipPtr = std::shared_ptr<CLIPOBJ>;

// A new clip; a clip of the rectangles (an empty list lets nothing
// through). Null when it cannot be made.
ClipPtr NewClip();
ClipPtr ClipOf(const std::vector<RECTL> &rects);

// An engine bitmap of its own memory, zero-filled, locked while it lives.
class OwnedBitmap {
 public:
  OwnedBitmap(LONG width, LONG height, ULONG format);
  ~OwnedBitmap();
  OwnedBitmap(const OwnedBitmap &) = delete;
  OwnedBitmap &operator=(const OwnedBitmap &) = delete;
  SURFOBJ *get() const { return surface_; }
  uint8_t *row(LONG y) const { return static_cast<uint8_t *>(surface_->pvScan0) + ptrdiff_t{y} * surface_->lDelta; }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ *surface_ = nullptr;
};

// Adds the runs of set pixels of each row of a one-bit bitmap laid over
// `at` (its size), as rectangles a row high.
void AppendRuns(const OwnedBitmap &bits, const RECTL &at, std::vector<RECTL> &runs);

// The farthest a point may lie from the page's origin, in pixels: every
// engine call (styled pens included) keeps such points exact.
inline constexpr double kReach = 4000000.0;
// Images, masks and stroke pixels are made at device resolution in bands
// of up to this many pixels.
inline constexpr double kMaxImagePixels = 40e6;
// `box` in bands of rows, top down, each within such a bitmap; stops at
// the first band `each` refuses (false then).
template <typename Each>
bool ForEachBand(const RECTL &box, Each each) {
  const LONG rows = std::max(LONG{1}, LONG(kMaxImagePixels / double(box.right - box.left)));
  for (LONG top = box.top; top < box.bottom; top += rows)
    if (!each(RECTL{box.left, top, box.right, std::min(box.bottom, top + rows)})) return false;
  return true;
}

class VectorDevice final : public OutputDev {
 public:
  VectorDevice(VectorTarget &target, POINTL offset, const RECTL &page, FontFiles &fonts, VectorPageReport &report,
               uint64_t callLimit);
  ~VectorDevice() override;

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }

  void startPage(int pageNum, GfxState *state, XRef *xref) override;
  void saveState(GfxState *state) override;
  // Forms drawn by name, counted for the page's limit on their nesting.
  void beginForm(Ref id) override;
  void endForm(Ref id) override;
  void restoreState(GfxState *state) override;

  void stroke(GfxState *state) override;
  void fill(GfxState *state) override;
  void eoFill(GfxState *state) override;
  void clip(GfxState *state) override;
  void eoClip(GfxState *state) override;
  void clipToStrokePath(GfxState *state) override;

  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override;
  bool beginType3Char(GfxState *state, double x, double y, double dx, double dy, CharCode code, const Unicode *u,
                      int uLen) override;
  void endString(GfxState *state) override;
  // A string shown by one operator: text filled with a pattern is drawn in
  // one colour, and the pattern's fill that follows it left out.
  void beginStringOp(GfxState *state) override;
  void endStringOp(GfxState *state) override;
  void endPage() override;

  void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert, bool interpolate,
                     bool inlineImg) override;
  void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                 bool interpolate, const int *maskColors, bool inlineImg) override;
  void drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
                       bool interpolate, Stream *maskStr, int maskWidth, int maskHeight, bool maskInvert,
                       bool maskInterpolate) override;
  void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                           GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                           int maskHeight, GfxImageColorMap *maskColorMap, bool maskInterpolate) override;
  // A stencil painted with a pattern: the pattern poppler fills next is
  // clipped to the stencil's dots.
  void setSoftMaskFromImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                                bool inlineImg, double *baseMatrix) override;
  void unsetSoftMaskFromImageMask(GfxState *state, double *baseMatrix) override;

  bool useShadedFills(int type) override { return type >= 1 && type <= 7; }
  bool functionShadedFill(GfxState *state, GfxFunctionShading *shading) override;
  bool axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) override;
  bool radialShadedFill(GfxState *state, GfxRadialShading *shading, double sMin, double sMax) override;
  bool gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *shading) override;
  bool patchMeshShadedFill(GfxState *state, GfxPatchMeshShading *shading) override;

  void beginTransparencyGroup(GfxState *state, const double *bbox, GfxColorSpace *blendingColorSpace, bool isolated,
                              bool knockout, bool forSoftMask) override;
  void endTransparencyGroup(GfxState *state) override;
  void paintTransparencyGroup(GfxState *state, const double *bbox) override;
  void setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                   GfxColor *backdropColor) override;

  // Whether the page reached its call limit (poppler is then asked to stop).
  bool stopped() const { return report_.calls >= callLimit_; }
  static bool StopCheck(void *device);
  // A page read only to learn whether the route draws it as it shows:
  // poppler is asked to stop at the first thing noted, and images are
  // counted as the calls they would take at most, their data not read (a
  // drawing of the page reads it).
  void scan_only() { scanOnly_ = true; }

 private:
  // Whether a drawing call may go out now (not inside a soft mask's group,
  // below the call limit); counts it. Any other call sends the text run
  // gathered so far first.
  bool may_draw(bool text = false);
  void note(const char *what) { report_.notDrawn.insert(what); }
  // Whether an engine object could not be made for want of memory (its
  // last error says so): then the page ends as one whose memory ran out
  // (out_of_memory.hpp).
  bool ran_out() const;
  // Notes drawing in the state's fill (or stroke) opacity or blend mode
  // that is not opaque and normal: it is drawn opaque.
  void note_transparency(GfxState *state, bool stroke = false);
  // The answer of a target call.
  void answer(bool done);
  CLIPOBJ *current_clip() const { return clips_.back().get(); }
  // The bounds of what the current clip lets through.
  const RECTL &clip_box() const;
  // The current path in device pixels; null (with a note) when it is empty
  // or out of reach.
  PathPtr device_path(GfxState *state);
  void fill_with(GfxState *state, FLONG mode);
  // The current path in device dots, its curves flattened within
  // kCurveTolerance; false when a point is out of reach.
  bool device_figures(GfxState *state, std::vector<DeviceFigure> &figures);
  static constexpr double kCurveTolerance = 0.1;
  // A dashed stroke the driver refused as such, sent as its dashes under
  // the pen made solid: whether that was drawn, or refused too, or the
  // page ran out of memory (ended).
  enum class Drawn { kYes, kNo, kRanOut };
  Drawn stroke_dashes(GfxState *state, const std::vector<double> &dashes, double phase, const XFORML &xform,
                      const PLATHOSTBRUSH &brush, const LINEATTRS &attrs);
  void clip_with(GfxState *state, FLONG mode);
  void intersect_clip(const ClipPtr &with);
  bool device_point(GfxState *state, double x, double y, POINTFIX &point);

  // Text (vector_text.cpp): characters of one font, transform, colour and
  // clip gathered into one run until something else is drawn.
  void flush_text();
  // A character as its outline filled in `colour`, its origin at (x, y).
  void draw_outline(const FontFile &file, unsigned gid, const XFORML &em, double x, double y, ULONG colour);
  // Whether glyphs of `em` may outgrow the engine's glyph bitmaps, worked
  // out again only when the em changes (a page's characters share a few).
  bool too_large_for_bitmaps(const XFORML &em);
  std::pair<XFORML, bool> lastEm_{XFORML{}, false};
  VectorText run_;
  const FontFile *runFont_ = nullptr;
  CLIPOBJ *runClip_ = nullptr;
  bool patternText_ = false;  // within a string of text filled with a pattern
  int stringRender_ = 0;      // its render mode as the page set it

  // Images (vector_images.cpp).
  struct Sampler;
  // The device box of an image's unit square cut to the clip; false when
  // it shows nothing (or reaches too far, noted).
  bool sampled_box(GfxState *state, RECTL &box);
  // In a scan, counts the calls an image's drawing takes at most (one
  // when it may go upright, else one a band) and answers true; false
  // outside a scan, where the image is drawn.
  bool counted_image(GfxState *state, bool mayGoUpright);
  void draw_sampled(GfxState *state, Sampler &sampler);
  // One band of rows of it; false when drawing should stop.
  bool draw_sampled_band(const Sampler &sampler, const double *ctm, const RECTL &band);
  // Sets the bits of `mask` (and the colours, when given) of the band's
  // dots the image shows; whether there are any.
  bool sample_band(const Sampler &sampler, const double *ctm, const RECTL &band, const OwnedBitmap &mask,
                   const OwnedBitmap *colours) const;
  // How an upright image's bitmap reads the data: turned a quarter (its
  // columns are the data's rows), its columns or rows the other way.
  struct SampleOrder {
    bool turned = false, reverseColumns = false, reverseRows = false;
  };
  // The device rectangle of an image upright or turned a quarter; false for
  // any other (or one reaching too far).
  bool upright_rect(GfxState *state, RECTL &dest, SampleOrder &order);
  // Whether an upright image has more pixels than the dots it covers; the
  // dots, and how many of them lie across and down its data.
  bool finer_than_dots(GfxState *state, int width, int height, const SampleOrder &order, RECTL &dots, int &across,
                       int &down) const;
  // An upright image of two colours, one bit a pixel, as a bitmap of its
  // own bits in its two colours, stretched onto `dest`.
  void draw_two_colours(Stream *str, int width, int height, GfxImageColorMap *colorMap, const RECTL &dest,
                        const SampleOrder &order);

  // Shadings (vector_shadings.cpp): whether it was drawn (false: poppler
  // draws it in pieces).
  bool draw_shading(GfxState *state, GfxShading *shading);

  VectorTarget &target_;
  POINTL offset_;
  RECTL page_;
  FontFiles &fonts_;
  VectorPageReport &report_;
  uint64_t callLimit_;
  bool scanOnly_ = false;
  std::vector<ClipPtr> clips_;
  XRef *xref_ = nullptr;
  std::vector<bool> groups_;  // open transparency groups: whether each is a soft mask's
  int softMaskDepth_ = 0;
};

}  // namespace melv::print
