// A page drawn in strips prints what one drawing of the whole page by the
// renderer prints, wherever the strips' edges fall: marks the renderer's
// rules move onto a strip's first row or the printable area's first column,
// boxes about a clip's edges, letters the renderer lays across the strip's
// left edge, and an image drawn under two colour meanings. First the cases
// found one by one, then random pages of every kind of mark crowded about
// the edges of many small strips and of the printable area.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mini_pdf.hpp"
#include "whole_page_reference.hpp"

namespace melv::print {
namespace {

constexpr int kDpi = 150;
constexpr double kPointsPerPixel = 72.0 / kDpi;
constexpr double kPageHeight = 841.89;
// Colour strips of 33 rows (grey ones 66, one-bit ones 1,056) and bands of
// 40: the edges of strips and bands fall apart.
constexpr StripCut kCut{33, 40};
// The sheet's rows and columns where the printable area begins and ends,
// and where its strips begin.
constexpr int kPrintableLeft = kDpi / 6, kPrintableTop = kDpi / 6;
constexpr int kPrintableRight = 1215, kPrintableBottom = 1729;

// User space's y of the top of sheet row `row` (plus a fraction), and x of
// the left of sheet column `column`: the page lies on the sheet at actual
// size.
double UserY(double row) { return kPageHeight - row * kPointsPerPixel; }
double UserX(double column) { return column * kPointsPerPixel; }

// The first row of colour strip `n`.
int StripTop(int n) { return kPrintableTop + n * int(kCut.stripRows); }

const std::string kBoldFonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
                           "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
                           "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold >> >> ";

// A pentagon about (x, y) as a clipping path.
std::string PentagonClip(double x, double y, double r) {
  std::string path;
  for (int i = 0; i < 5; ++i) {
    const double angle = M_PI / 2 + i * 2 * M_PI / 5;
    path += Number(x + r * std::cos(angle)) + Number(y + r * std::sin(angle)) + (i == 0 ? "m " : "l ");
  }
  return path + "h W n ";
}

// An 8 x 6 grey image, its levels 0, 51, ... 255 across and down.
std::string GreyImage() {
  std::string hex;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const int level = ((x + y) % 6) * 51;
      hex += kHex[level >> 4];
      hex += kHex[level & 15];
    }
  return test::StreamObject("/Type /XObject /Subtype /Image /Width 8 /Height 6 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                            hex + ">");
}

// A form drawing the image /Im under a /DefaultGray that inverts it.
std::string InvertingForm(int image) {
  return test::StreamObject(
      "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /Im " + std::to_string(image) +
          " 0 R >> /ColorSpace << /DefaultGray [/Separation /Ink /DeviceGray << /FunctionType 2 /Domain [0 1] "
          "/C0 [1] /C1 [0] /N 1 >>] >> >>",
      "q 200 0 0 300 320 300 cm /Im Do Q");
}

struct FoundCase {
  const char *name;
  std::string content;
  std::string resources = "";
  std::vector<std::string> objects = {};  // numbered from 5
  PageColours colours = PageColours::neutral;
};

std::vector<FoundCase> FoundCases() {
  // A rule 0.05 pt wide whose middle lies a quarter of a pixel above strip
  // 10's first row: stroke adjustment moves it onto that row.
  const double ruleY = UserY(StripTop(10) - 0.25);
  std::string rules;
  for (double y = 300; y < 700; y += 0.44) rules += "0 " + Number(y) + "m 200 " + Number(y) + "l S ";
  return {
      {"a rule thinner than half a dot moved onto a strip's first row",
       "0 G 0.05 w 200 " + Number(ruleY) + "m 400 " + Number(ruleY) + "l S"},
      {"rules of 0.02 and 0.04 points, one every 0.44",
       "0 G 0.02 w q 1 0 0 1 100 0 cm " + rules + "Q 0.04 w q 1 0 0 1 300 0 cm " + rules + "Q"},
      {"an upright rule moved onto the printable area's first column",
       "0 G 0.025 w " + Number(UserX(kPrintableLeft - 0.06)) + "300 m " + Number(UserX(kPrintableLeft - 0.06)) +
           "600 l S"},
      {"dashed rules level, upright and slanted, from phases before and after the pattern",
       "1 0 0 RG 1.3 w [4 1.5 0.5 1.5] -2.7 d 60 500.3 m 400 500.3 l S 80.4 200 m 80.4 700 l S 2 J 0.7 w [2 3] 11.2 d "
       "100 " + Number(UserY(StripTop(7) - 0.3)) + "m 500 " + Number(UserY(StripTop(7) - 0.3)) + "l S 90 100 m 510 620 l S",
       "", {}, PageColours::coloured},
      {"a long line of dashes a thousandth of a point long, and a phase beyond reckoning",
       "0 G 1 w [0.001 0.002] 0 d 50 400 m 500 400 l S [3 2] 1000000000000000 d 50 300 m 500 310 l S"},
      {"a box ending left of a clip rectangle",
       "q 120.0100 400 200 300 re W n 0 g 119.9520 450 0.0360 200 re f Q"},
      {"a box ending above a clip rectangle's top",
       "q 100 400 200 " + Number(UserY(300.02) - 400) + "re W n 0 g 150 " + Number(UserY(299.9)) + "200 " +
           Number(UserY(299.6) - UserY(299.9)) + "re f Q"},
      {"bold letters across the printable area's and the page's left edges under a pentagon clip",
       "q " + PentagonClip(30, UserY(StripTop(9)), 120) + "BT /F1 30 Tf 5.3 " + Number(UserY(StripTop(9) + 0.3)) +
           "Td (WWWW MMMM) Tj -8.4 -40 Td (WHAM Hamburgefonts) Tj -1.1 80 Td (MW MW) Tj ET Q",
       kBoldFonts},
      {"an image drawn on the page, then under a /DefaultGray that inverts it",
       "q 200 0 0 300 60 300 cm /Im Do Q /Inverted Do", "/XObject << /Im 5 0 R /Inverted 6 0 R >>",
       {GreyImage(), InvertingForm(5)}},
      {"an image drawn under a /DefaultGray that inverts it, then on the page",
       "/Inverted Do q 200 0 0 300 60 300 cm /Im Do Q", "/XObject << /Im 5 0 R /Inverted 6 0 R >>",
       {GreyImage(), InvertingForm(5)}},
  };
}

// Each fault found, in the small strips: the strips print what the whole
// page prints.
TEST(StripEdges, EachCaseFoundPrintsAsTheWholePage) {
  for (const FoundCase &c : FoundCases()) {
    SCOPED_TRACE(c.name);
    ExpectBandsOfWholePage(test::MiniPdf(c.content, c.resources, c.objects), c.colours, kCut, kDpi);
  }
}

// Where random marks go: most about an edge (a strip's first row, of
// colour, grey or one-bit strips, or the printable area's edges), within
// a pixel and a half either way; the rest anywhere on the page.
class Places {
 public:
  explicit Places(Sequence &next) : next_(next) {}
  double operator()() { return next_(); }
  // A sheet row, with its fraction.
  double row() {
    if (next_() < 0.2) return next_() * 1754;
    const double edge = next_();
    const int row = edge < 0.8 ? StripTop(int(next_() * 52)) : edge < 0.9 ? kPrintableTop + 32 * int(kCut.stripRows)
                                                                          : kPrintableBottom;
    return row + (next_() - 0.5) * 3;
  }
  // A sheet column, with its fraction.
  double column() {
    if (next_() < 0.3) return next_() * 1240;
    return (next_() < 0.7 ? kPrintableLeft : kPrintableRight) + (next_() - 0.5) * 3;
  }
  double y() { return UserY(row()); }
  double x() { return UserX(column()); }
  // A grey level, black or white mostly.
  std::string grey(const char *op) {
    const double kind = next_();
    return Number(kind < 0.4 ? 0 : kind < 0.5 ? 1 : next_()) + op + " ";
  }
  std::string colour(const char *op) { return Number(next_()) + Number(next_()) + Number(next_()) + op + " "; }
  // A clip for the next mark: none mostly, a box or a pentagon about (x, y).
  std::string clip(double x, double y) {
    const double kind = next_();
    if (kind < 0.6) return "";
    if (kind < 0.8)
      return Number(x - 40 * next_()) + Number(y - 40 * next_()) + Number(10 + 60 * next_()) + Number(10 + 60 * next_()) +
             "re W n ";
    return PentagonClip(x + 10 * (next_() - 0.5), y + 10 * (next_() - 0.5), 5 + 40 * next_());
  }
  // A frame for the next mark about (x, y): none mostly, turned a little,
  // turned a quarter, flipped or skewed.
  std::string frame(double x, double y) {
    const double kind = next_();
    double a = 1, b = 0, c = 0, d = 1;
    if (kind < 0.6) return "";
    if (kind < 0.7) a = d = std::cos(0.02), b = std::sin(0.02), c = -b;
    else if (kind < 0.8) a = d = 0, b = 1, c = -1;
    else if (kind < 0.9) d = -1;
    else c = 0.3;
    // (x, y) stays where it is.
    return Number(a) + Number(b) + Number(c) + Number(d) + Number(x - a * x - c * y) + Number(y - b * x - d * y) + "cm ";
  }

