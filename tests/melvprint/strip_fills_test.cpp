// Shadings and tiling patterns drawn in strips print what one drawing of
// the whole page prints: shadings of every type, small and large, in boxes
// across the strips' edges, through a pattern and in forms, on a page
// taken as a list and on one each strip reads again; tiling patterns of
// cells whole pixels or fractions of them, with transparent parts, clipped,
// uncoloured, turned, skewed, mirrored, spaced apart and smaller than a
// pixel, and fills from a cell's edge; and text without glyphs in a
// shading pattern away from its clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mini_pdf.hpp"
#include "whole_page_reference.hpp"

namespace melv::print::fills {
namespace {

using test::MeshByte;
using test::MeshCoordinate;
using test::StreamObject;

constexpr int kDpi = 150;
constexpr double kPageHeight = 841.89;
// Colour strips of 33 rows (grey ones 66) and bands of 40, as the strips'
// edges test cuts them.
constexpr StripCut kCut{33, 40};

// User space's y of the top of sheet row `row` (the page at actual size).
double UserY(double row) { return kPageHeight - row * 72.0 / kDpi; }

const std::string kRgbRamp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.8] /N 1 >>";
const std::string kGreyRamp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >>";

// `count` boxes of 47.7 x 32.9 points filled by the shadings named in turn,
// each under its own matrix, their edges about the strips' (every 33 rows).
std::string ShadedBoxes(int count, const std::vector<std::string> &names) {
  std::string content;
  for (int i = 0; i < count; ++i) {
    const double x = 30.37 + (i % 10) * 54.13, y = UserY(600.3 + (i / 10) * 52.3 + (i % 3) * 0.37);
    content += "q " + Number(x) + Number(y) + "47.71 32.9 re W n 47.71 0 0 32.9 " + Number(x) + Number(y) + "cm /" +
               names[size_t(i) % names.size()] + " sh Q ";
  }
  return content;
}

struct Case {
  const char *name;
  std::string content;
  std::string resources = "";
  std::vector<std::string> objects = {};  // numbered from 5
  PageColours colours = PageColours::coloured;
  // Drawn in large strips of the whole page, where the small ones would
  // each draw a fill whole again.
  bool whole = false;
};

// The strips' cut for a case.
StripCut CutOf(const Case &c) { return {kCut.stripRows, kCut.bandRows, c.whole ? 2000 : 0}; }

std::vector<Case> ShadingCases() {
  const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] /Extend [true true] " +
                            kRgbRamp + " >>";
  const std::string radial = "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0.4 0.6 0 0.5 0.5 0.7] "
                             "/Extend [true true] " + kRgbRamp + " >>";
  const std::string greyAxial = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] " + kGreyRamp + " >>";
  // A triangle mesh, free and by a function's parameter, and a Coons patch
  // over half the page.
  const std::string mesh = " /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 600 0 842";
  std::string triangles, parameters, patch = MeshByte(0);
  const int corners[][2] = {{60, 100}, {540, 300}, {200, 760}};
  for (int k = 0; k < 3; ++k) {
    triangles += MeshByte(0) + MeshCoordinate(corners[k][0], 600) + MeshCoordinate(corners[k][1], 842) +
                 MeshByte(k == 0 ? 255 : 0) + MeshByte(k == 1 ? 255 : 40) + MeshByte(k == 2 ? 255 : 90);
    parameters += MeshByte(0) + MeshCoordinate(corners[k][0], 600) + MeshCoordinate(corners[k][1], 842) +
                  MeshByte(k * 120);
  }
  const int points[][2] = {{50, 80},   {40, 300},  {70, 500},  {50, 760}, {200, 790}, {400, 740},
                           {550, 770}, {520, 500}, {560, 300}, {540, 90}, {400, 60},  {200, 110}};
  for (const auto &p : points) patch += MeshCoordinate(p[0], 600) + MeshCoordinate(p[1], 842);
  for (const int level : {0, 255, 60, 200}) patch += MeshByte(level) + MeshByte(255 - level) + MeshByte(128);
  return {
      {"axial shadings in small boxes", ShadedBoxes(30, {"Ax"}), "/Shading << /Ax 5 0 R >>", {axial}},
      {"radial shadings in small boxes", ShadedBoxes(30, {"Ra"}), "/Shading << /Ra 5 0 R >>", {radial}},
      {"grey axial shadings in small boxes", ShadedBoxes(20, {"Gr"}), "/Shading << /Gr 5 0 R >>", {greyAxial},
       PageColours::neutral},
      {"an axial shading over the page through a pattern, and its background",
       "/Pattern cs /Sh scn 40 " + Number(UserY(1500.4)) + "500 " + Number(UserY(90.3) - UserY(1500.4)) + "re f",
       "/Pattern << /Sh << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 100 0 700] "
       "/Background [0.2 0.9 0.2] " + kRgbRamp + " >> >> >>"},
      {"a radial shading over the page in a form, clipped to a box of its own",
       "/Fm Do", "/XObject << /Fm 5 0 R >>",
       {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /Shading << /Ra << "
                     "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 10 280 420 380] /BBox [60 90 530 780] " +
                         kRgbRamp + " >> >> >>",
                     "q 1 0 0 1 3.3 -1.7 cm /Ra sh Q")}},
      {"a function shading",
       "q 80 " + Number(UserY(1300.5)) + "420 " + Number(UserY(300.2) - UserY(1300.5)) + "re W n /Fn sh Q",
       "/Shading << /Fn 5 0 R >>",
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [420 0 0 480 80 150] /Function 6 0 R >>",
        StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }")}},
      {"a triangle mesh, free and by a parameter",
       "/Tr sh q 0.5 0 0 0.5 150 200 cm /Tp sh Q", "/Shading << /Tr 5 0 R /Tp 6 0 R >>",
       {StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB" + mesh + " 0 1 0 1 0 1]", triangles),
        StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB" + mesh + " 0 1] " + kRgbRamp, parameters)}},
      {"a Coons patch", "/Pa sh", "/Shading << /Pa 5 0 R >>",
       {StreamObject("/ShadingType 6 /ColorSpace /DeviceRGB" + mesh + " 0 1 0 1 0 1]", patch)}},
      {"radial shadings in small boxes on a page with a picture, read again by each strip",
       ShadedBoxes(20, {"Ra", "Ax"}) + "q 60 0 0 40 400 90 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID "
                                       "00FF0000FF00FF00FFFFFF00 > EI Q",
       "/Shading << /Ra 5 0 R /Ax 6 0 R >>", {radial, axial}, PageColours::coloured, true},
  };
}

