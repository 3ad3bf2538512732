// The speed benchmark's pages (see speed_pages.hpp).
#include "speed_pages.hpp"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "colour_pages.hpp"
#include "photo.hpp"

namespace melv::sample {

// Adjacent literals join into one string, one kind a line, with long descriptions carried on an
// indented line. The leading word of each line is the name DrawSpeedPages or WrittenSpeedPages
// compares against, so a kind added there needs its line here as well.
const char *const kSpeedPageNames =
    "line-plot-1m       one stroked path of 1,000,000 points\n"
    "line-plot-3m       the same of 3,000,000 points\n"
    "scatter            300,000 small squares, each filled on its own\n"
    "photo              a full-page RGB photo of 2480 x 3508 pixels\n"
    "photo-jpeg         the same photo as a JPEG\n"
    "grey-photo         the photo in grey\n"
    "watermark          a page of text under a 30 % red mark\n"
    "grey-strokes       three pages of 60,000 grey strokes each\n"
    "translucent-boxes  two pages of 3,000 translucent colour boxes each\n"
    "grey-boxes         two pages of 6,000 grey boxes each, as tables and charts shade\n"
    "segments-ps        a plot of 40,000 segments, each stroked on its own as PostScript\n"
    "                   programs write them\n"
    "curve-path         one stroked path of 3,000 curves wandering over the page\n"
    "turned-picture     a 4 x 4 picture turned 30 degrees, drawn twice\n"
    "turned-mask        a stencil mask of 700 x 700 pixels turned 30 degrees\n"
    "mirrored-picture   a photo of 750 x 1000 pixels mirrored left to right\n"
    "dashed-a3          an A3 drawing of 200,000 dashed 0.25-pt segments, four colours\n"
    "cmyk-jpeg          a CMYK JPEG of 3000 x 4200 pixels over the page\n"
    "round-plot         a plot of 700,000 points with round caps and joins\n"
    "mixed-photos       ten pages of photos on A4, A3, Letter and landscape A4\n"
    "map                30,000 small regions, each filled in its own colour and outlined\n"
    "contour            20,000 segments, each stroked in its own grey and width\n"
    "closed-polyline    one closed polyline of 150,000 points, square caps, miter joins\n"
    "dash-moves         100,000 one-letter shows moved one by one under a long dash array\n"
    "profiled-photo     the photo under an sRGB colour profile\n"
    "shaded-boxes       200 small boxes filled with axial and radial shadings\n"
    "tiling-pattern     the page filled with a coloured tiling pattern of 12-point cells\n"
    "colour-circles     50,000 small circles, each filled in its own colour\n"
    "dashed-drawing-a3  an A3 drawing of four layers, each one path of 12,500-25,000 dashed\n"
    "                   segments, one layer in colour\n"
    "dashed-plan-a4     an A4 plan of two layers, each one path of dashed rooms and arcs\n"
    "dashed-curves      200 long dashed curves wandering over an A4 page, each in its own colour\n"
    "region-layers      an A3 map of four layers, each one path of 8,000 small closed regions\n"
    "                   filled in the layer's colour, one even-odd\n"
    "coloured-words     3,000 words on a page, each in its own colour, size and letter spacing,\n"
    "                   in a font the page names but does not hold\n"
    "coloured-text      the same words set by cairo over three pages, their font held\n"
    "coloured-labels    2,000 labels turned every way, each in its own colour and size\n"
    "clipped-marks      20,000 small marks in their own colours under one round clip\n"
    "scan-1200-a4       a 1-bit scan of a typed A4 page at 1200 dpi\n"
    "scan-600-a3        a 1-bit scan of a typed A3 page at 600 dpi\n"

