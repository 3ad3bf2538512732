// A page's drawing records painted with cairo, as the printer prints them:
// the drawing state the state records set (colour, pattern brush,
// background mode, ROP, pen, clip), then each drawing record under it:
// rectangles and clip spans filled with the brush, paths filled by their
// rule and stroked with the pen, images scaled to their destination,
// glyph outlines and glyph bitmaps (those the page's glyph cache holds
// included) filled with the text colour. A device-font character without
// its outline, and a glyph run naming a font the printer holds, have no
// shape in the stream: each is drawn as the box of its cell and counted.
//
// The canvas paints at the target's scale (a picture's pixels or a
// rectangle of page pixels), so shapes are covered by area as the page's
// dots are averaged in a picture; glyphs are set at page pixels (each dot
// whose centre lies inside an outline) and then averaged, as the printer's
// text is (a character whose cell is too large for that is filled as a
// path is). A filled figure reaching far past the page (where cairo's
// rasteriser loses its way) is cut to the page's neighbourhood first. A
// two-operand ROP combines the source with the page by channel as the
// printer combines dots (AND as the darker, OR as the lighter, XOR
// as the difference, NOT as white less the level); a fill's brush is both
// its brush and its source operand; an image under a ROP that combines the
// brush, the image and the page at once is listed as not drawn.
//
// Where the records leave it open: a pattern's cells tile the page from its
// origin (the record carries none); a path's closed flag closes each of its
// figures; clip paths (the engine's regions) fill by winding; a rectangle
// of kind 6 has the clip's form and clips; a pen is centred on its pixels'
// centres; a bit-block copy shows its source one to one from the source
// point, any other image its rows from the source point scaled to the
// destination; glyphs are kept by font record, text kind and code.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "clip_edges.hpp"
#include "model.hpp"

namespace melv::dump {

// A plane of one byte a pixel the target may offer beside its surface: a
// page is painted on it while every pixel painted is a grey (most pages of
// text), as the surface would hold it a quarter of the bytes, and moved
// onto the surface before the first drawing the plane cannot take. The
// target keeps it white between pages.
struct GreyPlane {
  std::uint8_t *pixels = nullptr;  // pixel (x, y) at pixels[y x stride + x]
  std::ptrdiff_t stride = 0;
  bool active = false;  // the page is on the plane, not on the surface
  // The rows painted, [first_row, last_row): whitened again by the target.
  std::int64_t first_row = 0, last_row = 0;
};

// Where a canvas paints: page pixel (x, y) lies at ((x - origin_x) x
// scale_x, (y - origin_y) x scale_y) of `surface` (RGB24, owned by the
// target).
struct CanvasFrame {
  cairo_surface_t *surface = nullptr;
  double scale_x = 1, scale_y = 1;
  double origin_x = 0, origin_y = 0;
  // The scales as ratios: page pixel i (from the origin) lies under
  // surface pixel floor(i x across / page_across), as a picture maps them.
  std::int64_t across = 1, page_across = 1, down = 1, page_down = 1;
  // Set once a colour other than a grey is painted (may be null).
  bool *colour = nullptr;
  // The page's grey plane, of the surface's size (may be null).
  GreyPlane *grey = nullptr;
};

// `mask` (A8, a page pixel each) placed at page pixel (left, top) from the
// frame's origin, averaged into the surface pixels over it; null when it
// cannot be made.
cairo_surface_t *AverageMask(cairo_surface_t *mask, std::int64_t left, std::int64_t top, const CanvasFrame &frame);

// What a page's records left undrawn: kinds with their counts, and the
// characters drawn as boxes.
struct Undrawn {
  std::map<std::string, int> kinds;
  std::int64_t font_boxes = 0;
};

// Whether a picture's drawing stops where it can between two cairo calls
// of one record (the pieces of a long stroke), asked of `stop` (null: it
// never does); the caller then stops the picture itself.
void SetDrawingStop(bool (*stop)());
bool DrawingStops();

// The width of a box's lines for a cell at `resolution` dpi: a pixel of a
// 150-dpi picture, thinner in small cells.
std::int64_t BoxLine(std::int64_t width, std::int64_t height, std::int64_t resolution);

class PageCanvas {
 public:
  // The drawing state, and the glyphs: the page's glyph cache by font
  // record, text kind and code, and the outlines' masks.
  struct State;
  struct Glyphs;
  struct Averaged;
  struct Outline;
  using GlyphKey = std::tuple<std::string, unsigned, unsigned>;
  // Glyphs for a composer to keep from page to page.
  static std::unique_ptr<Glyphs, void (*)(Glyphs *)> MakeGlyphs();

  // A page of `width` x `height` pixels at `resolution` dpi; `glyphs`
  // outlive the page (a job's characters' outlines serve its every page),
  // their glyph cache emptied for it.
  PageCanvas(const CanvasFrame &frame, std::int64_t width, std::int64_t height, std::int64_t resolution,
             Undrawn &undrawn, Glyphs &glyphs);
  ~PageCanvas();
  PageCanvas(const PageCanvas &) = delete;
  PageCanvas &operator=(const PageCanvas &) = delete;

  // One record of the page after its page start, in stream order.
  void draw(const Record &record);
  // The surface then holds the page.
  void finish();