// Each kind of shading, in the small strips: the strips print what the
// whole page prints.
TEST(StripFills, ShadingsPrintAsTheWholePage) {
  for (const Case &c : ShadingCases()) {
    SCOPED_TRACE(c.name);
    ExpectBandsOfWholePage(test::MiniPdf(c.content, c.resources, c.objects), c.colours, CutOf(c), kDpi,
                           ReferencePlace::page);
  }
}

// A pattern of `cell`-point cells (its cell's content scaled from 12
// points) under `matrix`, spaced `step` apart (the cell when 0).
std::string Pattern(double cell, const std::string &content, const std::string &matrix = "1 0 0 1 0 0",
                    int paint = 1, double step = 0) {
  const double at = step > 0 ? step : cell;
  return StreamObject("/PatternType 1 /PaintType " + std::to_string(paint) + " /TilingType 1 /BBox [0 0 " +
                          Number(cell) + Number(cell) + "] /XStep " + Number(at) + "/YStep " + Number(at) +
                          "/Matrix [" + matrix + "] /Resources << >>",
                      "q " + Number(cell / 12) + "0 0 " + Number(cell / 12) + "0 0 cm " + content + " Q");
}

// A cell of a ring and two squares in three colours over a ground, and
// one of two dots on nothing, the second reaching its last column.
const std::string kRings = "0.9 0.85 0.6 rg 0 0 12 12 re f 0.8 0.1 0.1 rg 1 1 4 4 re f 0.1 0.2 0.7 rg 7 7 4 4 re f "
                           "0.1 0.5 0.2 RG 0.8 w 9 3 m 9 4.1 8.1 5 7 5 c 5.9 5 5 4.1 5 3 c 5 1.9 5.9 1 7 1 c "
                           "8.1 1 9 1.9 9 3 c S";
