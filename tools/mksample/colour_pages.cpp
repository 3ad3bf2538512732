// The speed pages of colour (see colour_pages.hpp).
#include "colour_pages.hpp"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_writer.hpp"
#include "photo.hpp"
#include "speed_pages.hpp"

namespace melv::sample {

const char *const kColourPageNames =
    "noisy-photo        a 2000 x 2800 photo with a camera's noise under a ROMM RGB profile\n"
    "random-photo       the same with every pixel a colour of its own\n"
    "small-noisy-photo  a 1200 x 900 photo with a camera's noise under ROMM RGB, and the\n"
    "                   same reduced, on one page\n"
    "turned-pattern     a coloured tiling pattern turned 30 degrees filling the page\n"
    "mirrored-pattern   the same pattern mirrored left to right\n"
    "skewed-pattern     a pattern of bricks skewed and turned 100 degrees, and one turned\n"
    "                   over and 45 degrees, as two halves of a page\n"
    "cairo-gradients    a page of cards filled with axial and radial gradients by cairo\n"
    "cairo-washes       full-page gradients, some translucent, under large gradient shapes\n";

namespace {

// A camera's working space: ROMM RGB's primaries and white (D50), a gamma
// of 1.8, as raw converters embed it; the header's date fixed.
std::string RommProfile() {
  const cmsCIExyY white{0.3457, 0.3585, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = gamma != nullptr ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
  cmsFreeToneCurve(gamma);
  if (profile == nullptr) throw std::runtime_error("cannot make a ROMM RGB profile");
  cmsSetProfileVersion(profile, 2.1);
  cmsMLU *name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(name, "en", "US", "ROMM RGB");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  cmsUInt32Number size = 0;
  std::string bytes;
  if (cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  // Its date of making: 2026-01-01 00:00:00, six numbers of two bytes.
  constexpr int kDateAt = 24;
  constexpr uint8_t kDate[12] = {0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  if (bytes.size() < kDateAt + sizeof kDate) throw std::runtime_error("cannot make a ROMM RGB profile");
  for (size_t i = 0; i < sizeof kDate; ++i) bytes[kDateAt + i] = char(kDate[i]);
  return bytes;
}

// An image of `width` x `height` RGB pixels under the colour profile
// `icc` (an object of the document), deflated.
int ProfiledImage(PdfWriter &pdf, int icc, int width, int height, const std::vector<uint8_t> &pixels) {
  return pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                           std::to_string(height) + " /ColorSpace [/ICCBased " + Ref(icc) +
                           "] /BitsPerComponent 8 /Filter /FlateDecode",
                       PdfWriter::Deflated(Bytes(pixels)));
}

int RommObject(PdfWriter &pdf) {
  return pdf.AddStream("/N 3 /Alternate /DeviceRGB /Filter /FlateDecode", PdfWriter::Deflated(RommProfile()));
}

// A picture's size in pixels.
struct Pixels {
  int width, height;
};
// A camera's photo as a raw converter exports it for print.
constexpr Pixels kCameraPhoto{2000, 2800};

// A camera's photo over an A4 page under ROMM RGB, as a layout program
// places it.
std::string RommPhoto(const std::vector<uint8_t> &pixels) {
  PdfWriter pdf;
  const int image = ProfiledImage(pdf, RommObject(pdf), kCameraPhoto.width, kCameraPhoto.height, pixels);
  pdf.AddPage(kA4.width, kA4.height, "q " + Number(kA4.width) + " 0 0 " + Number(kA4.height) + " 0 0 cm /Im Do Q\n",
              "/XObject << /Im " + Ref(image) + " >>");
  return pdf.Finish();
}

// A photo of 1200 x 900 pixels with a camera's noise under ROMM RGB placed
// 16 cm wide (enlarged about three times at 600 dpi), and the same shown
// 6 cm wide beside a caption's box (reduced).
std::string SmallNoisyPhoto() {
  constexpr Pixels kSize{1200, 900};
  PdfWriter pdf;
  const int image =
      ProfiledImage(pdf, RommObject(pdf), kSize.width, kSize.height, CameraPixels(kSize.width, kSize.height, 10, 19));
  const double mm = kPointsPerMm;
  const std::string content = "q " + Number(160 * mm) + " 0 0 " + Number(120 * mm) + " " + Number(25 * mm) + " " +
                              Number(150 * mm) + " cm /Im Do Q\nq " + Number(60 * mm) + " 0 0 " + Number(45 * mm) +
                              " " + Number(25 * mm) + " " + Number(60 * mm) + " cm /Im Do Q\n0.3 G 0.5 w " +
                              Number(95 * mm) + " " + Number(60 * mm) + " " + Number(90 * mm) + " " + Number(45 * mm) +
                              " re S\n";
  pdf.AddPage(kA4.width, kA4.height, content, "/XObject << /Im " + Ref(image) + " >>");
  return pdf.Finish();
}

// A coloured tiling pattern's cell of 10 points: a ground, a red disc, a
// blue square's outline and a green square.
constexpr const char *kDiscCell =
    "1 0.95 0.85 rg 0 0 10 10 re f 0.75 0.15 0.2 rg 8 6 m 8 7.66 6.66 9 5 9 c 3.34 9 2 7.66 2 6 c 2 4.34 3.34 3 5 3 c "
    "6.66 3 8 4.34 8 6 c f 0.1 0.35 0.6 RG 0.6 w 1 0.8 2.6 2.6 re S 0.2 0.55 0.3 rg 6.4 0.8 2.6 2.6 re f";

// A coloured tiling pattern of `side`-point cells drawn by `cell`, under
// the pattern matrix `matrix`, as an object of the document.
int PatternObject(PdfWriter &pdf, const std::string &matrix, double side, const char *cell) {
  const std::string s = Number(side);
  return pdf.AddStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + s + " " + s + "] /XStep " + s +
                           " /YStep " + s + " /Matrix [" + matrix + "] /Resources << >>",
                       cell);
}

// The page filled with the disc cells under `matrix`.
std::string PatternPage(const std::string &matrix) {
  PdfWriter pdf;
  const int pattern = PatternObject(pdf, matrix, 10, kDiscCell);
  pdf.AddPage(kA4.width, kA4.height, "/Pattern cs /P scn 0 0 " + Number(kA4.width) + " " + Number(kA4.height) + " re f\n",
              "/Pattern << /P " + Ref(pattern) + " >>");
  return pdf.Finish();
}

// Two halves of a page: bricks of 16 x 8 points skewed and turned 100
// degrees, and the disc cells turned over and 45 degrees, each half
// clipped to a rounded box as a layout program frames a swatch.
std::string SkewedPattern() {
  PdfWriter pdf;
  const int bricks =
      PatternObject(pdf, "-0.174 0.985 -1.072 0.318 40 30", 16,
                    "0.8 0.45 0.3 rg 0 0 16 16 re f 0.95 0.9 0.8 RG 1 w 0 0.5 m 16 0.5 l S 0 8.5 m 16 8.5 l S "
                    "8 0.5 m 8 8.5 l S 0.5 8.5 m 0.5 16 l S");
  const double c = std::cos(M_PI / 4) * 1.2;
  const int discs = PatternObject(pdf, Number(c) + " " + Number(-c) + " " + Number(-c) + " " + Number(-c) + " 0 0", 10,
                                  kDiscCell);
  const double w = kA4.width, h = kA4.height;
  const std::string content = "q 30 " + Number(h / 2 + 10) + " " + Number(w - 60) + " " + Number(h / 2 - 40) +
                              " re W n /Pattern cs /B scn 0 0 " + Number(w) + " " + Number(h) + " re f Q\nq 30 30 " +
                              Number(w - 60) + " " + Number(h / 2 - 40) + " re W n /Pattern cs /D scn 0 0 " + Number(w) +
                              " " + Number(h) + " re f Q\n";
  pdf.AddPage(w, h, content, "/Pattern << /B " + Ref(bricks) + " /D " + Ref(discs) + " >>");
  return pdf.Finish();
}

// A gradient's colour stop.
void Stop(cairo_pattern_t *gradient, double at, Sequence &random, double alpha = 1) {
  cairo_pattern_add_color_stop_rgba(gradient, at, random.next(), random.next(), random.next(), alpha);
}

// A rounded box as drawing programs make cards and buttons.
void RoundedBox(cairo_t *cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A page of 48 cards, each a rounded box filled with an axial gradient of
// three stops, a disc of a radial one (every third of them translucent
// towards its edge, which cairo writes as a soft mask) and a bar of two
// stops, over a ground of a gradient across the page.
void CairoGradients(cairo_t *cr) {
  Sequence random{61};
  const double width = kA4.width, height = kA4.height;
  cairo_pattern_t *ground = cairo_pattern_create_linear(0, 0, width * 0.3, height);
  cairo_pattern_add_color_stop_rgb(ground, 0, 0.85, 0.92, 1);
  cairo_pattern_add_color_stop_rgb(ground, 1, 1, 1, 0.95);
  cairo_set_source(cr, ground);
  cairo_paint(cr);
  cairo_pattern_destroy(ground);
  constexpr int kColumns = 6, kRows = 8;
  const double cardW = (width - 40) / kColumns, cardH = (height - 40) / kRows;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const double x = 20 + (i % kColumns) * cardW + 4, y = 20 + (i / kColumns) * cardH + 4;
    const double w = cardW - 8, h = cardH - 8;
    cairo_pattern_t *face = cairo_pattern_create_linear(x, y, x + w * random.next(), y + h);
    Stop(face, 0, random);
    Stop(face, 0.4 + 0.2 * random.next(), random);
    Stop(face, 1, random);
    cairo_set_source(cr, face);
    RoundedBox(cr, x, y, w, h, 6);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    const double cx = x + w * 0.3, cy = y + h * 0.4, r = std::min(w, h) * 0.28;
    cairo_pattern_t *disc = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
    Stop(disc, 0, random);
    Stop(disc, 1, random, i % 3 == 0 ? 0.2 : 1);
    cairo_set_source(cr, disc);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    cairo_pattern_t *bar = cairo_pattern_create_linear(x + w * 0.6, 0, x + w * 0.9, 0);
    Stop(bar, 0, random);
    Stop(bar, 1, random);
    cairo_set_source(cr, bar);
    cairo_rectangle(cr, x + w * 0.6, y + h * (0.2 + 0.5 * random.next()), w * 0.3, h * 0.15);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
  }
}

// Full-page washes: a radial gradient over the page, a translucent axial
// one across it, and twelve large shapes each of its own gradient, some
// translucent, as posters and slides are made.
void CairoWashes(cairo_t *cr) {
  Sequence random{67};
  const double width = kA4.width, height = kA4.height;
  cairo_pattern_t *wash = cairo_pattern_create_radial(width * 0.3, height * 0.3, 10, width / 2, height / 2, height * 0.7);
  Stop(wash, 0, random);
  Stop(wash, 0.5, random);
  Stop(wash, 1, random);
  cairo_set_source(cr, wash);
  cairo_paint(cr);
  cairo_pattern_destroy(wash);
  cairo_pattern_t *veil = cairo_pattern_create_linear(0, 0, width, height * 0.2);
  Stop(veil, 0, random, 0.1);
  Stop(veil, 1, random, 0.7);
  cairo_set_source(cr, veil);
  cairo_paint(cr);
  cairo_pattern_destroy(veil);
  for (int i = 0; i < 12; ++i) {
    const double cx = width * random.next(), cy = height * random.next(), r = 60 + 140 * random.next();
    cairo_pattern_t *shape = i % 2 == 0 ? cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r)
                                        : cairo_pattern_create_radial(cx, cy, r * 0.1, cx, cy, r);
    Stop(shape, 0, random, i % 4 == 1 ? 0.5 : 1);
    Stop(shape, 1, random, i % 3 == 0 ? 0.3 : 1);
    cairo_set_source(cr, shape);
    if (i % 2 == 0) RoundedBox(cr, cx - r, cy - r * 0.6, 2 * r, 1.2 * r, r * 0.2);
    else cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(shape);
  }
}

}  // namespace

std::optional<std::string> WrittenColourPages(const std::string &name) {
  if (name == "noisy-photo") return RommPhoto(CameraPixels(kCameraPhoto.width, kCameraPhoto.height, 10));
  if (name == "random-photo") return RommPhoto(RandomPixels(kCameraPhoto.width, kCameraPhoto.height));
  if (name == "small-noisy-photo") return SmallNoisyPhoto();
  if (name == "turned-pattern") return PatternPage("0.866 0.5 -0.5 0.866 0 0");
  if (name == "mirrored-pattern") return PatternPage("-1 0 0 1 0 0");
  if (name == "skewed-pattern") return SkewedPattern();
  return std::nullopt;
}

bool DrawColourPages(cairo_t *cr, const std::string &name) {
  if (name == "cairo-gradients") CairoGradients(cr);
  else if (name == "cairo-washes") CairoWashes(cr);
  else return false;
  cairo_show_page(cr);
  return true;
}

}  // namespace melv::sample