 private:
  Sequence &next_;
};

// Strokes: rules level and upright about the edges, segments and short
// polylines of every slope with their joins; widths from a hairline through
// under half a dot to three dots; every cap and join, some dashed, turned,
// flipped, skewed and clipped. Greys, or colours.
std::string Strokes(uint32_t seed, bool colour = false) {
  Sequence next(seed);
  Places at(next);
  std::string content;
  for (int i = 0; i < 500; ++i) {
    const double kind = at(), x = at.x(), y = at.y();
    content += "q " + at.frame(x, y) + at.clip(x, y) + (colour ? at.colour("RG") : at.grey("G"));
    const double width = at();
    content += Number(width < 0.1 ? 0 : width < 0.5 ? 0.005 + at() * 0.23 : at() * 1.44) + "w ";
    content += std::to_string(int(at() * 3)) + " J " + std::to_string(int(at() * 3)) + " j ";
    if (at() < (colour ? 0.5 : 0.1)) {
      content += "[" + Number(0.5 + at() * 3) + Number(0.5 + at() * 2) + "] ";
      content += (colour ? Number(at() * 9 - 2) : std::string("0 ")) + "d ";
    }
    if (kind < 0.4) {
      const double from = UserX(at() * 1240);
      content += Number(from) + Number(y) + "m " + Number(from + 5 + at() * 200) + Number(y) + "l S ";
    } else if (kind < 0.65) {
      const double from = UserY(at() * 1754);
      content += Number(x) + Number(from) + "m " + Number(x) + Number(from - 5 - at() * 200) + "l S ";
    } else {
      content += Number(x) + Number(y) + "m ";
      const int points = kind < 0.85 ? 1 : 2 + int(at() * 3);
      for (int p = 0; p < points; ++p) content += Number(x + (at() - 0.5) * 60) + Number(y + (at() - 0.5) * 60) + "l ";
      content += "S ";
    }
    content += "Q ";
  }
  return content;
}

// Boxes: about each side of clip rectangles, just outside, just inside and
// across, from a hundredth of a point to a few points thick; about the
// strips' and the printable area's edges; flipped and turned a quarter; in
// black and white, or in greys some at half opacity.
std::string Boxes(uint32_t seed, bool blackWhite) {
  Sequence next(seed);
  Places at(next);
  const auto paint = [&] { return blackWhite ? std::string(at() < 0.8 ? "0 g " : "1 g ") : at.grey("g"); };
  // White boxes show on black.
  std::string content = blackWhite ? "0 g 400 0 195.276 841.89 re f " : "";
  for (int i = 0; i < 40; ++i) {
    const double left = 20 + at() * 500, bottom = at.y() - 100 * at(), w = 10 + at() * 100, h = 10 + at() * 150;
    content += "q " + Number(left) + Number(bottom) + Number(w) + Number(h) + "re W n ";
    for (int k = 0; k < 8; ++k) {
      const double gap = (at() - 0.5) * 0.8, thin = 0.01 + at() * (at() < 0.7 ? 0.6 : 4), along = at();
      const bool half = !blackWhite && at() < 0.15;
      content += half ? "q /Half gs " + paint() : paint();
      // Left, right, bottom and top sides in turn.
      switch (k % 4) {
        case 0: content += Number(left - gap - thin) + Number(bottom + along * h) + Number(thin) + "20 re f "; break;
        case 1: content += Number(left + w + gap) + Number(bottom + along * h) + Number(thin) + "20 re f "; break;
        case 2: content += Number(left + along * w) + Number(bottom - gap - thin) + "20 " + Number(thin) + "re f "; break;
        default: content += Number(left + along * w) + Number(bottom + h + gap) + "20 " + Number(thin) + "re f "; break;
      }
      if (half) content += "Q ";
    }
    content += "Q ";
  }
  for (int i = 0; i < 300; ++i) {
    const double x = at.x(), y = at.y();
    const bool half = !blackWhite && at() < 0.15;
    content += "q " + at.frame(x, y) + at.clip(x, y) + (half ? "/Half gs " : "") + paint();
    const double thin = 0.01 + at() * (at() < 0.6 ? 0.6 : 6), along = 0.5 + at() * 80;
    if (at() < 0.5) content += Number(x) + Number(y) + Number(along) + Number(thin) + "re f Q ";
    else content += Number(x) + Number(y) + Number(thin) + Number(-along) + "re f Q ";
  }
  return content;
}

// Lines of text across the printable area's left and right edges and the
// strips' edges, of three fonts from 4 to 40 points, in every render mode
// (those that clip fill a box through it), unclipped, clipped by a box and
// by a pentagon; in colour also in a tiling pattern and in a translucent
// group.
std::string Glyphs(uint32_t seed, bool blackWhite) {
  Sequence next(seed);
  Places at(next);
  const auto paint = [&](const char *op) {
    return blackWhite ? std::string(op[0] == 'r' ? "0 g " : "0 G ") : at.colour(op);
  };
  std::string content;
  for (int i = 0; i < 90; ++i) {
    const double size = 4 + at() * 36, y = at.y();
    const double x = at() < 0.6 ? UserX(kPrintableLeft) - at() * size * 2 : UserX(kPrintableRight) - at() * size * 3;
    int render = int(at() * 8);
    if (blackWhite && (render & 3) != 0 && (render & 3) != 3) render &= 4;  // strokes are not black and white
    content += "q " + at.clip(x + 10, y) + paint("rg") + paint("RG") + "BT /F" + std::to_string(1 + i % 3) + " " +
               Number(size) + "Tf " + std::to_string(render) + " Tr " + Number(x) + Number(y) + "Td (WHM wave " +
               std::to_string(i) + ") Tj ET ";
    if (render >= 4) content += paint("rg") + Number(x - 5) + Number(y - size) + Number(size * 8) + Number(size * 2) + "re f ";
    content += "Q ";
  }
  if (!blackWhite)
    content += "q /Pattern cs /Dots scn BT /F1 30 Tf -6 " + Number(UserY(StripTop(30) + 0.4)) +
               "Td (WAVE MMM) Tj ET Q q /Half gs /Group Do Q ";
  return content;
}

// The resources and objects (from 5) of the glyph pages: a tiling pattern
// and a transparency group of text across the left edge.
const std::string kGlyphResources =
    kBoldFonts + "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> >> /Pattern << /Dots 5 0 R >> /XObject << /Group 6 0 R >>";
std::vector<std::string> GlyphObjects() {
  return {test::StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 3 3] /XStep 3 /YStep 3 "
                             "/Resources << >>",
                             "0.9 0.1 0.1 rg 0 0 2 2 re f 0.1 0.1 0.8 rg 2 2 1 1 re f"),
          // Its box reaches left of the page: the renderer lays a group's
          // glyphs on a bitmap of the box, which a glyph must not cross.
          test::StreamObject("/Type /XObject /Subtype /Form /BBox [-200 0 800 842] /Group << /S /Transparency >> "
                             "/Resources << " + kBoldFonts + ">>",
                             "0.1 0.5 0.2 rg BT /F1 26 Tf -9 " + Number(UserY(StripTop(20) + 0.6)) +
                                 "Td (WWW group MMM) Tj ET")};
}