    "soft-mask          shadings, 100 clipped shadings, and a group of 200 boxes and a radial\n"
    "                   shading multiplied through a luminosity soft mask\n";

namespace {

// Points per millimetre: cairo's user units on a PDF surface are points, so every millimetre size
// is multiplied by this, e.g. 20 mm becomes about 56.7 pt.
constexpr double kMm = kPointsPerMm;
// A4 at 300 pixels an inch.
constexpr int kPhotoWidth = 2480, kPhotoHeight = 3508;

// Builds one path of `points` vertices and strokes it once, so the PDF holds a single long path. x
// runs evenly from 20 mm to 190 mm. `points` must be at least 2, since t divides by points - 1.
void LinePlot(cairo_t *cr, int points, bool round = false) {
  // A fixed seed, so each build draws the same path.
  Sequence random{7};
  const double left = 20 * kMm, width = 170 * kMm, middle = 150 * kMm, reach = 60 * kMm;
  double walk = 0;
  for (int i = 0; i < points; ++i) {
    // t runs from 0 to 1 inclusive: the first vertex sits at `left`, the last at left + width.
    const double t = double(i) / (points - 1);
    // A damped random walk: the 0.995 factor pulls it back toward zero, and each step adds between
    // -0.1 and 0.1, so it can never pass 0.1 / 0.005 = 20 in size.
    walk = 0.995 * walk + (random.next() - 0.5) * 0.2;
    // A slow wave of about 6.4 cycles (40 / 2π) plus a ripple of about 82 cycles and the walk,
    // scaled by 60 mm around 150 mm. It is subtracted because cairo's y grows downward.
    const double y = middle - reach * (0.5 * std::sin(t * 40) + 0.3 * std::sin(t * 513) + 0.2 * walk);
    // The first vertex starts the path; every later one extends it.
    if (i == 0) cairo_move_to(cr, left + width * t, y);
    else cairo_line_to(cr, left + width * t, y);
  }
  // The source and width are read at stroke time, so setting them after the path is built still
  // applies to it.
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.7);
  cairo_set_line_width(cr, 0.6);
  // Only round-plot asks for round caps and joins; other plots keep cairo's default butt caps and
  // miter joins.
  if (round) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  }
  cairo_stroke(cr);
}

// 300,000 squares, each filled at once, so the PDF holds 300,000 separate fill operations rather
// than one path.
void Scatter(cairo_t *cr) {
  Sequence random{11};
  cairo_set_source_rgb(cr, 0.8, 0.3, 0.1);
  // 0.6 mm, about 1.7 pt a side.
  const double side = 0.6 * kMm;
  for (int i = 0; i < 300000; ++i) {
    // Three draws per point, in a fixed order (x, y, then lift's jitter); reordering them would
    // move every square.
    const double x = random.next(), y = random.next();
    // Clustered along a curve, as measurements are.
    const double lift = 0.5 - 0.35 * std::sin(x * 6) + 0.25 * (random.next() - 0.5);
    // lift ranges from about 0.025 to 0.975, and the band below 40 mm shrinks by (1 - lift). At x
    // = 0, for example, lift is 0.5 ± 0.125, so squares reach down to about 40 + 220 × 0.5 = 150
    // mm.
    cairo_rectangle(cr, (20 + 170 * x) * kMm, (40 + 220 * (1 - lift) * y) * kMm, side, side);
    cairo_fill(cr);
  }
}

// cairo's destroy callback for the JPEG mime data; it deletes the vector Photo allocated, once
// cairo lets go of the bytes.
void FreeBytes(void *bytes) { delete static_cast<std::vector<uint8_t> *>(bytes); }

