// The speed pages written object by object (see speed_pages.hpp): each
// shows the operators and images as a program other than cairo writes
// them, where cairo would repeat, join or re-encode them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "colour_pages.hpp"
#include "pdf_writer.hpp"
#include "photo.hpp"
#include "speed_pages.hpp"

namespace melv::sample {

namespace {

// The resources of a page that draws `image` as /Im.
std::string ImageResources(int image) { return "/XObject << /Im " + Ref(image) + " >>"; }

// A coordinate in whole tenths of a point, as a plotting program's
// PostScript reaches PDF.
std::string Tenths(double value) { return std::to_string(std::lround(value)); }

// Four panels of a measured signal, each of 10,000 segments stroked one by
// one ("x y m x y l S"), in tenths of a point as a PostScript program's
// output comes.
std::string SegmentsPs() {
  PdfWriter pdf;
  constexpr int kPanels = 4, kSegments = 10000;
  const double left = 600, width = 4800, height = 1600;
  static constexpr const char *kColours[kPanels] = {"0 0 0.8 RG", "0.8 0 0 RG", "0 0.5 0 RG", "0 0 0 RG"};
  std::string content = "0.1 0 0 0.1 0 0 cm\n4 w 0 J 0 j\n";
  Sequence random{17};
  for (int panel = 0; panel < kPanels; ++panel) {
    const double bottom = 700 + panel * 1900, middle = bottom + height / 2;
    content += "0 G 6 w " + Tenths(left) + " " + Tenths(bottom) + " " + Tenths(width) + " " + Tenths(height) +
               " re S 4 w\n" + kColours[panel] + "\n";
    double walk = 0, x = left, y = middle;
    for (int i = 1; i <= kSegments; ++i) {
      const double t = double(i) / kSegments;
      walk = 0.99 * walk + (random.next() - 0.5) * 0.3;
      const double nextX = left + width * t;
      const double nextY = middle + height * 0.45 *
                                        (0.5 * std::sin(t * (20 + 9 * panel)) + 0.3 * std::sin(t * 400) + 0.2 * walk);
      content += Tenths(x) + " " + Tenths(y) + " m " + Tenths(nextX) + " " + Tenths(nextY) + " l S\n";
      x = nextX, y = nextY;
    }
  }
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// An A3 drawing of four layers, each of 50,000 dashed segments of 0.25
// points in its colour and dashes, most across or down the sheet as a
// drawing's are; the dashes set once a layer, as drawing programs write
// them.
std::string DashedA3() {
  PdfWriter pdf;
  Sequence random{29};
  static constexpr const char *kLayers[] = {"0 G [3 1.5] 0 d", "0.8 0 0 RG [1.5 1.5] 0 d",
                                            "0 0.5 0 RG [6 1.5 1.5 1.5] 0 d", "0 0.2 0.8 RG [4 2 1 2] 0 d"};
  std::string content = "0.25 w 0 J 0 j\n";
  const double mm = kPointsPerMm;
  for (const char *layer : kLayers) {
    content += std::string(layer) + "\n";
    for (int i = 0; i < 50000; ++i) {
      const double x = (10 + 277 * random.next()) * mm, y = (10 + 400 * random.next()) * mm;
      const double length = (1 + 5 * random.next()) * mm, way = random.next();
      const double angle = way < 0.45 ? 0 : way < 0.9 ? M_PI / 2 : way * 2 * M_PI;
      content += Number(x) + " " + Number(y) + " m " + Number(x + length * std::cos(angle)) + " " +
                 Number(y + length * std::sin(angle)) + " l S\n";
    }
  }
  pdf.AddPage(kA3.width, kA3.height, content, "");
  return pdf.Finish();
}

// A picture's matrix: its unit square turned by `degrees` about its middle,
// `side` points a side, the middle on (x, y).
std::string Turned(double degrees, double side, double x, double y) {
  const double c = std::cos(degrees * M_PI / 180) * side, s = std::sin(degrees * M_PI / 180) * side;
  return Number(c) + " " + Number(s) + " " + Number(-s) + " " + Number(c) + " " + Number(x - (c - s) / 2) + " " +
         Number(y - (s + c) / 2) + " cm";
}

// A 4 x 4 picture turned 30 degrees over most of the page, drawn twice.
std::string TurnedPicture() {
  PdfWriter pdf;
  std::string pixels;
  for (int i = 0; i < 16; ++i)
    pixels += {char(40 + 13 * i), char(200 - 9 * i), char((i % 5) * 60)};
  const int image = AddImage(pdf, 4, 4, "DeviceRGB", nullptr, pixels);
  const std::string draw = "q " + Turned(30, 480, kA4.width / 2, kA4.height / 2) + " /Im Do Q\n";
  pdf.AddPage(kA4.width, kA4.height, draw + draw, ImageResources(image));
  return pdf.Finish();
}

// A stencil mask of 700 x 700 pixels (under a megapixel: a page drawn in
// strips) turned 30 degrees over most of the page, in a dark red.
std::string TurnedMask() {
  PdfWriter pdf;
  constexpr int kSide = 700;
  std::string bits(size_t(kSide / 8 + 1) * kSide, '\0');
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - kSide / 2, dy = y - kSide / 2;
      if (((x / 40 + y / 40) % 2 == 0) != (dx * dx + dy * dy < 120 * 120))
        bits[size_t(y) * (kSide / 8 + 1) + size_t(x / 8)] |= char(0x80 >> (x % 8));
    }
  const int mask = pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(kSide) + " /Height " +
                                     std::to_string(kSide) + " /ImageMask true /BitsPerComponent 1 /Filter /FlateDecode",
                                 PdfWriter::Deflated(bits));
  pdf.AddPage(kA4.width, kA4.height, "0.6 0.1 0.1 rg q " + Turned(30, 480, kA4.width / 2, kA4.height / 2) + " /Im Do Q\n",
              ImageResources(mask));
  return pdf.Finish();
}

// A photo of 750 x 1000 pixels (under a megapixel) mirrored left to right
// over most of the page.
std::string MirroredPicture() {
  PdfWriter pdf;
  const int image = AddImage(pdf, 750, 1000, "DeviceRGB", "FlateDecode",
                             PdfWriter::Deflated(Bytes(PhotoPixels(750, 1000, PhotoInk::kRgb))));
  pdf.AddPage(kA4.width, kA4.height, "q -450 0 0 600 500 100 cm /Im Do Q\n", ImageResources(image));
  return pdf.Finish();
}

// One page of `size` covered by a photo of `width` x `height` pixels, as a
// JPEG.
void PhotoPage(PdfWriter &pdf, PageSize size, int width, int height, PhotoInk ink, uint32_t seed) {
  const std::vector<uint8_t> jpeg = Jpeg(PhotoPixels(width, height, ink, seed), width, height, ink);
  const int image = AddImage(pdf, width, height, ink == PhotoInk::kCmyk ? "DeviceCMYK" : "DeviceRGB", "DCTDecode",
                             Bytes(jpeg));
  pdf.AddPage(size.width, size.height,
              "q " + Number(size.width) + " 0 0 " + Number(size.height) + " 0 0 cm /Im Do Q\n", ImageResources(image));
}

// A CMYK JPEG of 3000 x 4200 pixels over an A4 page.
std::string CmykJpeg() {
  PdfWriter pdf;
  PhotoPage(pdf, kA4, 3000, 4200, PhotoInk::kCmyk, 3);
  return pdf.Finish();
}

// Ten pages of photos at 300 pixels an inch on A4, A3, Letter and A4 turned
// to landscape in turn: a job whose heavy pages take bitmaps of every
// shape.
std::string MixedPhotos() {
  PdfWriter pdf;
  const PageSize shapes[] = {kA4, kA3, kLetter, kA4Landscape};
  for (int page = 0; page < 10; ++page) {
    const PageSize size = shapes[page % 4];
    PhotoPage(pdf, size, int(std::lround(size.width / 72 * 300)), int(std::lround(size.height / 72 * 300)),
              PhotoInk::kRgb, uint32_t(50 + page));
  }
  return pdf.Finish();
}

// A map of 30,000 small regions, each filled in its own colour and
// outlined ("B") under a grey pen set again for every region, as mapping
// programs write them.
std::string Map() {
  PdfWriter pdf;
  Sequence random{41};
  constexpr int kColumns = 150, kRows = 200;
  const double left = 30, bottom = 40, cellW = (kA4.width - 60) / kColumns, cellH = (kA4.height - 80) / kRows;
  std::string content = "0.3 w 1 j\n";
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const double cx = left + (column + 0.5) * cellW, cy = bottom + (row + 0.5) * cellH;
      content += "0.25 G " + Number(0.3 + 0.7 * random.next()) + " " + Number(0.3 + 0.7 * random.next()) + " " +
                 Number(0.3 + 0.7 * random.next()) + " rg\n";
      const int corners = 5 + int(random.next() * 3);
      for (int k = 0; k < corners; ++k) {
        const double angle = 2 * M_PI * k / corners, reach = 0.45 + 0.1 * random.next();
        content += Number(cx + reach * cellW * std::cos(angle)) + " " + Number(cy + reach * cellH * std::sin(angle)) +
                   (k == 0 ? " m " : " l ");
      }
      content += "h B\n";
    }
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// A contour plot of 20,000 segments, each stroked in its own grey and
// width with round caps.
std::string Contour() {
  PdfWriter pdf;
  Sequence random{43};
  std::string content = "1 J\n";
  for (int i = 0; i < 20000; ++i) {
    const double level = double(i % 40) / 40, angle = random.next() * 2 * M_PI;
    const double r = 40 + level * 240, x = kA4.width / 2 + r * std::cos(angle), y = kA4.height / 2 + r * 1.3 * std::sin(angle);
    const double step = 2 + 4 * random.next();
    content += Number(level * 0.8) + " G " + Number(0.2 + 1.5 * random.next()) + " w " + Number(x) + " " + Number(y) +
               " m " + Number(x - step * std::sin(angle)) + " " + Number(y + step * std::cos(angle)) + " l S\n";
  }
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// One closed polyline of 150,000 points winding about the page, stroked
// with a 2-point pen, square caps and miter joins.
std::string ClosedPolyline() {
  PdfWriter pdf;
  Sequence random{47};
  constexpr int kPoints = 150000;
  std::string content = "2 w 2 J 0 j 0 0 0.6 RG\n";
  double walk = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double t = 2 * M_PI * i / kPoints;
    walk = 0.99 * walk + (random.next() - 0.5) * 0.4;
    const double r = 200 + 60 * std::sin(t * 37) + 20 * std::sin(t * 1500) + 8 * walk;
    content += Number(kA4.width / 2 + r * std::cos(t)) + " " + Number(kA4.height / 2 + 1.3 * r * std::sin(t)) +
               (i == 0 ? " m\n" : " l\n");
  }
  content += "h S\n";
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// A small file of a large page: 100,000 one-letter shows, each moved by
// "Td", under a dash array of 1,000 entries set once (most of a page's
// changes of state carry the dash along).
std::string DashMoves() {
  PdfWriter pdf;
  const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string dash = "[";
  for (int i = 0; i < 1000; ++i) dash += i % 2 == 0 ? "3 " : "1 ";
  std::string content = dash + "] 0 d 0.5 w\nBT /F1 6 Tf 40 800 Td\n";
  for (int row = 0; row < 1000; ++row) {
    for (int k = 0; k < 100; ++k) content += "(a) Tj 5 0 Td ";
    content += "\n-500 -0.75 Td\n";
  }
  content += "ET\n";
  pdf.AddPage(kA4.width, kA4.height, content, "/Font << /F1 " + Ref(font) + " >>");
  return pdf.Finish();
}

// An sRGB profile as the system's colour profiles keep it.
constexpr const char *kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

// A photo of 2480 x 3508 pixels over an A4 page whose colours go through
// an sRGB profile ("ICCBased"), as a layout program places a camera's
// picture.
std::string ProfiledPhoto() {
  std::ifstream file(kSrgbProfile, std::ios::binary);
  const std::string profile((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (profile.empty()) throw std::runtime_error(std::string("cannot read the sRGB profile ") + kSrgbProfile);
  PdfWriter pdf;
  const int icc = pdf.AddStream("/N 3 /Alternate /DeviceRGB /Filter /FlateDecode", PdfWriter::Deflated(profile));
  constexpr int kWidth = 2480, kHeight = 3508;
  const int image = pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                                      std::to_string(kHeight) + " /ColorSpace [/ICCBased " + Ref(icc) +
                                      "] /BitsPerComponent 8 /Filter /FlateDecode",
                                  PdfWriter::Deflated(Bytes(PhotoPixels(kWidth, kHeight, PhotoInk::kRgb))));
  pdf.AddPage(kA4.width, kA4.height, "q " + Number(kA4.width) + " 0 0 " + Number(kA4.height) + " 0 0 cm /Im Do Q\n",
              ImageResources(image));
  return pdf.Finish();
}

// A shading of type `type` (2 axial, 3 radial) in the colour space `space`
// from colour `c0` to `c1` along `coords`, extended as `extend` says.
std::string Shading(int type, const char *space, const char *coords, const char *extend, const char *c0,
                    const char *c1) {
  return "<< /ShadingType " + std::to_string(type) + " /ColorSpace /" + space + " /Coords [" + coords +
         "] /Extend [" + extend + "] /Function << /FunctionType 2 /Domain [0 1] /C0 [" + c0 + "] /C1 [" + c1 +
         "] /N 1 >> >>";
}

// 200 small boxes, each filled with an axial or a radial shading from one
// colour to another, as charts and buttons are shaded.
std::string ShadedBoxes() {
  PdfWriter pdf;
  const int axial = pdf.Add(Shading(2, "DeviceRGB", "0 0 1 1", "true true", "0.9 0.2 0.1", "0.1 0.3 0.8"));
  const int radial = pdf.Add(Shading(3, "DeviceRGB", "0.4 0.6 0 0.5 0.5 0.7", "true true", "1 1 0.6", "0.1 0.5 0.2"));
  std::string content;
  for (int i = 0; i < 200; ++i) {
    const double x = 30 + (i % 10) * 54, y = 40 + (i / 10) * 39;
    content += "q " + Number(x) + " " + Number(y) + " 48 33 re W n 48 0 0 33 " + Number(x) + " " + Number(y) +
               " cm /" + (i % 2 == 0 ? "Ax" : "Ra") + " sh Q\n";
  }
  pdf.AddPage(kA4.width, kA4.height, content, "/Shading << /Ax " + Ref(axial) + " /Ra " + Ref(radial) + " >>");
  return pdf.Finish();
}

// A page of shadings and transparency as a drawing program exports a
// poster: axial and radial shadings behind, 100 small boxes each a clipped
// shading, and over them a transparency group of 200 boxes and a radial
// shading, multiplied at 80 % through a luminosity soft mask of a grey
// gradient.
std::string SoftMask() {
  PdfWriter pdf;
  const int axial = pdf.Add(Shading(2, "DeviceRGB", "0 0 595 842", "true true", "0.95 0.9 0.6", "0.3 0.5 0.8"));
  const int radial = pdf.Add(Shading(3, "DeviceRGB", "300 420 0 300 420 380", "false true", "1 1 1", "0.6 0.2 0.3"));
  const int small = pdf.Add(Shading(3, "DeviceRGB", "0.4 0.6 0 0.5 0.5 0.7", "true true", "1 1 0.6", "0.1 0.5 0.2"));
  const int ramp = pdf.Add(Shading(2, "DeviceGray", "40 0 555 0", "true true", "0", "1"));
  const int mask = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                                 "/Group << /S /Transparency /CS /DeviceGray >> /Resources << /Shading << /R " +
                                     Ref(ramp) + " >> >>",
                                 "/R sh");
  std::string boxes;
  Sequence random{61};
  for (int i = 0; i < 200; ++i)
    boxes += Number(random.next()) + " " + Number(random.next()) + " " + Number(random.next()) + " rg " +
             Number(40 + random.next() * 470) + " " + Number(60 + random.next() * 680) + " " +
             Number(20 + random.next() * 60) + " " + Number(15 + random.next() * 40) + " re f\n";
  const int group = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                                  "/Group << /S /Transparency /CS /DeviceRGB >> /Resources << /Shading << /R " +
                                      Ref(radial) + " >> >>",
                                  boxes + "q 150 250 300 340 re W n /R sh Q\n");
  const int state = pdf.Add("<< /Type /ExtGState /BM /Multiply /ca 0.8 /CA 0.8 /SMask << /Type /Mask "
                            "/S /Luminosity /G " + Ref(mask) + " >> >>");
  std::string content = "q 0 0 595 842 re W n /A sh Q\nq 60 80 480 680 re W n /R sh Q\n";
  for (int i = 0; i < 100; ++i) {
    const double x = 36 + (i % 10) * 53, y = 60 + (i / 10) * 75;
    content += "q " + Number(x) + " " + Number(y) + " 44 60 re W n 44 0 0 60 " + Number(x) + " " + Number(y) +
               " cm /S sh Q\n";
  }
  content += "q /M gs /G Do Q\n";
  pdf.AddPage(kA4.width, kA4.height, content,
              "/Shading << /A " + Ref(axial) + " /R " + Ref(radial) + " /S " + Ref(small) + " >> /XObject << /G " +
                  Ref(group) + " >> /ExtGState << /M " + Ref(state) + " >>");
  return pdf.Finish();
}

// The page filled with a coloured tiling pattern of 12-point cells, each a
// ring and two squares in three colours.
std::string TilingPattern() {
  PdfWriter pdf;
  const int pattern = pdf.AddStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12 "
                                    "/Resources << >>",
                                    "0.9 0.85 0.6 rg 0 0 12 12 re f 0.8 0.1 0.1 rg 1 1 4 4 re f 0.1 0.2 0.7 rg "
                                    "7 7 4 4 re f 0.1 0.5 0.2 RG 0.8 w 9 3 m 9 4.1 8.1 5 7 5 c 5.9 5 5 4.1 5 3 c "
                                    "5 1.9 5.9 1 7 1 c 8.1 1 9 1.9 9 3 c S");
  pdf.AddPage(kA4.width, kA4.height, "/Pattern cs /P scn 0 0 " + Number(kA4.width) + " " + Number(kA4.height) + " re f\n",
              "/Pattern << /P " + Ref(pattern) + " >>");
  return pdf.Finish();
}