const std::string kDots = "0.2 0.3 0.9 rg 1 1 4 4 re f 0.9 0.1 0.1 rg 8.6 6 3.4 3.2 re f";

// A box filled with pattern /P over the page's height, its edges between
// rows, under `clip`.
std::string FilledBox(const std::string &clip = "") {
  return "q " + clip + "/Pattern cs /P scn 31.3 " + Number(UserY(1690.3)) + "280 " +
         Number(UserY(40.6) - UserY(1690.3)) + "re f Q";
}

std::vector<Case> PatternCases() {
  const std::string pattern = "/Pattern << /P 5 0 R >>";
  const std::string pentagon = "297 760 m 520 580 l 450 100 l 140 100 l 70 580 l h W n ";
  return {
      {"the page filled with a pattern of 12-point cells",
       "/Pattern cs /P scn 0 0 595.276 841.89 re f", pattern, {Pattern(12, kRings)}},
      {"cells of 7.3 points, moved by fractions of a pixel", FilledBox(), pattern,
       {Pattern(7.3, kRings, "1 0 0 1 3.3 -1.7")}},
      {"cells of 40.7 points with transparent parts", FilledBox(), pattern, {Pattern(40.7, kDots)}},
      {"cells of 5.1 points with transparent parts, under a pentagon", FilledBox(pentagon), pattern,
       {Pattern(5.1, kDots, "1 0 0 1 0.4 0.9")}},
      {"cells in greys", FilledBox(), pattern,
       {Pattern(9.7, "0.8 g 0 0 12 12 re f 0.3 g 2 2 5 7 re f 0 G 1 w 0 0 m 12 12 l S")}, PageColours::neutral},
      {"cells the page's way up (their matrix turns them over)", FilledBox(), pattern,
       {Pattern(6.6, kDots, "1 0 0 -1 0 842")}},
      {"cells smaller than a pixel", FilledBox(), pattern, {Pattern(0.3, kRings)}},
      {"uncoloured cells in two colours",
       "/Cells cs 0.9 0.1 0.1 /P scn 31.3 90.1 280 700.3 re f 0.2 0.6 0.3 /P scn 100.2 100.3 200 200 re f",
       pattern + " /ColorSpace << /Cells [/Pattern /DeviceRGB] >>",
       {Pattern(8.2, "0 0 5 5 re f 7 7 m 12 9 l 9 12 l f", "1 0 0 1 0 0", 2)}, PageColours::coloured, true},
      {"cells turned by 30 degrees", FilledBox(), pattern, {Pattern(10.4, kRings, "0.866 0.5 -0.5 0.866 0 0")},
       PageColours::coloured, true},
      // Turned, skewed or mirrored: the image of cells mapped a block of
      // the strip at a time, scaled down or interpolated up.
      {"cells turned by 30 degrees, in small strips", FilledBox(), pattern,
       {Pattern(10.4, kRings, "0.866 0.5 -0.5 0.866 0 0")}},
      {"cells mirrored left to right", FilledBox(), pattern, {Pattern(7.3, kRings, "-1 0 0 1 2.2 0")}},
      {"cells skewed and turned 100 degrees, moved by fractions of a pixel", FilledBox(), pattern,
       {Pattern(9.1, kRings, "-0.174 0.985 -1.072 0.318 3.3 -1.7")}},
      {"cells turned over and by 45 degrees, enlarged", FilledBox(), pattern,
       {Pattern(6.2, kRings, "0.849 -0.849 -0.849 -0.849 0 0")}},
      {"cells with transparent parts turned by 60 degrees, under a pentagon", FilledBox(pentagon), pattern,
       {Pattern(5.1, kDots, "0.5 0.866 -0.866 0.5 0.4 0.9")}},
      {"cells in greys turned by 20 degrees", FilledBox(), pattern,
       {Pattern(9.7, "0.8 g 0 0 12 12 re f 0.3 g 2 2 5 7 re f 0 G 1 w 0 0 m 12 12 l S", "0.94 0.342 -0.342 0.94 0 0")},
       PageColours::neutral},
      {"cells smaller than a pixel, turned by 30 degrees", FilledBox(), pattern,
       {Pattern(0.3, kRings, "0.866 0.5 -0.5 0.866 0 0")}},
      {"cells spaced apart", FilledBox(), pattern, {Pattern(6.3, kDots, "1 0 0 1 0 0", 1, 9.1)}, PageColours::coloured,
       true},
  };
}

