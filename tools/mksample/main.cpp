// mksample: draws the sample document the main job prints (a PDF of three
// A4 pages, sample_layout.hpp) with cairo's PDF surface, or with
// --text-pages N a text document of N A4 pages (a heading and 58 lines of
// 10-point running text a page) that the speed benchmark prints, or with
// --image-page one A4 page of the sample's image enlarged to 3333 x 2500
// dots at 600 dpi, or with --speed-page KIND one of the speed benchmark's
// pages (speed_pages.hpp; a few written without cairo). The dates are
// fixed, so two builds give the same bytes.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "colour_pages.hpp"
#include "sample_layout.hpp"
#include "speed_pages.hpp"
#include "tool_convention.hpp"

namespace {

using namespace melv::sample;

constexpr melv::tool::Tool kTool{
    "mksample",
    "usage: mksample [--text-pages N | --image-page | --speed-page KIND] OUT.pdf\n"
    "Writes the main job's sample document: three A4 pages of text, lines, shapes,\n"
    "a gradient and a raster image.\n"
    "      --text-pages N  a text document of N pages instead (1 to 1000)\n"
    "      --image-page    one page of the raster image, 141 x 106 mm, instead\n"
    "      --speed-page KIND  pages the speed benchmark prints instead, of a KIND:\n"
    "                     line-plot-1m, line-plot-3m, scatter, photo, photo-jpeg,\n"
    "                     grey-photo, watermark, grey-strokes (three pages),\n"
    "                     translucent-boxes, grey-boxes (two pages each),\n"
    "                     segments-ps, curve-path, turned-picture, turned-mask,\n"
    "                     mirrored-picture, dashed-a3 (A3), cmyk-jpeg, round-plot\n"
    "                     or mixed-photos (ten pages of four sizes)\n"
    "An OUT.pdf of - is the standard output.\n"
    "Exit: 0 written, 2 usage error, 3 the file cannot be written.\n"};

constexpr double kMm = kPointsPerMm;

constexpr melv::tool::OptionRow kOptions[] = {{"text-pages", 0, true}, {"image-page", 0, false}, {"speed-page", 0, true}};
constexpr int kMaxTextPages = 1000;

void Rect(cairo_t *cr, const BoxMm &b) { cairo_rectangle(cr, b.x * kMm, b.y * kMm, b.width * kMm, b.height * kMm); }

void Text(cairo_t *cr, double xMm, double baselineMm, double sizePt, const char *text) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, sizePt);
  cairo_move_to(cr, xMm * kMm, baselineMm * kMm);
  cairo_show_text(cr, text);
}

void PageOne(cairo_t *cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Rect(cr, kSquare);
  cairo_fill(cr);

  Text(cr, kTitleBox.x, 45.0, kTitleSizePt, kPage1Lines[0]);
  Text(cr, kBodyBox.x, 56.0, kBodySizePt, kPage1Lines[1]);
  Text(cr, kBodyBox.x, 61.0, kBodySizePt, kPage1Lines[2]);
  Text(cr, kBodyBox.x, 66.0, kBodySizePt, kPage1Lines[3]);

  cairo_set_line_width(cr, 0.25);
  cairo_move_to(cr, kThinLineBox.x * kMm, 90.0 * kMm);
  cairo_line_to(cr, (kThinLineBox.x + kThinLineBox.width) * kMm, 90.0 * kMm);
  cairo_stroke(cr);
  const double dashes[] = {6.0, 3.0};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, kDashedLineBox.x * kMm, 100.0 * kMm);
  cairo_line_to(cr, (kDashedLineBox.x + kDashedLineBox.width) * kMm, 100.0 * kMm);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);

  // A blue rectangle with a black outline inside its box.
  const BoxMm inner{kFilledBox.x + 1, kFilledBox.y + 1, kFilledBox.width - 2, kFilledBox.height - 2};
  Rect(cr, inner);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.9);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  cairo_arc(cr, 115.0 * kMm, 135.0 * kMm, 15.0 * kMm, 0, 2 * M_PI);
  cairo_set_line_width(cr, 2.0);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_stroke(cr);

  cairo_move_to(cr, 145.0 * kMm, 150.0 * kMm);
  cairo_line_to(cr, 165.0 * kMm, 120.0 * kMm);
  cairo_line_to(cr, 185.0 * kMm, 150.0 * kMm);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);

  cairo_pattern_t *gradient = cairo_pattern_create_linear(kGradientBox.x * kMm, 0,
                                                          (kGradientBox.x + kGradientBox.width) * kMm, 0);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 0);
  Rect(cr, kGradientBox);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