// 50,000 small circles, each filled in its own colour: a scatter plot of
// many series.
std::string ColourCircles() {
  PdfWriter pdf;
  Sequence random{53};
  // A circle's four curves, their control points at this part of the radius.
  constexpr double kBend = 0.5523;
  std::string content;
  for (int i = 0; i < 50000; ++i) {
    const double x = 20 + random.next() * (kA4.width - 40), y = 20 + random.next() * (kA4.height - 40);
    const double r = 1 + 2 * random.next(), k = r * kBend;
    content += Number(random.next()) + " " + Number(random.next()) + " " + Number(random.next()) + " rg " +
               Number(x + r) + " " + Number(y) + " m " + Number(x + r) + " " + Number(y + k) + " " + Number(x + k) +
               " " + Number(y + r) + " " + Number(x) + " " + Number(y + r) + " c " + Number(x - k) + " " +
               Number(y + r) + " " + Number(x - r) + " " + Number(y + k) + " " + Number(x - r) + " " + Number(y) +
               " c " + Number(x - r) + " " + Number(y - k) + " " + Number(x - k) + " " + Number(y - r) + " " +
               Number(x) + " " + Number(y - r) + " c " + Number(x + k) + " " + Number(y - r) + " " + Number(x + r) +
               " " + Number(y - k) + " " + Number(x + r) + " " + Number(y) + " c f\n";
  }
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// 3,000 words on one A4 page as a layout program writes a designed page:
// each word in its own colour, size and letter spacing, in a font the page
// names but does not hold (the reader finds one like it).
std::string WordsInTheirOwnColours() {
  PdfWriter pdf;
  const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  static constexpr const char *kWords[] = {"colour", "of", "every", "word", "printed", "as", "its",
                                           "designer", "chose", "size", "and", "spacing", "the", "page"};
  Sequence random{61};
  std::string content = "BT\n";
  const double left = 30, right = kA4.width - 30;
  double x = left, y = kA4.height - 30;
  for (int i = 0; i < 3000; ++i) {
    const std::string word = kWords[size_t(random.next() * std::size(kWords))];
    const double size = 3 + 4 * random.next(), spacing = (random.next() - 0.3) * 0.15 * size;
    const double width = double(word.size()) * (0.55 * size + spacing);
    if (x + width > right) {
      x = left;
      y -= 8.5;
    }
    content += Number(random.next() * 0.8) + " " + Number(random.next() * 0.8) + " " + Number(random.next() * 0.8) +
               " rg /F1 " + Number(size) + " Tf " + Number(spacing) + " Tc 1 0 0 1 " + Number(x) + " " + Number(y) +
               " Tm (" + word + ") Tj\n";
    x += width + 0.3 * size;
  }
  content += "ET\n";
  pdf.AddPage(kA4.width, kA4.height, content, "/Font << /F1 " + Ref(font) + " >>");
  return pdf.Finish();
}

// 20,000 small marks in their own colours inside a round frame that clips
// them all, as a chart or a badge draws its points under one clip.
std::string ClippedMarks() {
  PdfWriter pdf;
  Sequence random{67};
  // A circle's four curves, their control points at this part of the radius.
  constexpr double kBend = 0.5523;
  const double cx = kA4.width / 2, cy = kA4.height / 2, r = 250, k = r * kBend;
  std::string content = Number(cx + r) + " " + Number(cy) + " m " + Number(cx + r) + " " + Number(cy + k) + " " +
                        Number(cx + k) + " " + Number(cy + r) + " " + Number(cx) + " " + Number(cy + r) + " c " +
                        Number(cx - k) + " " + Number(cy + r) + " " + Number(cx - r) + " " + Number(cy + k) + " " +
                        Number(cx - r) + " " + Number(cy) + " c " + Number(cx - r) + " " + Number(cy - k) + " " +
                        Number(cx - k) + " " + Number(cy - r) + " " + Number(cx) + " " + Number(cy - r) + " c " +
                        Number(cx + k) + " " + Number(cy - r) + " " + Number(cx + r) + " " + Number(cy - k) + " " +
                        Number(cx + r) + " " + Number(cy) + " c h W n\n";
  for (int i = 0; i < 20000; ++i)
    content += Number(random.next()) + " " + Number(random.next()) + " " + Number(random.next()) + " rg " +
               Number(cx - r + 2 * r * random.next()) + " " + Number(cy - r + 2 * r * random.next()) + " 3 3 re f\n";
  pdf.AddPage(kA4.width, kA4.height, content, "");
  return pdf.Finish();
}

// A typed page scanned at `dpi` in one bit a pixel, as a scanner's program
// writes it: one DeviceGray image of 1-bit samples over the page (1
// white), lines of letters made of dark strokes, and the scanner's specks.
std::string Scan(PageSize size, int dpi) {
  const int width = int(std::lround(size.width / 72 * dpi)), height = int(std::lround(size.height / 72 * dpi));
  const size_t stride = size_t(width + 7) / 8;
  std::string bits(stride * size_t(height), '\xff');
  // Clears the bits of the box [x0, x1) x [y0, y1): ink.
  const auto ink = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
        bits[size_t(y) * stride + size_t(x / 8)] &= char(~(0x80 >> (x % 8)));
  };
  Sequence random{59};
  const int margin = dpi, pitch = dpi / 6, letter = dpi / 12, stem = std::max(1, dpi / 110);
  for (int base = margin + pitch; base < height - margin; base += pitch)
    for (int x = margin; x + letter < width - margin; x += letter) {
      if (random.next() < 0.17) continue;  // a space
      const bool tall = random.next() < 0.3;
      const int top = base - (tall ? letter * 6 / 5 : letter * 4 / 5);
      const int stems = 1 + int(random.next() * 2.5);
      for (int k = 0; k < stems; ++k) {
        const int at = stems == 1 ? x + letter / 3 : x + letter / 8 + k * (letter / 2) / (stems - 1);
        ink(at, top, at + stem, base);
      }
      for (int k = int(random.next() * 3); k > 0; --k) {
        const int at = top + int(random.next() * (base - top - stem));
        ink(x + letter / 8, at, x + letter * 3 / 4, at + stem);
      }
    }
  for (int k = 0; k < 3000; ++k) {
    const int x = int(random.next() * width), y = int(random.next() * height);
    ink(x, y, x + stem, y + stem);
  }
  PdfWriter pdf;
  const int image = pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                      std::to_string(height) +
                                      " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                                  PdfWriter::Deflated(bits));
  pdf.AddPage(size.width, size.height,
              "q " + Number(size.width) + " 0 0 " + Number(size.height) + " 0 0 cm /Im Do Q\n", ImageResources(image));
  return pdf.Finish();
}

}  // namespace

std::optional<std::string> WrittenSpeedPages(const std::string &name) {
  if (name == "segments-ps") return SegmentsPs();
  if (name == "turned-picture") return TurnedPicture();
  if (name == "turned-mask") return TurnedMask();
  if (name == "mirrored-picture") return MirroredPicture();
  if (name == "dashed-a3") return DashedA3();
  if (name == "cmyk-jpeg") return CmykJpeg();
  if (name == "mixed-photos") return MixedPhotos();
  if (name == "map") return Map();
  if (name == "contour") return Contour();
  if (name == "closed-polyline") return ClosedPolyline();
  if (name == "dash-moves") return DashMoves();
  if (name == "profiled-photo") return ProfiledPhoto();
  if (name == "shaded-boxes") return ShadedBoxes();
  if (name == "tiling-pattern") return TilingPattern();
  if (name == "colour-circles") return ColourCircles();
  if (name == "soft-mask") return SoftMask();
  if (name == "scan-1200-a4") return Scan(kA4, 1200);
  if (name == "coloured-words") return WordsInTheirOwnColours();
  if (name == "clipped-marks") return ClippedMarks();
  if (name == "scan-600-a3") return Scan(kA3, 600);
  return WrittenColourPages(name);
}

}  // namespace melv::sample