// Paints a full-page 2480 x 3508 photo; with `jpeg`, its JPEG encoding is attached to the surface
// as well.
void Photo(cairo_t *cr, bool grey, bool jpeg) {
  // Both kRgb and kGreyRgb give three bytes a pixel, row after row.
  const std::vector<uint8_t> rgb = PhotoPixels(kPhotoWidth, kPhotoHeight, grey ? PhotoInk::kGreyRgb : PhotoInk::kRgb);
  // RGB24 keeps each pixel in a native-endian 32-bit word whose top byte is unused.
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPhotoWidth, kPhotoHeight);
  // cairo requires a flush before its pixel data is written directly.
  cairo_surface_flush(image);
  unsigned char *data = cairo_image_surface_get_data(image);
  // Rows are addressed through the stride, which may exceed width × 4.
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < kPhotoHeight; ++y) {
    // Row y begins y × stride bytes into the data.
    auto *row = reinterpret_cast<uint32_t *>(data + ptrdiff_t{y} * stride);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const uint8_t *p = &rgb[(size_t(y) * kPhotoWidth + size_t(x)) * 3];
      // Packs the samples as 0x00RRGGBB, the word layout RGB24 reads.
      row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  // Tells cairo the pixels were changed behind its back, so it does not reuse anything cached from
  // before.
  cairo_surface_mark_dirty(image);
  // With the JPEG attached, cairo's PDF surface can embed those bytes as DCTDecode instead of
  // deflating the pixels.
  if (jpeg) {
    // Heap-allocated because cairo holds the pointer after this function returns and frees it
    // through FreeBytes.
    auto *bytes = new std::vector<uint8_t>(Jpeg(rgb, kPhotoWidth, kPhotoHeight, PhotoInk::kRgb));
    cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(), FreeBytes, bytes);
  }
  // save and restore keep the scale from reaching later drawing on the page.
  cairo_save(cr);
  // Maps one pixel to 595.28 / 2480 ≈ 0.24 pt across and 841.89 / 3508 ≈ 0.24 pt down, i.e. 300
  // pixels an inch over the whole A4 page.
  cairo_scale(cr, kPageWidthMm * kMm / kPhotoWidth, kPageHeightMm * kMm / kPhotoHeight);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  // Drops this function's reference; the paint has already been recorded on the page.
  cairo_surface_destroy(image);
}

// Sixty lines of words, then a translucent bold DRAFT drawn after them, so the mark lies over the
// text.
void Watermark(cairo_t *cr) {
  Sequence random{5};
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  static constexpr std::string_view kWords[] = {"draft", "of", "the", "report", "figures", "page", "as", "measured"};
  for (int line = 0; line < 60; ++line) {
    std::string words;
    // Appends whole words until a line reaches 95 characters, so a line can pass 95 by most of one
    // word and always ends in a space.
    while (words.size() < 95) {
      // next() is below 1, so the index is 0 to 7 and never runs past the table.
      words += kWords[size_t(random.next() * std::size(kWords))];
      words += ' ';
    }
    // Baselines 4.2 mm apart from 25 mm; the sixtieth falls at 25 + 59 × 4.2 = 272.8 mm.
    cairo_move_to(cr, 25 * kMm, (25 + line * 4.2) * kMm);
    cairo_show_text(cr, words.c_str());
  }
  cairo_save(cr);
  // Alpha 0.3 makes the mark translucent over the text beneath.
  cairo_set_source_rgba(cr, 1, 0, 0, 0.3);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 150);
  // Translating before rotating turns the text about its own origin at (35, 230) mm. With y
  // pointing down, the -45° angle makes the word rise to the right.
  cairo_translate(cr, 35 * kMm, 230 * kMm);
  cairo_rotate(cr, -M_PI / 4);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, "DRAFT");
  cairo_restore(cr);
}

// Seeded 100 + page, so each page differs yet repeats from build to build; each of the 60,000
// strokes is stroked on its own.
void GreyStrokes(cairo_t *cr, int page) {
  Sequence random{uint32_t(100 + page)};
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_set_line_width(cr, 0.4);
  for (int i = 0; i < 60000; ++i) {
    // x lies between 15 and 195 mm, y between 15 and 282 mm.
    const double x = (15 + 180 * random.next()) * kMm, y = (15 + 267 * random.next()) * kMm;
    // Lengths of 1 to 7 mm in any direction.
    const double angle = random.next() * 2 * M_PI, length = (1 + 6 * random.next()) * kMm;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + length * std::cos(angle), y + length * std::sin(angle));
    cairo_stroke(cr);
  }
}