void PageTwo(cairo_t *cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, 30, 40, kTitleSizePt, "Page 2: colours and lines");
  const double colours[][3] = {{1, 0, 0}, {0, 0.7, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    cairo_rectangle(cr, (30 + 25 * i) * kMm, 60 * kMm, 20 * kMm, 20 * kMm);
    cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 20; ++i) {
    cairo_set_line_width(cr, 0.1 + 0.2 * i);
    cairo_move_to(cr, 30 * kMm, (100 + 5 * i) * kMm);
    cairo_line_to(cr, 180 * kMm, (110 + 5 * i) * kMm);
    cairo_stroke(cr);
  }
  cairo_pattern_t *radial = cairo_pattern_create_radial(105 * kMm, 240 * kMm, 0, 105 * kMm, 240 * kMm, 35 * kMm);
  cairo_pattern_add_color_stop_rgb(radial, 0, 1, 0.9, 0.2);
  cairo_pattern_add_color_stop_rgb(radial, 1, 0.1, 0.2, 0.6);
  cairo_arc(cr, 105 * kMm, 240 * kMm, 35 * kMm, 0, 2 * M_PI);
  cairo_set_source(cr, radial);
  cairo_fill(cr);
  cairo_pattern_destroy(radial);
}

// The generated image of kImageWidth x kImageHeight pixels drawn into `box`,
// each pixel a sharp-edged block.
void Image(cairo_t *cr, const BoxMm &box) {
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, kImageHeight);
  cairo_surface_flush(image);
  auto *data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < kImageHeight; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
    for (int x = 0; x < kImageWidth; ++x) {
      const auto r = static_cast<uint32_t>(x * 255 / (kImageWidth - 1));
      const auto g = static_cast<uint32_t>(y * 255 / (kImageHeight - 1));
      const uint32_t b = ((x / 10 + y / 10) % 2) != 0 ? 200u : 40u;
      row[x] = r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cr);
  cairo_translate(cr, box.x * kMm, box.y * kMm);
  cairo_scale(cr, box.width * kMm / kImageWidth, box.height * kMm / kImageHeight);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void PageThree(cairo_t *cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, 30, 40, kTitleSizePt, "Page 3: a raster image");
  Text(cr, 30, 50, kBodySizePt, "A generated image of 160 x 120 pixels, 80 x 60 mm.");
  Image(cr, kImageBox);
}

// The image alone, enlarged to 3333 x 2500 dots at 600 dpi.
void ImagePage(cairo_t *cr) { Image(cr, BoxMm{30.0, 60.0, 3333 / 600.0 * 25.4, 2500 / 600.0 * 25.4}); }

// A page of running text: a heading, then lines of words drawn from a
// fixed list by a fixed sequence, so every page differs and every build
// gives the same bytes.
void TextPage(cairo_t *cr, int number) {
  static constexpr const char *kWords[] = {"printer", "driver",   "page",   "band",  "the",    "of",   "a",
                                           "stream",  "resolution", "halftone", "records", "glyph", "settings", "rule",
                                           "paper",   "tray",     "colour", "toner", "job",    "spooler"};
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 16);
  cairo_move_to(cr, 25 * kMm, 25 * kMm);
  cairo_show_text(cr, ("Chapter " + std::to_string(number)).c_str());
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  uint32_t seed = static_cast<uint32_t>(number);
  for (int line = 0; line < 58; ++line) {
    std::string words;
    while (words.size() < 95) {
      seed = seed * 1103515245u + 12345u;
      words += kWords[(seed >> 16) % std::size(kWords)];
      words += ' ';
    }
    cairo_move_to(cr, 25 * kMm, (38 + line * 4.2) * kMm);
    cairo_show_text(cr, words.c_str());
  }
}

