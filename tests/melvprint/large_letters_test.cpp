// A letter far larger than body text prints in both modes: a "B" of 1,000,
// 1,500 and 2,500 points (a poster's headline, in the page's own units)
// filled, stroked, and used as the clip of a black fill (and a 1,500-point
// one clipping with a 15-point one in the same text), each on a square page
// fitted to A4, prints in raster and in vector mode with
// pictures within the tolerance of both_ways.hpp, each with dark pixels
// within a tenth of what the letter itself covers (cairo's drawing of the
// same letter, its shape filled or its outline stroked, at the picture's
// scale); and the same when a small translucent mark sends the vector page
// as images of its raster drawing. The font is DejaVu Sans, found by name
// through fontconfig by poppler and by cairo alike; the PDF gives the
// letter's own width and no other, so that neither route narrows the font
// to another's width of "m" (as the raster route narrows a font found by
// name whose widths are Helvetica's).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "both_ways.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"

namespace melv::test {
namespace {

// How the letter is drawn: its text render mode.
enum class Drawn { filled = 0, stroked = 1, clip = 7 };

// The letter's stroke, in ems.
constexpr double kStrokeEm = 0.02;

// A square page of 1.2 ems holding the letter at (0.1, 0.25) ems, and a
// `small` one after it in the same text when that is given; used as a clip,
// the letters cut a black fill of the whole page. With `mark`, a yellow
// square at 50 % in a corner.
std::string LetterPdf(double size, Drawn drawn, bool mark, double small) {
  const std::string at = std::to_string(size * 0.1) + " " + std::to_string(size * 0.25);
  std::string content = "BT /F " + std::to_string(size) + " Tf " + std::to_string(int(drawn)) + " Tr " +
                        std::to_string(size * kStrokeEm) + " w " + at + " Td (B) Tj";
  if (small > 0) content += " /F " + std::to_string(small) + " Tf (B) Tj";
  content += " ET";
  if (drawn == Drawn::clip) content += " 0 g 0 0 " + std::to_string(size * 1.2) + " " + std::to_string(size * 1.2) + " re f";
  if (mark) content += " /T gs 1 1 0 rg 0 0 " + std::to_string(size * 0.01) + " " + std::to_string(size * 0.01) + " re f";
  const std::string side = std::to_string(size * 1.2);
  return MiniPdf(content,
                 "/Font << /F << /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 66 /LastChar 66 "
                 "/Widths [686] >> >> "
                 "/ExtGState << /T << /ca 0.5 >> >>",
                 {}, "0 0 " + side + " " + side);
}

// The picture pixels the letter covers by half or more, drawn by cairo at
// the picture's scale: the square page fitted to the A4 sheet's 4,960 dots
// of width at 600 dpi, four dots to a picture pixel.
std::int64_t LetterPixels(double size, Drawn drawn) {
  const double scale = 4960.0 / 4 / (size * 1.2);
  const int side = int(std::ceil(size * 1.2 * scale)) + 8;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t *cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_move_to(cr, size * 0.1, size);
  cairo_text_path(cr, "B");
  if (drawn == Drawn::stroked) {
    cairo_set_line_width(cr, size * kStrokeEm);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  std::int64_t covered = 0;
  for (int y = 0; y < side; ++y) {
    const unsigned char *row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    for (int x = 0; x < side; ++x) covered += row[x] >= 128;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return covered;
}

struct Letter {
  double size;
  Drawn drawn;
  const char *name;
  double small = 0;  // a letter of this size after it, which clips with it
};
constexpr Letter kLetters[] = {
    {1000, Drawn::filled, "1,000 pt filled"},   {1500, Drawn::filled, "1,500 pt filled"},
    {2500, Drawn::filled, "2,500 pt filled"},   {1000, Drawn::stroked, "1,000 pt stroked"},
    {1500, Drawn::stroked, "1,500 pt stroked"}, {2500, Drawn::stroked, "2,500 pt stroked"},
    {1000, Drawn::clip, "1,000 pt as a clip"},  {1500, Drawn::clip, "1,500 pt as a clip"},
    {2500, Drawn::clip, "2,500 pt as a clip"},
    {1500, Drawn::clip, "1,500 pt as a clip with a 15 pt letter", 15},
};

TEST(LargeLetters, ALetterOfAnySizePrintsInBothModes) {
  for (const Letter &letter : kLetters)
    for (const bool mark : {false, true}) {
      // Stroked and clipping text goes as images in vector mode already.
      if (mark && letter.drawn != Drawn::filled) continue;
      SCOPED_TRACE(std::string(letter.name) + (mark ? ", on a page sent as images" : ""));
      BothWays both;
      PrintBothWays(Held("letter", LetterPdf(letter.size, letter.drawn, mark, letter.small)), both);
      if (HasFatalFailure()) return;
      const bool asImages = both.out.find("page 1 as an image of its raster drawing") != std::string::npos;
      EXPECT_EQ(asImages, mark || letter.drawn != Drawn::filled) << both.out;
      const PictureDifference d = Compare(both);
      EXPECT_LE(d.mean, kMeanGreyDifference) << "mean difference in grey levels";
      const double covered = double(LetterPixels(letter.size, letter.drawn));
      EXPECT_LE(std::abs(double(d.darkWanted) - covered), kDarkShare * covered)
          << "raster: " << d.darkWanted << " dark pixels, the letter covers " << covered;
      EXPECT_LE(std::abs(double(d.dark) - covered), kDarkShare * covered)
          << "vector: " << d.dark << " dark pixels, the letter covers " << covered;
    }
}

}  // namespace
}  // namespace melv::test