// Images: a grey and a colour one, upright across many strips, flipped,
// mirrored, turned 30 degrees, skewed, drawn twice, at fractions of a pixel
// about the strips' edges, and again in forms whose /DefaultGray and
// /DefaultRGB give them other colours, before and after the page's own;
// stencil masks turned, mirrored and skewed.
std::string Images(uint32_t seed) {
  Sequence next(seed);
  Places at(next);
  std::string content = "/Other Do ";
  const char *images[] = {"/Grey", "/Colour"};
  for (int i = 0; i < 24; ++i) {
    const double x = 40 + at() * 400, y = at.y(), w = 20 + at() * 200, h = 0.5 + at() * (at() < 0.3 ? 4 : 300);
    const double kind = at();
    std::string m;
    if (kind < 0.3) m = Number(w) + "0 0 " + Number(h) + Number(x) + Number(y);
    else if (kind < 0.45) m = Number(w) + "0 0 " + Number(-h) + Number(x) + Number(y);
    else if (kind < 0.6) m = Number(-w) + "0 0 " + Number(h) + Number(x + w) + Number(y);
    else if (kind < 0.75) m = Number(w * 0.866) + Number(w * 0.5) + Number(-h * 0.5) + Number(h * 0.866) + Number(x) + Number(y);
    else m = Number(w) + "0 " + Number(h * 0.4) + Number(h) + Number(x) + Number(y);
    content += "q " + m + "cm " + images[i % 2] + " Do Q ";
  }
  // Stencil masks in colours, turned, mirrored, skewed and thin, some
  // under a pentagon clip.
  for (int i = 0; i < 16; ++i) {
    const double x = 60 + at() * 400, y = at.y(), w = 20 + at() * 300, h = 0.5 + at() * (at() < 0.2 ? 3 : 300);
    const double kind = at(), turn = (kind < 0.35 ? 30 : 100) * M_PI / 180;
    std::string m;
    if (kind < 0.6) m = Number(w * std::cos(turn)) + Number(w * std::sin(turn)) + Number(-h * std::sin(turn)) + Number(h * std::cos(turn));
    else if (kind < 0.75) m = Number(-w) + "0 0 " + Number(at() < 0.5 ? h : -h);
    else m = Number(w) + Number(w * 0.2) + Number(h * 0.4) + Number(h);
    content += "q " + (at() < 0.3 ? PentagonClip(x, y, 40 + 100 * at()) : std::string()) + at.colour("rg") + m +
               Number(x) + Number(y) + "cm /Stencil Do Q ";
  }
  return content + "/Meanings Do ";
}