// Small boxes of four opacities in six colours, as a scatter plot's marks,
// each filled on its own.
void TranslucentBoxes(cairo_t *cr, int page) {
  // Seeded 200 + page, as GreyStrokes is seeded by page.
  Sequence random{uint32_t(200 + page)};
  static constexpr double kColours[][3] = {{0.9, 0.1, 0.1}, {0.1, 0.6, 0.2}, {0.1, 0.3, 0.9},
                                           {0.95, 0.7, 0.1}, {0.6, 0.2, 0.7}, {0.1, 0.7, 0.8}};
  static constexpr double kOpacities[] = {0.25, 0.4, 0.55, 0.7};
  for (int i = 0; i < 3000; ++i) {
    // Scaling a draw in [0, 1) by the table's size picks each entry equally often.
    const double *colour = kColours[size_t(random.next() * std::size(kColours))];
    const double opacity = kOpacities[size_t(random.next() * std::size(kOpacities))];
    cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], opacity);
    const double width = (1 + 3 * random.next()) * kMm, height = (1 + 3 * random.next()) * kMm;
    // Subtracting half the width and height centres the box on the drawn point.
    cairo_rectangle(cr, (10 + 190 * random.next()) * kMm - width / 2, (10 + 277 * random.next()) * kMm - height / 2,
                    width, height);
    cairo_fill(cr);
  }
}

// Page 1 four tables of 60 rows of 25 cells, each cell shaded by its
// value; page 2 twelve charts of 500 bars each in greys.
void GreyBoxes(cairo_t *cr, int page) {
  // Seeded 300 + page.
  Sequence random{uint32_t(300 + page)};
  // Page 1 draws four tables; any other page draws twelve charts.
  for (int block = 0; block < (page == 1 ? 4 : 12); ++block) {
    // Two columns 92 mm apart, chosen by block % 2.
    const double left = (15 + 92 * (block % 2)) * kMm;
    if (page == 1) {
      // Tables stand in two rows 136 mm apart.
      const double top = (15 + 136 * (block / 2)) * kMm;
      for (int row = 0; row < 60; ++row)
        for (int column = 0; column < 25; ++column) {
          // value runs from about 0.2 to just under 1.0.
          const double value = 0.5 + 0.3 * std::sin(row * 0.1 + column * 0.7 + block) + 0.2 * random.next();
          // Quantised to eighths, so greys step by 0.05 from 0.6 to 0.9. For example, value 0.64
          // gives floor(5.12) = 5, 5/8 = 0.625, and a level of 0.55 + 0.25 = 0.8.
          const double level = 0.55 + 0.4 * std::floor(value * 8) / 8;
          cairo_set_source_rgb(cr, level, level, level);
          cairo_rectangle(cr, left + 3.5 * column * kMm, top + 2.2 * row * kMm, 3.3 * kMm, 2 * kMm);
          cairo_fill(cr);
        }
      // Tables are done; the bar-chart code below is for the other page.
      continue;
    }
    // Six rows of charts, baselines 45 mm apart from 55 mm; the last sits at 280 mm.
    const double base = (55 + 45 * (block / 2)) * kMm;
    for (int bar = 0; bar < 500; ++bar) {
      // Cycles through six greys from 0.3 to 0.8, shifted by block.
      const double level = 0.3 + 0.1 * ((bar + block) % 6);
      // Bars are 5 to at most 35 mm tall, with the sine shaping how high they tend to reach.
      const double tall = (5 + 30 * random.next() * (0.6 + 0.4 * std::sin(bar * 0.02 + block))) * kMm;
      cairo_set_source_rgb(cr, level, level, level);
      // Bars 0.15 mm wide on a 0.175 mm pitch: 500 of them span 87.5 mm, inside the 92 mm column
      // spacing.
      cairo_rectangle(cr, left + 0.175 * bar * kMm, base - tall, 0.15 * kMm, tall);
      cairo_fill(cr);
    }
  }
}