// cairo hands the document over in pieces; they gather in memory so that
// the file is written whole by the tools' writer, with the system's reason
// when it cannot be.
cairo_status_t Gather(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed (the library's
// own, as the test programs note).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The document written whole: exit 0, else 3 with the system's reason.
// Writes the document to `out`, or to the standard output for "-" (whose
// failures are said by run_main, as every tool's).
int WriteDocument(const std::string &out, const std::string &document) {
  if (out == "-") {
    std::cout.write(document.data(), static_cast<std::streamsize>(document.size()));
    return melv::tool::kExitDone;
  }
  return melv::tool::write_output(kTool, std::cerr, out, document) ? melv::tool::kExitDone
                                                                   : melv::tool::kExitFileError;
}

int run_tool(int argc, char **argv) {
  melv::tool::Arguments args;
  if (const auto done = melv::tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  if (args.operands.size() != 1) return melv::tool::usage_error(kTool, std::cerr, "give one OUT.pdf");
  int textPages = 0;
  if (const std::string *n = args.value("text-pages")) {
    textPages = std::atoi(n->c_str());
    if (textPages < 1 || textPages > kMaxTextPages || std::to_string(textPages) != *n)
      return melv::tool::usage_error(kTool, std::cerr, "--text-pages needs 1 to 1000, not '" + melv::tool::escaped(*n) + "'");
  }
  const bool imagePage = args.has("image-page");
  const std::string *speedPage = args.value("speed-page");
  if (int(imagePage) + int(textPages > 0) + int(speedPage != nullptr) > 1)
    return melv::tool::usage_error(kTool, std::cerr, "give one of --text-pages, --image-page and --speed-page");
  const std::string &out = args.operands.front();
  if (speedPage != nullptr) {
    std::optional<std::string> written;
    try {
      written = WrittenSpeedPages(*speedPage);
    } catch (const std::runtime_error &error) {
      // A file the page is made of (a colour profile) that cannot be read.
      std::cerr << kTool.name << ": " << error.what() << "\n";
      return melv::tool::kExitFileError;
    }
    if (written) return WriteDocument(out, *written);
  }
  std::string document;
  cairo_surface_t *pdf = cairo_pdf_surface_create_for_stream(Gather, &document, kPageWidthMm * kMm, kPageHeightMm * kMm);
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, "Kestro MELV sample");
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, kSampleDate);
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_MOD_DATE, kSampleDate);
  cairo_t *cr = cairo_create(pdf);
  void (*const pages[])(cairo_t *) = {PageOne, PageTwo, PageThree};
  if (speedPage != nullptr) {
    if (!DrawSpeedPages(cr, *speedPage)) {
      cairo_destroy(cr);
      cairo_surface_destroy(pdf);
      return melv::tool::usage_error(kTool, std::cerr, "--speed-page takes one of\n" + std::string(kSpeedPageNames) +
                                                           kColourPageNames +
                                                           "not '" + melv::tool::escaped(*speedPage) + "'");
    }
  } else if (imagePage) {
    ImagePage(cr);
    cairo_show_page(cr);
  } else if (textPages > 0) {
    for (int page = 1; page <= textPages; ++page) {
      TextPage(cr, page);
      cairo_show_page(cr);
    }
  } else {
    for (auto *draw : pages) {
      draw(cr);
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const cairo_status_t status = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::cerr << kTool.name << ": " << melv::tool::display_name(out) << ": cannot draw the document: "
              << cairo_status_to_string(status) << "\n";
    return melv::tool::kExitFileError;
  }
  return WriteDocument(out, document);
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