// A 37 x 23 stencil mask's rows, in hexadecimal.
std::string StencilHex() {
  std::string hex;
  for (int y = 0; y < 23; ++y)
    for (int byte = 0; byte < 5; ++byte) {
      int bits = 0;
      for (int b = 0; b < 8; ++b) {
        const int x = byte * 8 + b, dx = x - 14, dy = y - 9;
        if (x < 37 && ((dx * dx + dy * dy) / 20) % 2 == 0) bits |= 0x80 >> b;
      }
      static constexpr char kHex[] = "0123456789ABCDEF";
      hex += kHex[bits >> 4];
      hex += kHex[bits & 15];
    }
  return hex;
}

const std::string kImageResources =
    "/XObject << /Grey 5 0 R /Colour 6 0 R /Meanings 7 0 R /Other 8 0 R /Stencil 10 0 R >>";
std::vector<std::string> ImageObjects() {
  std::string rgb;
  for (int i = 0; i < 12 * 9 * 3; ++i) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int level = (i * 37 + (i / 36) * 53) % 256;
    rgb += kHex[level >> 4];
    rgb += kHex[level & 15];
  }
  // Other meanings of the same images: grey inverted, red, green and blue
  // turned about.
  const std::string meanings =
      "/ColorSpace << /DefaultGray [/Separation /Ink /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
      "/N 1 >>] /DefaultRGB [/DeviceN [/A /B /C] /DeviceRGB 9 0 R] >> /XObject << /Grey 5 0 R /Colour 6 0 R >>";
  const std::string drawn = "q 300 0 0 400 30 200 cm /Grey Do Q q 280 0 0 -350 300 600 cm /Colour Do Q "
                            "q 0 200 -260 0 560 40 cm /Colour Do Q ";
  return {GreyImage(),
          test::StreamObject("/Type /XObject /Subtype /Image /Width 12 /Height 9 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                             rgb + ">"),
          test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << " + meanings + " >>",
                             drawn),
          test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << " + meanings + " >>",
                             "q 1 0 0 1 7.3 3.1 cm " + drawn + "Q"),
          test::StreamObject("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]", "{ 3 1 roll }"),
          // 37 x 23: rings about a point off its middle.
          test::StreamObject("/Type /XObject /Subtype /Image /Width 37 /Height 23 /ImageMask true /BitsPerComponent 1 "
                             "/Filter /ASCIIHexDecode",
                             StencilHex() + ">")};
}