// One path of curves that wander about the page, each a few centimetres
// long, crossing one another as a traced outline does.
void CurvePath(cairo_t *cr) {
  Sequence random{23};
  // Starts from the middle of the page, (105, 148.5) mm.
  double x = 105 * kMm, y = 148.5 * kMm, heading = 0;
  cairo_move_to(cr, x, y);
  for (int i = 0; i < 3000; ++i) {
    // The heading turns by up to ±1.5 radians a step.
    heading += (random.next() - 0.5) * 3;
    const double reach = (10 + 20 * random.next()) * kMm;
    // Turned back towards the middle near the page's edges.
    double nextX = x + reach * std::cos(heading), nextY = y + reach * std::sin(heading);
    // If the endpoint would leave the 15 mm margins, the heading is aimed at the page's middle
    // instead. A step of at most 30 mm toward a middle 90 mm or more from every margin keeps the
    // endpoint on the page.
    if (nextX < 15 * kMm || nextX > 195 * kMm || nextY < 15 * kMm || nextY > 282 * kMm) {
      heading = std::atan2(148.5 * kMm - y, 105 * kMm - x);
      nextX = x + reach * std::cos(heading), nextY = y + reach * std::sin(heading);
    }
    // Both control points sit a third of the way along the chord and are pushed sideways by bend
    // in opposite directions, giving an S of up to half the reach.
    const double bend = (random.next() - 0.5) * reach;
    cairo_curve_to(cr, x + reach / 3 * std::cos(heading) - bend * std::sin(heading),
                   y + reach / 3 * std::sin(heading) + bend * std::cos(heading),
                   nextX - reach / 3 * std::cos(heading) + bend * std::sin(heading),
                   nextY - reach / 3 * std::sin(heading) - bend * std::cos(heading), nextX, nextY);
    // The endpoint becomes the start of the next curve, keeping all 3,000 in one path.
    x = nextX, y = nextY;
  }
  cairo_set_source_rgb(cr, 0.2, 0.1, 0.5);
  cairo_set_line_width(cr, 0.5);
  // A single stroke of the whole path.
  cairo_stroke(cr);
}

// One layer of a technical drawing: its pen, its dashes and its colour.
struct DrawingLayer {
  // Pen width in points.
  double width;
  // Up to four dash lengths; only the first dashCount are used.
  double dashes[4];
  int dashCount;
  double red, green, blue;
};

// Sets a layer's pen on `cr`.
void UseLayer(cairo_t *cr, const DrawingLayer &layer) {
  cairo_set_source_rgb(cr, layer.red, layer.green, layer.blue);
  cairo_set_line_width(cr, layer.width);
  // Dash offset 0, so every layer's pattern starts at the beginning of each segment; dashCount
  // must not exceed 4.
  cairo_set_dash(cr, layer.dashes, layer.dashCount, 0);
}