// Each kind of tiling pattern, in the small strips: the strips print what
// the whole page prints.
TEST(StripFills, TilingPatternsPrintAsTheWholePage) {
  for (const Case &c : PatternCases()) {
    SCOPED_TRACE(c.name);
    ExpectBandsOfWholePage(test::MiniPdf(c.content, c.resources, c.objects), c.colours, CutOf(c), kDpi);
  }
}

// A fill whose corner meets a cell's edge (the pattern's origin on it) takes
// a row of cells more or less as the sums of each strip's place round:
// each strip draws the cells a drawing of the whole page takes, turned,
// mirrored or upright, at each resolution.
TEST(StripFills, TilingPatternsFromACellsEdgePrintAsTheWholePage) {
  const std::string cells = "0.9 0.8 0.6 rg 0 0 12 12 re f 0.8 0.1 0.1 rg 1 1 4 4 re f 0.1 0.2 0.7 rg 8 2 3 9 re f";
  for (const char *matrix : {"0.8 0.6 -0.6 0.8 0 0", "-1 0 0 1 0 0", "1 0 0 -1 0 0"})
    for (const int dpi : {150, 300}) {
      SCOPED_TRACE(std::string(matrix) + " at " + std::to_string(dpi) + " dpi");
      const std::string pattern =
          StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12 /Matrix [" +
                           std::string(matrix) + "] /Resources << >>",
                       cells);
      ExpectBandsOfWholePage(test::MiniPdf("/Pattern cs /P scn 20 30 160 780 re f", "/Pattern << /P 5 0 R >>", {pattern}),
                             PageColours::coloured, StripCut{64, 40}, dpi, ReferencePlace::page);
    }
}

// Text without glyphs filled with a shading pattern under a clip of no
// height, the text away from the clip: the clip's box the renderer narrows
// to the text lies inside out, and the renderer's shading of it paints
// what the clip holds of it (a pixel at its corner where its edges lie on
// whole pixels), in strips of every size.
TEST(StripFills, PatternTextWithoutGlyphsAwayFromTheClipPrintsAsTheWholePage) {
  const std::string resources =
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Pattern << /Sh << /PatternType 2 "
      "/Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [6 150 -14 229] /Extend [true true] " +
      kRgbRamp + " >> >> >>";
  const struct {
    const char *clip, *text;
  } cases[] = {
      {"57 664.89 -99 0 re", "300 400 Td () Tj"},
      {"57 664.77 -99 0 re", "300 400 Td () Tj"},
      {"57 664.89 -99 0 re", "0.805 0.594 -0.294 0.805 383.6 283.1 Tm [() -217.8 ()] TJ"},
  };
  for (const auto &c : cases)
    for (const StripCut &cut : {StripCut{1, 17}, StripCut{33, 40}, StripCut{0, 100}}) {
      SCOPED_TRACE(std::string(c.clip) + ", " + c.text + ", strips of " + std::to_string(cut.stripRows) + " rows");
      ExpectBandsOfWholePage(test::MiniPdf("/Pattern cs /Sh scn q " + std::string(c.clip) + " W n BT /F1 24 Tf " +
                                               c.text + " ET Q",
                                           resources),
                             PageColours::coloured, cut, 72, ReferencePlace::page);
    }
}

// Translucent boxes of a grey set in CMYK, overlapping: a neutral page,
// whose grey the renderer makes a level apart from its red, green and
// blue where they overlap, so the grey kind cannot draw it. Its one-bit
// bands are the colour drawing's dots.
TEST(StripFills, TranslucentCmykGreysOverlappingPrintAsTheWholePage) {
  ExpectBandsOfWholePage(test::MiniPdf("/T gs /DeviceCMYK cs 0 0 0 0.25 scn 300 300 100 100 re f "
                                       "0 g 350 350 100 100 re f",
                                       "/ExtGState << /T << /ca 0.26 >> >>", {}),
                         PageColours::as_drawn, StripCut{64, 40}, 120);
}

}  // namespace
}  // namespace melv::print::fills