// Random pages (a fixed seed) of every kind of mark about the edges of many
// small strips and of the printable area: the strips print exactly what
// the whole page prints.
TEST(StripEdges, RandomPagesPrintAsTheWholePage) {
  const std::string translucent = "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> >>";
  const struct {
    const char *name;
    std::string pdf;
    PageColours colours;
  } kPages[] = {
      {"strokes", test::MiniPdf(Strokes(11), translucent), PageColours::neutral},
      {"strokes in colour, half of them dashed", test::MiniPdf(Strokes(17, true), translucent), PageColours::coloured},
      {"boxes in black and white", test::MiniPdf(Boxes(12, true), translucent), PageColours::neutral},
      {"boxes in greys", test::MiniPdf(Boxes(13, false), translucent), PageColours::neutral},
      {"glyphs in colour", test::MiniPdf(Glyphs(14, false), kGlyphResources, GlyphObjects()), PageColours::coloured},
      {"glyphs in black and white", test::MiniPdf(Glyphs(15, true), kGlyphResources, GlyphObjects()),
       PageColours::neutral},
      {"images", test::MiniPdf(Images(16), kImageResources, ImageObjects()), PageColours::coloured},
  };
  for (const auto &page : kPages) {
    SCOPED_TRACE(page.name);
    ExpectBandsOfWholePage(page.pdf, page.colours, kCut, kDpi);
  }
}

}  // namespace
}  // namespace melv::print