// An A3 drawing as drawing programs write their layers: each layer one
// path of short dashed segments ("m l m l ... S") stroked once, most
// across or down the sheet, three in black and one in red.
void DashedDrawingA3(cairo_t *cr) {
  // Turns the current page into A3; cairo needs this before anything is drawn on the page.
  cairo_pdf_surface_set_size(cairo_get_target(cr), kA3.width, kA3.height);
  struct Layer {
    DrawingLayer pen;
    int segments;
  };
  // Each entry is a pen and its segment count, 73,500 segments in all.
  static constexpr Layer kLayers[] = {{{0.25, {3, 1.5}, 2, 0, 0, 0}, 25000},
                                      {{0.3, {1.5, 1.5}, 2, 0, 0, 0}, 20000},
                                      {{0.25, {6, 1.5, 1.5, 1.5}, 4, 0.8, 0.1, 0.1}, 12500},
                                      {{0.3, {4, 2, 1, 2}, 4, 0, 0, 0}, 16000}};
  Sequence random{31};
  for (const Layer &layer : kLayers) {
    for (int i = 0; i < layer.segments; ++i) {
      // Anywhere in the A3 sheet, inside a 10 mm margin.
      const double x = (10 + 277 * random.next()) * kMm, y = (10 + 400 * random.next()) * kMm;
      const double length = (1 + 7 * random.next()) * kMm, way = random.next();
      // 45% of segments run across, 45% down; the rest take way × 2π, which lies between 324° and
      // 360°, e.g. way = 0.95 gives 342°.
      const double angle = way < 0.45 ? 0 : way < 0.9 ? M_PI / 2 : way * 2 * M_PI;
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + length * std::cos(angle), y + length * std::sin(angle));
    }
    // The pen is set once the layer's segments are in the path, so the whole layer is one dashed
    // stroke.
    UseLayer(cr, layer.pen);
    cairo_stroke(cr);
  }
}

// An A4 plan of two layers, each one dashed path: walls of rooms as
// closed rectangles and doors as quarter arcs, as a building's plan is
// drawn.
void DashedPlanA4(cairo_t *cr) {
  static constexpr DrawingLayer kWalls{0.3, {2, 1}, 2, 0, 0, 0}, kDoors{0.25, {1, 1}, 2, 0.1, 0.3, 0.7};
  Sequence random{33};
  // The same grid twice, walls then doors; the sequence carries on between them, so doors get
  // fresh sizes.
  for (const DrawingLayer *layer : {&kWalls, &kDoors}) {
    // A 120 x 80 grid on a 2.3 by 2.25 mm pitch, from 12 mm to 193.7 mm across and 279.75 mm down.
    for (int row = 0; row < 120; ++row)
      for (int column = 0; column < 80; ++column) {
        const double x = (12 + 2.3 * column) * kMm, y = (12 + 2.25 * row) * kMm;
        const double w = (0.8 + 1.4 * random.next()) * kMm, h = (0.8 + 1.4 * random.next()) * kMm;
        if (layer == &kWalls) {
          // A rectangle is a closed sub-path of its own.
          cairo_rectangle(cr, x, y, w, h);
          continue;
        }
        // Without a new sub-path, cairo_arc would join this arc to the previous one's end with a
        // straight line.
        cairo_new_sub_path(cr);
        // A quarter arc whose radius is 0.8 of the cell's shorter side.
        cairo_arc(cr, x, y, std::min(w, h) * 0.8, 0, M_PI / 2);
      }
    UseLayer(cr, *layer);
    cairo_stroke(cr);
  }
}

// Curves as a plotting library writes them: each a path of 40 curves
// wandering over the page, stroked with its own colour and dashes.
void DashedCurves(cairo_t *cr) {
  Sequence random{41};
  static constexpr double kDashes[][2] = {{4, 2}, {2, 2}, {6, 3}, {1, 1.5}};
  for (int curve = 0; curve < 200; ++curve) {
    double x = (10 + 190 * random.next()) * kMm, y = (10 + 277 * random.next()) * kMm;
    cairo_move_to(cr, x, y);
    for (int i = 0; i < 40; ++i) {
      // Each step moves up to 15 mm either way.
      const auto step = [&] { return (random.next() - 0.5) * 30 * kMm; };
      const double x1 = x + step(), y1 = y + step(), x2 = x + step(), y2 = y + step();
      // Only the endpoints are clamped to 5 mm inside the page; control points are not, so a curve
      // can bulge past them.
      x = std::clamp(x + step(), 5 * kMm, 205 * kMm);
      y = std::clamp(y + step(), 5 * kMm, 292 * kMm);
      cairo_curve_to(cr, x1, y1, x2, y2, x, y);
    }
    // Each component is at most 0.8, so no curve comes out near white.
    cairo_set_source_rgb(cr, random.next() * 0.8, random.next() * 0.8, random.next() * 0.8);
    cairo_set_line_width(cr, 0.3 + random.next());
    // Dash patterns cycle through the four by curve number.
    cairo_set_dash(cr, kDashes[curve % 4], 2, 0);
    cairo_stroke(cr);
  }
}