  // The ROP set before the canvas was opened.
  void set_rop(std::uint8_t rop);


 private:
  // What a shape is painted with: the brush (fills, text), the pen's colour
  // (strokes) or the extra colour (the stroke of a stroke and fill).
  enum class Source : std::uint8_t { brush, pen, extra };
  // How a shape is given: the current path (made in page pixels), filled
  // by the fill rule set or stroked with the pen set, or a mask surface
  // placed at a page pixel.
  struct Shape {
    bool stroke = false;
    cairo_surface_t *mask = nullptr;
    double left = 0, top = 0;
  };

  // The record on the canvas; draw() then looks at cairo's status.
  void on_record(const Record &record);
  void on_state(const Record &record);
  void on_rectangle(const Record &record);
  void on_spans(const Record &record);
  void on_path(const Record &record);
  void on_image(const Record &record);
  void on_device_char(const Record &record);
  void on_glyph_run(const Record &record);
  void on_glyph_bitmap(const Record &record);
  void on_glyph_data(const Record &record);
  void on_glyph_string(const Record &record);

  // Paints the shape with a source under the ROP: the brush's and
  // the colours' ROP reads the source as both brush and source operand.
  void paint(const Shape &shape, Source source);
  // Paints it with `source` by the two-operand table `table` (bit 2s + d
  // the result for source bit s and page bit d).
  void paint_table(const Shape &shape, cairo_pattern_t *source, unsigned table);
  // Whether a shape (the current path) lies within the clip, outside it or
  // across its edge, as far as the clip's edges tell (across when they do
  // not).
  ClipEdges::Reach clip_reach(const Shape &shape) const;
  // The box of a cell that has no shape in the stream, counted.
  void box(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  // A glyph's mask of page pixels at the page pixel (left, top); `kept`:
  // the mask lives on with the page (its averaged forms are kept too,
  // with the outline's when it is one's).
  void glyph(cairo_surface_t *mask, std::int64_t left, std::int64_t top, bool kept = true, Outline *outline = nullptr);
  // An averaged mask at the surface pixel over page pixel (left, top),
  // of a glyph over page pixels [left, right) x [top, bottom).
  void paint_averaged(Averaged &averaged, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom);
  // Surface pixels [left, right) x [top, bottom).
  struct SurfaceRect {
    std::int64_t left, top, right, bottom;
  };
  // Whether the clip, a rectangle, cuts an averaged mask at surface pixel
  // (x0, y0) only between surface pixels: `within` is then the pixels
  // wholly inside it, where the mask is blended as cairo paints it (those
  // outside it cairo leaves as they are).
  bool clip_between_pixels(const Averaged &averaged, std::int64_t x0, std::int64_t y0, SurfaceRect &within) const;
  // Blends a colour through an averaged mask at surface pixel (x0, y0),
  // into the pixels `within` only.
  void blend(cairo_surface_t *averaged, std::int64_t x0, std::int64_t y0, std::uint32_t rgb, const SurfaceRect &within);
  // The same on the grey plane, of a grey level.
  void blend_grey(Averaged &averaged, std::int64_t x0, std::int64_t y0, std::uint8_t level,
                  const SurfaceRect &within);
  // Moves the page from the grey plane onto the surface, if it is on it.
  void to_surface();
  // An image copied onto the page, shown over [left, left + shown_w) x
  // [top, top + shown_h) page pixels from a source of sw x sh pixels, each
  // row of it made by `fill` (first row, rows, RGB24 data, stride).
  struct ShownImage {
    double left, top, shown_w, shown_h;
    int sw, sh;
    cairo_filter_t filter;
  };
  using ImageFill = std::function<void(int first, int rows, std::uint8_t *data, int stride)>;
  // Paints a grey image whose source pixels fall one to one on the
  // surface's, under a clip of one rectangle at most, onto the grey plane a band of
  // rows at a time (the page stays on the plane, and no surface of the
  // page's or of the image's size is filled); false, painting nothing, when
  // it cannot be painted so.
  bool image_on_plane(const ShownImage &image, const ImageFill &fill);
  // The source row cairo samples for each surface row [r0, r1) the image
  // reaches, as it paints the image on the page's surface.
  std::vector<std::int64_t> rows_sampled(const ShownImage &image, std::int64_t r0, std::int64_t r1) const;
  // Keeps a glyph's mask (the cache owns it) for later references.
  void keep(const GlyphKey &key, cairo_surface_t *mask, std::uint64_t bytes);
  void note(const std::string &kind) { ++undrawn_.kinds[kind]; }
  // Drops the clip; makes the current path the clip.
  void set_clip_none();
  void set_clip_path();
  // A cairo source of the current brush, or of a colour; the caller
  // destroys it.
  cairo_pattern_t *brush_pattern();
  cairo_pattern_t *colour_pattern(std::uint32_t rgb);

  CanvasFrame frame_;
  std::int64_t width_, height_, resolution_;
  std::int64_t surface_width_, surface_height_;
  Undrawn &undrawn_;
  cairo_t *cr_ = nullptr;
  std::unique_ptr<State> state_;
  Glyphs *glyphs_;
};

}  // namespace melv::dump