// A map as GIS programs write a layer: one path of many small closed
// regions, filled once in the layer's colour; the last layer even-odd.
void RegionLayers(cairo_t *cr) {
  // Turns this page into A3, before any drawing, as DashedDrawingA3 does.
  cairo_pdf_surface_set_size(cairo_get_target(cr), kA3.width, kA3.height);
  static constexpr double kColours[][3] = {{0.6, 0.8, 0.5}, {0.5, 0.6, 0.9}, {0.9, 0.7, 0.4}, {0.3, 0.3, 0.3}};
  Sequence random{43};
  for (int layer = 0; layer < 4; ++layer) {
    for (int i = 0; i < 8000; ++i) {
      const double x = (10 + 277 * random.next()) * kMm, y = (10 + 400 * random.next()) * kMm;
      const double r = (0.5 + 2 * random.next()) * kMm;
      // Five to eight corners.
      const int corners = 5 + int(random.next() * 4);
      for (int k = 0; k < corners; ++k) {
        // Corners at equal angles, each at 60 to 100% of r from the centre.
        const double a = 2 * M_PI * k / corners, reach = r * (0.6 + 0.4 * random.next());
        if (k == 0) cairo_move_to(cr, x + reach * std::cos(a), y + reach * std::sin(a));
        else cairo_line_to(cr, x + reach * std::cos(a), y + reach * std::sin(a));
      }
      cairo_close_path(cr);
    }
    // Only the last layer is even-odd, where overlapping regions cancel in pairs; the others fill
    // nonzero.
    cairo_set_fill_rule(cr, layer == 3 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, kColours[layer][0], kColours[layer][1], kColours[layer][2]);
    // One fill per layer, over its 8,000 regions.
    cairo_fill(cr);
  }
}

// Words as a designed page sets them, on as many A4 pages as they fill:
// each word in its own colour, size and letter spacing, lines filled left
// to right.
void ColouredWords(cairo_t *cr) {
  static constexpr std::string_view kWords[] = {"colour", "of", "every", "word", "printed", "as", "its",
                                                "designer", "chose", "size", "and", "spacing", "the", "page"};
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Sequence random{37};
  const double left = 15 * kMm, right = 195 * kMm, top = 15 * kMm, bottom = 282 * kMm;
  // The first baseline sits 10 pt below the top margin.
  double x = left, y = top + 10, lineHeight = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string_view word = kWords[size_t(random.next() * std::size(kWords))];
    // Sizes of 5 to 12 pt; spacing runs from -0.06 to 0.14 of the size.
    const double size = 5 + 7 * random.next(), spacing = (random.next() - 0.3) * 0.2 * size;
    cairo_set_font_size(cr, size);
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    // Lays the word out from (0, 0) in the current scaled font; cairo allocates the glyph array,
    // freed below by cairo_glyph_free.
    cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, word.data(), int(word.size()), &glyphs, &count,
                                     nullptr, nullptr, nullptr);
    cairo_text_extents_t extents;
    cairo_glyph_extents(cr, glyphs, count, &extents);
    // The natural advance plus spacing for each glyph.
    const double width = extents.x_advance + spacing * count;
    // A word that would pass the right margin starts a new line, lowered by the tallest word of
    // the line just ended.
    if (x + width > right) {
      x = left, y += lineHeight, lineHeight = 0;
      // Past the bottom, the page is shown and the baseline returns to the top; later pages keep
      // the surface's A4 size.
      if (y > bottom) {
        cairo_show_page(cr);
        y = top + 10;
      }
    }
    // A line is 1.2 times its largest size tall.
    lineHeight = std::max(lineHeight, size * 1.2);
    // Glyph k moves to the line position plus k × spacing, which is how letter spacing is applied.
    for (int k = 0; k < count; ++k) glyphs[k].x += x + spacing * k, glyphs[k].y += y;
    cairo_set_source_rgb(cr, random.next() * 0.8, random.next() * 0.8, random.next() * 0.8);
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
    // Leaves a gap of 0.3 × size after each word.
    x += width + size * 0.3;
  }
}

// 2,000 labels over an A4 page, as a map or a chart writes them: each
// turned its own way, in its own colour and size.
void ColouredLabels(cairo_t *cr) {
  static constexpr std::string_view kLabels[] = {"River", "North", "Station 12", "Hill", "42.5", "Bridge", "Lake",
                                                 "Road 7", "Farm", "Mill"};
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Sequence random{39};
  for (int i = 0; i < 2000; ++i) {
    // Copied into a std::string to get the null-terminated text cairo_show_text reads.
    const std::string label(kLabels[size_t(random.next() * std::size(kLabels))]);
    // save and restore confine each label's translation, rotation, size and colour to that label.
    cairo_save(cr);
    cairo_translate(cr, (10 + 180 * random.next()) * kMm, (15 + 270 * random.next()) * kMm);
    // Turned between -90° and 90°.
    cairo_rotate(cr, (random.next() - 0.5) * M_PI);
    cairo_set_font_size(cr, 4 + 8 * random.next());
    cairo_set_source_rgb(cr, random.next() * 0.7, random.next() * 0.7, random.next() * 0.7);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, label.c_str());
    cairo_restore(cr);
  }
}

}  // namespace

// Multi-page kinds draw and show each page in the loop. Single-page kinds run through the chain
// and share the show_page at the end. Any other name goes to DrawColourPages, whose answer is
// returned as it is.
bool DrawSpeedPages(cairo_t *cr, const std::string &name) {
  // The kinds of more than one page, each page drawn by the page's number.
  struct Paged {
    const char *name;
    void (*draw)(cairo_t *, int page);
    int pages;
  };
  static constexpr Paged kPaged[] = {{"grey-strokes", GreyStrokes, 3},
                                     {"translucent-boxes", TranslucentBoxes, 2},
                                     {"grey-boxes", GreyBoxes, 2}};
  for (const Paged &kind : kPaged) {
    // std::string compared with a C string compares their characters.
    if (name != kind.name) continue;
    for (int page = 1; page <= kind.pages; ++page) {
      kind.draw(cr, page);
      cairo_show_page(cr);
    }
    return true;
  }
  // The -1m and -3m plots differ only in point count.
  if (name == "line-plot-1m" || name == "line-plot-3m") LinePlot(cr, name == "line-plot-1m" ? 1000000 : 3000000);
  else if (name == "round-plot") LinePlot(cr, 700000, true);
  else if (name == "scatter") Scatter(cr);
  else if (name == "photo" || name == "photo-jpeg" || name == "grey-photo")
    Photo(cr, name == "grey-photo", name == "photo-jpeg");
  else if (name == "watermark") Watermark(cr);
  else if (name == "curve-path") CurvePath(cr);
  else if (name == "dashed-drawing-a3") DashedDrawingA3(cr);
  else if (name == "dashed-plan-a4") DashedPlanA4(cr);
  else if (name == "dashed-curves") DashedCurves(cr);
  else if (name == "region-layers") RegionLayers(cr);
  else if (name == "coloured-text") ColouredWords(cr);
  else if (name == "coloured-labels") ColouredLabels(cr);
  else return DrawColourPages(cr, name);
  // Shows the single page; for coloured-text, the last of the pages ColouredWords filled.
  cairo_show_page(cr);
  return true;
}

}  // namespace melv::sample
