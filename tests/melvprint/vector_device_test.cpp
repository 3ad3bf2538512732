// The vector route's output device on small PDFs written by the tests, into
// a target that records every call: paths and pens, clips (path, nested,
// restored, from a stroke), images (upright, mirrored, rotated, stencil,
// colour-keyed, page-sized at 1200 dpi), text by glyph index (embedded,
// found by name, invisible, Type 3, filled with a pattern, too large for
// glyph bitmaps), transparency drawn opaque, and the limits of untrusted
// pages.
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "colour_fixtures.hpp"
#include "mini_pdf.hpp"
#include "out_of_memory.hpp"
#include "plat/testing.h"
#include "recording_target.hpp"
#include "vector_document.hpp"

namespace melv::test {
namespace {

using print::Paper;
using print::VectorDocument;
using print::VectorPageReport;

constexpr double kScale = 600.0 / 72.0;
constexpr double kPageHeightPt = 841.89;

// Points of the page to printable-area pixels (A4 at 600 dpi, margins 100).
double Px(double xPt) { return xPt * kScale - 100; }
double Py(double yPt) { return (kPageHeightPt - yPt) * kScale - 100; }

struct Printed {
  bool loaded = false;
  RecordingTarget target;
  VectorPageReport report;
  bool noted(const std::string &what) const {
    for (const std::string &n : report.notDrawn)
      if (n.find(what) != std::string::npos) return true;
    return false;
  }
};

// Page 1 of `pdf` on A4 at `dpi` into `target`.
void PrintPage(const std::string &pdf, print::VectorTarget &target, VectorPageReport &report,
               uint64_t limit = print::kVectorCallLimit, int dpi = 600) {
  std::string why;
  const auto doc = VectorDocument::Load(pdf, why);
  ASSERT_TRUE(doc) << why;
  double w = 0, h = 0;
  ASSERT_TRUE(doc->page_size(0, w, h));
  const Paper paper = print::A4WithMargins(dpi);
  ASSERT_TRUE(doc->print_page(0, print::PlacePage(w, h, paper), paper, target, report, why, limit)) << why;
}

void PrintInto(Printed &p, const std::string &pdf, uint64_t limit = print::kVectorCallLimit, int dpi = 600) {
  PrintPage(pdf, p.target, p.report, limit, dpi);
  p.loaded = !::testing::Test::HasFatalFailure();
}

double Fix(LONG v) { return v / 16.0; }
// A length in points as dots: exact, and as the whole dots of a pen.
float Length(double pt) { return float(pt * kScale); }
float Dots(double pt) { return float(std::round(pt * kScale)); }

// The one call a page of `content` makes (null, with a failure, otherwise).
const RecordedCall *OnlyCall(Printed &p, const std::string &content) {
  PrintInto(p, MiniPdf(content));
  EXPECT_EQ(p.target.calls.size(), 1u);
  return p.target.calls.size() == 1 ? &p.target.calls[0] : nullptr;
}

void ExpectNearRect(const RECTL &got, const RECTL &want, LONG within) {
  EXPECT_NEAR(got.left, want.left, within);
  EXPECT_NEAR(got.top, want.top, within);
  EXPECT_NEAR(got.right, want.right, within);
  EXPECT_NEAR(got.bottom, want.bottom, within);
}

TEST(VectorPaths, FillsAndStrokesCarryTheirGeometryColourAndPen) {
  struct Case {
    const char *name;
    std::string content;
    RecordedCall::Kind kind;
    FLONG fillMode;
    FLONG penFlags;
    ULONG join, cap;
    float width, miter;
    std::vector<float> style;
    float styleState;
    ULONG rgb;
    bool bezier;
  };
  const Case cases[] = {
      {"fill, non-zero winding", "1 0 0 rg 72 72 144 72 re f", RecordedCall::fill, FP_WINDINGMODE, 0, 0, 0, 0, 0,
       {}, 0, 0x0000FF, false},
      {"fill, even-odd", "0 0 1 rg 72 72 144 72 re f*", RecordedCall::fill, FP_ALTERNATEMODE, 0, 0, 0, 0, 0, {}, 0,
       0xFF0000, false},
      {"dashed geometric pen", "0 1 0 RG 2 w 1 J 2 j 4 M [6 3] 1 d 72 72 m 216 144 l S", RecordedCall::stroke, 0,
       LA_GEOMETRIC | LA_STYLED, JOIN_BEVEL, ENDCAP_ROUND, Dots(2), 4, {Length(6), Length(3)}, Length(1), 0x00FF00, false},
      {"an odd dash array repeats", "3 w 0 J 0 j [4] 0 d 72 72 m 216 72 l S", RecordedCall::stroke, 0,
       LA_GEOMETRIC | LA_STYLED, JOIN_MITER, ENDCAP_BUTT, Dots(3), 10, {Length(4), Length(4)}, 0, 0, false},
      {"a fraction of a point is kept", "1.5 w 72 72 m 216 72 l S", RecordedCall::stroke, 0, LA_GEOMETRIC,
       JOIN_MITER, ENDCAP_BUTT, Dots(1.5), 10, {}, 0, 0, false},
      {"points scaled by the matrix", "2 0 0 2 0 0 cm 0.25 w 36 36 m 108 36 l S", RecordedCall::stroke, 0,
       LA_GEOMETRIC, JOIN_MITER, ENDCAP_BUTT, Dots(0.5), 10, {}, 0, 0, false},
      {"a hairline is cosmetic", "0 w 72 72 m 216 72 l S", RecordedCall::stroke, 0, 0, 0, 0, 0, 0, {}, 0, 0, false},
      {"a negative width strokes as the positive one", "-20 w 72 72 m 216 72 l S", RecordedCall::stroke, 0,
       LA_GEOMETRIC, JOIN_MITER, ENDCAP_BUTT, Dots(20), 10, {}, 0, 0, false},
      {"a dashed pen thinner than a dot keeps its dashes", "0.05 w [2 2] 0 d 72 72 m 216 72 l S",
       RecordedCall::stroke, 0, LA_GEOMETRIC | LA_STYLED, JOIN_MITER, ENDCAP_BUTT, 1, 10, {Length(2), Length(2)}, 0, 0,
       false},
      {"a curve stays a curve", "2 J 2 w 72 72 m 100 144 150 144 216 72 c S", RecordedCall::stroke, 0, LA_GEOMETRIC,
       JOIN_MITER, ENDCAP_SQUARE, Dots(2), 10, {}, 0, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    const RecordedCall *only = OnlyCall(p, c.content);
    ASSERT_NE(only, nullptr);
    const RecordedCall &call = *only;
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.brush.iStyle, PLATHOST_BRUSH_SOLID);
    EXPECT_EQ(call.brush.rgb, c.rgb);
    EXPECT_NEAR(Fix(call.bounds.xLeft), Px(72), 0.1);
    EXPECT_NEAR(Fix(call.bounds.yBottom), Py(72), 0.1);
    EXPECT_EQ(call.clipComplexity, DC_RECT) << "every call has a clip: the printable area";
    EXPECT_EQ(call.clipBounds.right, 4760);
    EXPECT_EQ(call.clipBounds.bottom, 6816);
    bool bezier = false;
    for (FLONG f : call.flags) bezier = bezier || (f & PD_BEZIERS) != 0;
    EXPECT_EQ(bezier, c.bezier);
    if (c.kind == RecordedCall::fill) {
      EXPECT_EQ(call.fillMode, c.fillMode);
      EXPECT_NEAR(Fix(call.bounds.xRight), Px(216), 0.1);
      EXPECT_NEAR(Fix(call.bounds.yTop), Py(144), 0.1);
      continue;
    }
    EXPECT_EQ(call.pen.fl, c.penFlags);
    if ((c.penFlags & LA_GEOMETRIC) == 0) continue;
    EXPECT_EQ(call.pen.iJoin, c.join);
    EXPECT_EQ(call.pen.iEndCap, c.cap);
    EXPECT_FLOAT_EQ(call.pen.elWidth.e, c.width) << "in whole dots, as the matrix makes it";
    EXPECT_FLOAT_EQ(call.pen.eMiterLimit, c.miter);
    ASSERT_EQ(call.style.size(), c.style.size());
    for (size_t i = 0; i < c.style.size(); ++i) EXPECT_NEAR(call.style[i], c.style[i], 1e-3) << "dots";
    EXPECT_NEAR(call.pen.elStyleState.e, c.styleState, 1e-3);
    const XFORML identity{1, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&call.xform, &identity, sizeof identity), 0) << "the pen is in dots already";
  }
}

// A colour set in another space after a mark is the next mark's colour,
// whatever numbers the two share: black after blue, a separation's ink
// after white, an indexed space set alone after black.
TEST(VectorPaths, AColourSetInAnotherSpaceColoursTheNextMark) {
  const std::string spaces =
      "/ColorSpace << /Icc [/ICCBased 5 0 R] "
      "/Red [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] "
      "/Green [/Indexed /DeviceRGB 1 <00FF00FFFFFF>] "
      "/Spot [/DeviceN [/Spot] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.4 0.8] /N 1 >>] >>";
  const struct {
    const char *first, *second;
    ULONG rgb;  // the second mark's, as 0x00BBGGRR
  } cases[] = {
      {"0 0 1 rg", "0 g", 0x000000},          {"/Icc cs 0 0 1 scn", "0 g", 0x000000},
      {"0 1 1 0 k", "0 g", 0x000000},          {"1 g", "/Red cs 1 sc", 0x0000FF},
      {"0 g", "/Green cs", 0x00FF00},          {"0 g", "/Green cs 0 sc", 0x00FF00},
      {"1 g", "/Spot cs 1 sc", 0xCC6600},      {"/Green cs 1 sc", "1 g", 0xFFFFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first) + ", then " + c.second);
    Printed p;
    PrintInto(p, MiniPdf(std::string(c.first) + " 72 72 144 72 re f " + c.second + " 72 200 144 72 re f", spaces,
                         {StreamObject("/N 3", builtin_srgb_profile())}));
    ASSERT_EQ(p.target.calls.size(), 2u);
    EXPECT_EQ(p.target.calls[1].brush.rgb, c.rgb);
  }
}

// Whether the pixel at (x, y) lies in one of the rectangles.
bool Covers(const std::vector<RECTL> &rects, double x, double y) {
  const LONG px = LONG(x), py = LONG(y);
  for (const RECTL &r : rects)
    if (r.left <= px && px < r.right && r.top <= py && py < r.bottom) return true;
  return false;
}

TEST(VectorPaths, ADashedPenTheDriverRefusesGoesAsItsDashesUnderTheSolidPen) {
  struct Case {
    const char *name;
    std::string content;
    size_t dashes;
    float firstStart, firstEnd;  // along x, in points
  };
  const Case cases[] = {
      {"a line", "1 0 0 RG 6 w 0 J [12 6] 0 d 72 400 m 288 400 l S", 12, 72, 84},
      {"begun into the array", "6 w 0 J [12 6] 15 d 72 400 m 288 400 l S", 12, 75, 87},
      // A layer of a drawing: each subpath starts the array again.
      {"subpaths of one path", "6 w [12 6] 0 d 72 400 m 102 400 l 72 300 m 102 300 l 72 200 m 102 200 l S", 6, 72,
       84},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    p.target.refuseDashedStrokes = true;
    PrintInto(p, MiniPdf(c.content));
    ASSERT_EQ(p.target.calls.size(), 2u);
    EXPECT_EQ(p.report.refused, 0u) << "drawn after all";
    const RecordedCall &solid = p.target.calls[1];
    ASSERT_EQ(solid.kind, RecordedCall::stroke) << "not the pixels of the stroke";
    EXPECT_EQ(solid.pen.fl, FLONG{LA_GEOMETRIC});
    EXPECT_FLOAT_EQ(solid.pen.elWidth.e, Dots(6));
    EXPECT_EQ(solid.pen.iEndCap, p.target.calls[0].pen.iEndCap);
    EXPECT_EQ(solid.clipComplexity, DC_RECT) << "the page's own clip";
    size_t starts = 0;
    for (FLONG f : solid.flags) starts += (f & PD_BEGINSUBPATH) != 0 ? 1 : 0;
    EXPECT_EQ(starts, c.dashes);
    ASSERT_GE(solid.points.size(), 2u);
    EXPECT_NEAR(Fix(solid.points[0].x), Px(c.firstStart), 0.1);
    EXPECT_NEAR(Fix(solid.points[1].x), Px(c.firstEnd), 0.1);
  }
}

TEST(VectorPaths, AStrokeTheDriverRefusesIsFilledAsTheEnginesStrokePixels) {
  Printed p;
  p.target.refuseStrokes = true;  // dashed, and solid too
  PrintInto(p, MiniPdf("1 0 0 RG 6 w 0 J [12 6] 0 d 72 400 m 288 400 l S"));
  ASSERT_EQ(p.target.calls.size(), 3u) << "the pen, its dashes, the pixels";
  EXPECT_EQ(p.report.refused, 0u) << "drawn after all";
  const RecordedCall &fill = p.target.calls[2];
  ASSERT_EQ(fill.kind, RecordedCall::fill);
  EXPECT_EQ(fill.brush.rgb, 0x0000FFu);
  ASSERT_EQ(fill.clipComplexity, DC_COMPLEX);
  const auto covered = [&](double xPt, double yPt) { return Covers(fill.clipRects, Px(xPt), Py(yPt)); };
  EXPECT_TRUE(covered(78, 400)) << "the first dash";
  EXPECT_FALSE(covered(87, 400)) << "the first gap";
  EXPECT_TRUE(covered(96, 402)) << "the second dash, within the width";
  EXPECT_FALSE(covered(96, 404)) << "beyond the width";
}

TEST(VectorPaths, APenTheMatrixStretchesUnevenlyIsFilledAsTheEnginesStrokePixels) {
  // 2 units wide, the y unit three points: a 6-point band along x, which
  // no single width gives.
  Printed p;
  PrintInto(p, MiniPdf("1 0 0 3 0 0 cm 2 w 72 100 m 288 100 l S"));
  ASSERT_EQ(p.target.calls.size(), 1u);
  const RecordedCall &fill = p.target.calls[0];
  ASSERT_EQ(fill.kind, RecordedCall::fill) << "never handed to the driver as a pen";
  ASSERT_NE(fill.clipComplexity, DC_TRIVIAL);
  const std::vector<RECTL> rects = fill.clipComplexity == DC_RECT ? std::vector<RECTL>{fill.clipBounds} : fill.clipRects;
  const auto covered = [&](double xPt, double yPt) { return Covers(rects, Px(xPt), Py(yPt)); };
  EXPECT_TRUE(covered(150, 297.5));
  EXPECT_TRUE(covered(150, 302.5));
  EXPECT_FALSE(covered(150, 303.5)) << "beyond the band";
  EXPECT_FALSE(covered(150, 296.5));
}

RECTL PixelBox(double x0, double y0, double x1, double y1) {
  return RECTL{LONG(std::lround(Px(x0))), LONG(std::lround(Py(y1))), LONG(std::lround(Px(x1))),
               LONG(std::lround(Py(y0)))};
}

TEST(VectorClips, PathClipsIntersectAndEndWithTheirSavedState) {
  const std::string page = "0 0 595 842 re f";
  struct Case {
    const char *name;
    std::string content;
    RECTL bounds;  // of the fill's clip, within a pixel
    BYTE complexity;
  };
  const Case cases[] = {
      {"a rectangle clip", "72 72 144 72 re W n " + page, PixelBox(72, 72, 216, 144), DC_RECT},
      {"nested clips intersect", "72 72 144 72 re W n 100 36 36 216 re W n " + page, PixelBox(100, 72, 136, 144),
       DC_RECT},
      {"the clip ends with its saved state", "q 72 72 144 72 re W n Q " + page, RECTL{0, 0, 4760, 6816}, DC_RECT},
      {"an even-odd ring", "72 72 216 216 re 144 144 72 72 re W* n " + page, PixelBox(72, 72, 288, 288),
       DC_COMPLEX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    const RecordedCall *fill = OnlyCall(p, c.content);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->clipComplexity, c.complexity);
    ExpectNearRect(fill->clipBounds, c.bounds, 1);
  }
  // The ring's hole lets nothing through.
  Printed ring;
  PrintInto(ring, MiniPdf(cases[3].content));
  const RECTL hole = PixelBox(150, 150, 210, 210);
  for (const RECTL &r : ring.target.calls.at(0).clipRects)
    EXPECT_FALSE(r.left < hole.right && hole.left < r.right && r.top < hole.bottom && hole.top < r.bottom);
}

// Pixel (x, y) of a recorded 24-bit source as 0xRRGGBB.
uint32_t SourcePixel(const RecordedCall &c, LONG x, LONG y) {
  const uint8_t *p = c.source.data() + (size_t(y) * size_t(c.sourceWidth) + size_t(x)) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(VectorClips, AShadingStrokedIsClippedToThePixelsOfTheStroke) {
  // A stroke in an axial shading pattern: poppler clips to the stroke and
  // the shading is drawn as one image under that clip.
  const std::string pattern =
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 288 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>";
  Printed p;
  PrintInto(p, MiniPdf("/Pattern CS /P0 SCN 12 w 0 J 72 400 m 288 400 l S", "/Pattern << /P0 5 0 R >>", {pattern}));
  ASSERT_EQ(p.target.calls.size(), 1u);
  const RecordedCall &c = p.target.calls[0];
  ASSERT_EQ(c.kind, RecordedCall::stretch);
  const RECTL band = PixelBox(72, 394, 288, 406);
  ExpectNearRect(c.clipBounds, band, 2);
  ExpectNearRect(c.dest, band, 2);
  ASSERT_GT(c.sourceWidth, 1);
  EXPECT_EQ(c.sourceHeight, 1) << "its colours do not change down the page";
  EXPECT_EQ(SourcePixel(c, 0, 0) & 0xFF00FF, 0xFF0000u) << "red at the start";
  EXPECT_EQ(SourcePixel(c, c.sourceWidth - 1, 0) & 0xFF00FF, 0x0000FFu) << "blue at the end";
}


TEST(VectorShadings, EachKindIsOneImageUnderItsClip) {
  const std::string blend = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >>";
  std::string triangles;
  for (const auto &[x, y] : {std::pair{100, 100}, {300, 120}, {150, 300}})
    triangles += MeshByte(0) + MeshCoordinate(x, 600) + MeshCoordinate(y, 842) + MeshByte(x % 256) +
                 MeshByte(y % 256) + MeshByte(60);
  // A Coons patch over the whole page: its pieces have edges all but
  // along the rows.
  std::string patch = MeshByte(0);
  const int points[][2] = {{0, 0},     {0, 300},   {0, 500},   {0, 842}, {200, 842}, {400, 842},
                           {600, 842}, {600, 500}, {600, 300}, {600, 0}, {400, 0},   {200, 0}};
  for (const auto &p : points) patch += MeshCoordinate(p[0], 600) + MeshCoordinate(p[1], 842);
  for (const int grey : {0, 255, 100, 200}) patch += MeshByte(grey);
  const std::string mesh = " /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 600 0 842";
  struct Case {
    const char *name;
    std::vector<std::string> objects;  // the shading first
  };
  const Case cases[] = {
      {"function",
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [300 0 0 300 100 100] /Function 6 0 R >>",
        StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }")}},
      {"axial", {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 100 300 400] " + blend + " >>"}},
      {"radial", {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [200 250 10 220 260 120] " + blend + " >>"}},
      {"triangle mesh", {StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB" + mesh + " 0 1 0 1 0 1]", triangles)}},
      {"Coons patch", {StreamObject("/ShadingType 6 /ColorSpace /DeviceGray" + mesh + " 0 1]", patch)}},
  };
  const RECTL clip = PixelBox(120, 150, 280, 250);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    PrintInto(p, MiniPdf("q 120 150 160 100 re W n /Sh sh Q", "/Shading << /Sh 5 0 R >>", c.objects));
    EXPECT_TRUE(p.report.notDrawn.empty());
    ASSERT_EQ(p.target.calls.size(), 1u);
    const RecordedCall &call = p.target.calls[0];
    ASSERT_EQ(call.kind, RecordedCall::stretch);
    EXPECT_GE(call.dest.left, clip.left - 1);
    EXPECT_LE(call.dest.right, clip.right + 1);
    EXPECT_GE(call.dest.top, clip.top - 1);
    EXPECT_LE(call.dest.bottom, clip.bottom + 1);
    EXPECT_LE(call.sourceWidth, (call.dest.right - call.dest.left + 3) / 4) << "a pixel for 4 x 4 dots";
    EXPECT_LE(call.sourceHeight, (call.dest.bottom - call.dest.top + 3) / 4);
  }
}

// A literal's bytes, zeros included.
template <size_t N>
std::string Raw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// A 2 x 2 RGB image: red, green / blue, white (top row first).
const std::string kImage2x2 = Raw("BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF EI");

TEST(VectorImages, UprightImagesStretchTheirPixelsAsThePageShowsThem) {
  struct Case {
    const char *name;
    const char *matrix;
    uint32_t topLeft, topRight, bottomLeft;
  };
  const Case cases[] = {
      {"upright", "144 0 0 72 72 72 cm", 0xFF0000, 0x00FF00, 0x0000FF},
      {"mirrored left to right", "-144 0 0 72 216 72 cm", 0x00FF00, 0xFF0000, 0xFFFFFF},
      {"upside down", "144 0 0 -72 72 144 cm", 0x0000FF, 0xFFFFFF, 0xFF0000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    const RecordedCall *only = OnlyCall(p, std::string("q ") + c.matrix + " " + kImage2x2 + " Q");
    ASSERT_NE(only, nullptr);
    const RecordedCall &call = *only;
    ASSERT_EQ(call.kind, RecordedCall::stretch);
    ExpectNearRect(call.dest, PixelBox(72, 72, 216, 144), 1);
    ASSERT_EQ(call.sourceWidth, 2);
    ASSERT_EQ(call.sourceHeight, 2);
    EXPECT_EQ(SourcePixel(call, 0, 0), c.topLeft);
    EXPECT_EQ(SourcePixel(call, 1, 0), c.topRight);
    EXPECT_EQ(SourcePixel(call, 0, 1), c.bottomLeft);
  }
}

// A 4 x 2 image of one bit a pixel: 1000 / 0110, as inline image data
// with the dictionary entries given.
std::string TwoColourImage(const std::string &entries) {
  return "BI /W 4 /H 2 /BPC 1 " + entries + " ID " + std::string("\x80\x60", 2) + " EI";
}

TEST(VectorImages, AnUprightImageOfTwoColoursGoesAsItsOwnBits) {
  constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;
  struct Case {
    const char *name;
    std::string content;
    LONG width, height;                   // of the source handed over
    uint32_t topLeft, topSecond, bottomSecond;  // its pixels (0, 0), (1, 0) and (1, 1)
  };
  const Case cases[] = {
      {"grey, 1 white", "q 288 0 0 144 72 72 cm " + TwoColourImage("/CS /G") + " Q", 4, 2, kWhite, kBlack, kWhite},
      {"grey decoded the other way", "q 288 0 0 144 72 72 cm " + TwoColourImage("/CS /G /D [1 0]") + " Q", 4, 2,
       kBlack, kWhite, kBlack},
      {"two colours of a palette", "q 288 0 0 144 72 72 cm " + TwoColourImage("/CS [/I /RGB 1 <FF000000 00FF>]") + " Q",
       4, 2, kBlue, kRed, kBlue},
      {"mirrored left to right", "q -288 0 0 144 360 72 cm " + TwoColourImage("/CS /G") + " Q", 4, 2, kBlack, kBlack,
       kWhite},
      {"upside down", "q 288 0 0 -144 72 216 cm " + TwoColourImage("/CS /G") + " Q", 4, 2, kBlack, kWhite, kBlack},
      // A quarter turned: the data's rows run down the page.
      {"turned a quarter", "q 0 288 -144 0 216 72 cm " + TwoColourImage("/CS /G") + " Q", 2, 4, kBlack, kBlack,
       kWhite},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    const RecordedCall *only = OnlyCall(p, c.content);
    ASSERT_NE(only, nullptr);
    ASSERT_EQ(only->kind, RecordedCall::stretch);
    EXPECT_EQ(only->sourceBits, 1) << "not widened to 24 bits";
    ASSERT_EQ(only->sourceWidth, c.width);
    ASSERT_EQ(only->sourceHeight, c.height);
    EXPECT_EQ(SourcePixel(*only, 0, 0), c.topLeft);
    EXPECT_EQ(SourcePixel(*only, 1, 0), c.topSecond);
    EXPECT_EQ(SourcePixel(*only, 1, 1), c.bottomSecond);
  }
  // Finer than its dots, it is averaged to them as any image is.
  Printed fine;
  const RecordedCall *averaged = OnlyCall(fine, "q 0.2 0 0 0.2 72 72 cm " + TwoColourImage("/CS /G") + " Q");
  ASSERT_NE(averaged, nullptr);
  EXPECT_EQ(averaged->sourceBits, 24);
}

// Counts the calls of two colours and where they land, their sources
// too large to record.
class TwoColourCounter final : public print::VectorTarget {
 public:
  std::vector<RECTL> dests;
  std::vector<SIZEL> sizes;
  std::vector<uint8_t> rowEnds;  // each row's last byte of pixels
  size_t others = 0;
  bool fill(PATHOBJ *, CLIPOBJ *, const PLATHOSTBRUSH &, FLONG) override { return ++others, true; }
  bool stroke(PATHOBJ *, CLIPOBJ *, const XFORML &, const PLATHOSTBRUSH &, const LINEATTRS &) override {
    return ++others, true;
  }
  bool stretch(SURFOBJ *, CLIPOBJ *, const RECTL &) override { return ++others, true; }
  bool stretch_two_colours(SURFOBJ *source, const ULONG (&)[2], CLIPOBJ *, const RECTL &dest) override {
    dests.push_back(dest);
    sizes.push_back(source->sizlBitmap);
    for (LONG y = 0; y < source->sizlBitmap.cy; ++y)
      rowEnds.push_back(static_cast<const uint8_t *>(source->pvScan0)[ptrdiff_t{y} * source->lDelta +
                                                                     (source->sizlBitmap.cx - 1) / 8]);
    return true;
  }
  bool masked(SURFOBJ *, SURFOBJ *, CLIPOBJ *, const RECTL &, const PLATHOSTBRUSH *, ROP4) override {
    return ++others, true;
  }
  bool text(const print::VectorText &, CLIPOBJ *) override { return ++others, true; }
};

// The host reads a bitmap drawn at once in place: the bits of a row's last
// byte past its pixels, whatever the data held there, go out as 0.
TEST(VectorImages, TheBitsPastARowsLastPixelAreClear) {
  TwoColourCounter counter;
  VectorPageReport report;
  PrintPage(MiniPdf("q 288 0 0 144 72 72 cm BI /W 4 /H 2 /BPC 1 /CS /G ID " + std::string("\x8F\x6F", 2) + " EI Q"),
            counter, report);
  if (HasFatalFailure()) return;
  ASSERT_EQ(counter.sizes.size(), 1u);
  EXPECT_EQ(counter.rowEnds, (std::vector<uint8_t>{0x80, 0x60}));
}

TEST(VectorImages, AOneBitScanLargerThanTheColoursOfAnImageMayBeGoesAsItself) {
  // 9,000 x 8,000 pixels: 72 million, more than an image's colours may
  // take, 9 MB as its bits. Most of it white, deflated.
  constexpr int kWidth = 9000, kHeight = 8000;
  std::string bits(size_t(kWidth / 8) * kHeight, '\xFF');
  for (int y = 100; y < 200; ++y) bits[size_t(y) * (kWidth / 8) + 10] = 0;
  uLongf size = compressBound(uLong(bits.size()));
  std::string deflated(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(bits.data()),
                      uLong(bits.size()), 9),
            Z_OK);
  deflated.resize(size);
  const std::string image = StreamObject("/Type /XObject /Subtype /Image /Width 9000 /Height 8000 /ColorSpace "
                                         "/DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                                         deflated);
  TwoColourCounter counter;
  VectorPageReport report;
  PrintPage(MiniPdf("q 540 0 0 480 30 300 cm /Im Do Q", "/XObject << /Im 5 0 R >>", {image}), counter, report);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(report.notDrawn.empty()) << *report.notDrawn.begin();
  EXPECT_EQ(counter.others, 0u);
  ASSERT_EQ(counter.sizes.size(), 1u);
  EXPECT_EQ(counter.sizes[0].cx, kWidth) << "its own pixels, for the printer to scale";
  EXPECT_EQ(counter.sizes[0].cy, kHeight);
  ExpectNearRect(counter.dests[0], PixelBox(30, 300, 570, 780), 1);
}

TEST(VectorImages, RotatedImagesStencilsAndColourKeysGoUnderAMaskOfTheirFootprint) {
  struct Case {
    const char *name;
    std::string content;
    ROP4 rop;
    bool source;
    double coverage;  // of the device box the mask sets, within 0.05
  };
  const Case cases[] = {
      // 45 degrees: the square covers half its bounding box.
      {"rotated", "q 50.91 50.91 -50.91 50.91 288 288 cm " + kImage2x2 + " Q", 0xAACC, true, 0.5},
      {"sheared", "q 72 0 72 72 288 288 cm " + kImage2x2 + " Q", 0xAACC, true, 0.5},
      // 8 samples, the first four 0: a stencil paints where a sample is 0,
      // a source of its fill colour under the mask (the driver fills a call
      // without a source whole).
      {"stencil", "0 1 0 rg q 144 0 0 72 72 72 cm BI /W 8 /H 1 /IM true ID \x0F EI Q", 0xAACC, true, 0.5},
      // Red is keyed out: the mask leaves its quarter.
      {"colour key", Raw("q 144 0 0 72 72 72 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /Mask [255 255 0 0 0 0] ID "
                         "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF EI Q"),
       0xAACC, true, 0.75},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    const RecordedCall *only = OnlyCall(p, c.content);
    ASSERT_NE(only, nullptr);
    const RecordedCall &call = *only;
    ASSERT_EQ(call.kind, RecordedCall::masked);
    EXPECT_EQ(call.rop4, c.rop);
    EXPECT_EQ(!call.source.empty(), c.source);
    const LONG w = call.dest.right - call.dest.left, h = call.dest.bottom - call.dest.top;
    ASSERT_EQ(call.mask.size(), size_t(w) * size_t(h));
    const double set = double(std::count(call.mask.begin(), call.mask.end(), 1)) / double(call.mask.size());
    EXPECT_NEAR(set, c.coverage, 0.05);
    if (std::string(c.name) == "stencil") {
      EXPECT_EQ(SourcePixel(call, 1, h / 2), 0x00FF00u) << "the fill colour paints";
      const size_t middle = size_t(h / 2) * size_t(w);
      EXPECT_EQ(call.mask[middle + 1], 1) << "the left half paints";
      EXPECT_EQ(call.mask[middle + size_t(w) - 2], 0);
    }
  }
}

// A target that keeps only where each masked transfer lands and how many
// of its mask's pixels are set: a page-sized one at 1200 dpi is too large
// to record whole.
class MaskedCounter final : public print::VectorTarget {
 public:
  std::vector<RECTL> dests;
  uint64_t set = 0;
  size_t others = 0;
  bool fill(PATHOBJ *, CLIPOBJ *, const PLATHOSTBRUSH &, FLONG) override { return ++others, true; }
  bool stroke(PATHOBJ *, CLIPOBJ *, const XFORML &, const PLATHOSTBRUSH &, const LINEATTRS &) override {
    return ++others, true;
  }
  bool stretch(SURFOBJ *, CLIPOBJ *, const RECTL &) override { return ++others, true; }
  bool stretch_two_colours(SURFOBJ *, const ULONG (&)[2], CLIPOBJ *, const RECTL &) override {
    return ++others, true;
  }
  bool text(const print::VectorText &, CLIPOBJ *) override { return ++others, true; }
  bool masked(SURFOBJ *, SURFOBJ *mask, CLIPOBJ *, const RECTL &dest, const PLATHOSTBRUSH *, ROP4) override {
    dests.push_back(dest);
    for (LONG y = 0; y < mask->sizlBitmap.cy; ++y) {
      const auto *row = static_cast<const uint8_t *>(mask->pvScan0) + ptrdiff_t{y} * mask->lDelta;
      for (LONG x = 0; x < (mask->sizlBitmap.cx + 7) / 8; ++x) set += unsigned(std::popcount(row[x]));
    }
    return true;
  }
};

// At 1200 dpi a scanned page's stencil, or the pixels of a wide dashed
// frame about the page, are more than one bitmap holds: each is drawn in
// bands of rows, not left out.
TEST(VectorImages, APageSizedMaskAt1200DpiIsDrawnInBands) {
  // A 400-point square at 1200 dpi: 6667 dots a side, the left half painted.
  MaskedCounter counter;
  VectorPageReport report;
  PrintPage(MiniPdf("0 g q 400 0 0 400 100 200 cm BI /W 8 /H 1 /IM true ID \x0F EI Q"), counter, report,
            print::kVectorCallLimit, 1200);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(report.notDrawn.empty()) << *report.notDrawn.begin();
  EXPECT_EQ(counter.others, 0u);
  ASSERT_GE(counter.dests.size(), 2u);
  const double side = 400 * 1200 / 72.0;
  for (size_t i = 1; i < counter.dests.size(); ++i) {
    EXPECT_EQ(counter.dests[i].top, counter.dests[i - 1].bottom) << "the bands meet";
    EXPECT_EQ(counter.dests[i].left, counter.dests[0].left);
  }
  EXPECT_NEAR(double(counter.dests.back().bottom - counter.dests.front().top), side, 2);
  EXPECT_NEAR(double(counter.set), side * side / 2, side * 2) << "the painted half, every band of it";
}

TEST(VectorPaths, AWideDashedFrameAboutThePageAt1200DpiIsFilledInBands) {
  Printed frame;
  frame.target.refuseStrokes = true;  // the pen, and its dashes under the solid pen
  PrintInto(frame, MiniPdf("20 w [30 10] 0 d 50 150 420 420 re S"), print::kVectorCallLimit, 1200);
  ASSERT_TRUE(frame.loaded);
  EXPECT_EQ(frame.report.refused, 0u) << "drawn after all";
  ASSERT_EQ(frame.target.calls.size(), 3u);
  const RecordedCall &fill = frame.target.calls[2];
  ASSERT_EQ(fill.kind, RecordedCall::fill);
  // Points to printable-area pixels at 1200 dpi (margins 200).
  const auto covered = [&](double xPt, double yPt) {
    return Covers(fill.clipRects, xPt * 1200 / 72 - 200, (kPageHeightPt - yPt) * 1200 / 72 - 200);
  };
  EXPECT_TRUE(covered(65, 150)) << "the first dash, on the bottom side";
  EXPECT_FALSE(covered(85, 150)) << "the first gap";
  EXPECT_TRUE(covered(470, 385)) << "the right side";
  EXPECT_TRUE(covered(215, 570)) << "the top side, in another band";
}

// Page 1 of a cairo PDF with `text` in DejaVu Sans at 12 pt, baseline at
// (72, 100) pt from the top-left.
std::string CairoText(const char *text) {
  std::string pdf;
  cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
      [](void *closure, const unsigned char *data, unsigned length) {
        static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, 595.276, 841.89);
  cairo_t *cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_move_to(cr, 72, 100);
  cairo_show_text(cr, text);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}

// A glyph's horizontal advance in font units.
long Advance(FT_Library library, const uint8_t *bytes, size_t size, const char *path, FT_UInt glyph) {
  FT_Face face = nullptr;
  if ((bytes != nullptr ? FT_New_Memory_Face(library, bytes, FT_Long(size), 0, &face)
                        : FT_New_Face(library, path, 0, &face)) != 0)
    return -1;
  long advance = -1;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) advance = face->glyph->advance.x;
  FT_Done_Face(face);
  return advance;
}

TEST(VectorText, EmbeddedGlyphsGoByIndexAtTheirOriginsWithTheEmOnThePage) {
  Printed p;
  PrintInto(p, CairoText("abab"));
  const auto runs = p.target.of(RecordedCall::text);
  ASSERT_EQ(runs.size(), 1u) << "one string, one call";
  const RecordedCall &run = *runs[0];
  ASSERT_EQ(run.run.glyphs.size(), 4u);
  EXPECT_FALSE(run.fontBytes.empty()) << "the embedded font's bytes";
  const auto &g = run.run.glyphs;
  EXPECT_EQ(g[0], g[2]);
  EXPECT_EQ(g[1], g[3]);
  EXPECT_NE(g[0], g[1]);
  EXPECT_NE(g[0], 0);
  // The indices name the same glyphs as the full font's 'a' and 'b'.
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face full = nullptr;
  const char *dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_EQ(FT_New_Face(library, dejavu, 0, &full), 0);
  const FT_UInt a = FT_Get_Char_Index(full, 'a'), b = FT_Get_Char_Index(full, 'b');
  FT_Done_Face(full);
  EXPECT_EQ(Advance(library, run.fontBytes.data(), run.fontBytes.size(), nullptr, g[0]),
            Advance(library, nullptr, 0, dejavu, a));
  EXPECT_EQ(Advance(library, run.fontBytes.data(), run.fontBytes.size(), nullptr, g[1]),
            Advance(library, nullptr, 0, dejavu, b));
  FT_Done_FreeType(library);
  // 12 pt at 600 dpi is 100 pixels an em; origins on the baseline.
  EXPECT_NEAR(run.run.transform.eM11, 100, 0.01);
  EXPECT_NEAR(run.run.transform.eM22, 100, 0.01) << "the em's y runs down as the page's";
  EXPECT_NEAR(run.run.origins[0].x, 72 * kScale - 100, 1);
  EXPECT_NEAR(run.run.origins[0].y, 100 * kScale - 100, 1);
  EXPECT_LT(run.run.origins[0].x, run.run.origins[1].x);
  EXPECT_EQ(run.run.origins[0].y, run.run.origins[3].y);
}

TEST(VectorText, FontsFoundByNameInvisibleTextAndType3Glyphs) {
  const std::string helvetica = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                "/Encoding /WinAnsiEncoding >> >>";
  // A Type 3 font whose glyph 'A' is a filled square.
  const std::string type3 =
      "/Font << /F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /square 5 0 R >> /Encoding << /Type /Encoding /Differences [65 /square] >> /FirstChar 65 "
      "/LastChar 65 /Widths [1000] >> >>";
  const std::string square = StreamObject("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
  struct Case {
    const char *name;
    std::string content, resources;
    std::vector<std::string> more;
    size_t textCalls, fills;
  };
  const Case cases[] = {
      {"a font by name", "BT /F1 24 Tf 72 700 Td (Hello) Tj ET", helvetica, {}, 1, 0},
      {"invisible text", "BT /F1 24 Tf 3 Tr 72 700 Td (Hello) Tj ET", helvetica, {}, 0, 0},
      {"Type 3 glyphs draw their own operators", "BT /F3 24 Tf 72 700 Td (AA) Tj ET", type3, {square}, 0, 2},
      {"invisible Type 3 glyphs draw nothing", "BT /F3 24 Tf 3 Tr 72 700 Td (AA) Tj ET", type3, {square}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    PrintInto(p, MiniPdf(c.content, c.resources, c.more));
    const auto texts = p.target.of(RecordedCall::text);
    EXPECT_EQ(texts.size(), c.textCalls);
    EXPECT_EQ(p.target.of(RecordedCall::fill).size(), c.fills);
    if (texts.empty()) continue;
    const auto &g = texts[0]->run.glyphs;
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[2], g[3]) << "both l";
    EXPECT_NE(g[1], g[2]);
    EXPECT_TRUE(texts[0]->fontBytes.empty());
    EXPECT_FALSE(texts[0]->run.fontPath.empty()) << "the file poppler's lookup found";
  }
  // A character larger than the engine makes glyph bitmaps of (300 points
  // at 600 dpi) goes as its outline filled in its colour, so that text as
  // bitmaps keeps it: an I's stem from its baseline up.
  Printed large;
  PrintInto(large, MiniPdf("0 0 1 rg BT /F1 300 Tf 72 100 Td (I) Tj ET", helvetica));
  ASSERT_EQ(large.target.calls.size(), 1u);
  const RecordedCall &stem = large.target.calls[0];
  EXPECT_EQ(stem.kind, RecordedCall::fill);
  EXPECT_EQ(stem.brush.rgb, 0xFF0000u);
  EXPECT_EQ(stem.fillMode, FP_WINDINGMODE);
  EXPECT_NEAR(Fix(stem.bounds.yBottom), Py(100), 2) << "on the baseline";
  EXPECT_NEAR(Fix(stem.bounds.yTop), Py(100 + 0.72 * 300), 0.03 * 300 * kScale) << "a capital's height";
  EXPECT_GT(Fix(stem.bounds.xLeft), Px(72));
  EXPECT_LT(Fix(stem.bounds.xRight), Px(72 + 0.278 * 300)) << "within the I's advance";
  EXPECT_TRUE(large.report.notDrawn.empty());
  // Between characters of a smaller size, it goes as its outline all the
  // same, and they as text.
  Printed between;
  PrintInto(between, MiniPdf("BT /F1 12 Tf 72 100 Td (a) Tj /F1 300 Tf (I) Tj /F1 12 Tf (a) Tj ET", helvetica));
  std::vector<RecordedCall::Kind> kinds;
  for (const RecordedCall &call : between.target.calls) kinds.push_back(call.kind);
  EXPECT_EQ(kinds, (std::vector<RecordedCall::Kind>{RecordedCall::text, RecordedCall::fill, RecordedCall::text}));
  // Text of size 0 shows nothing, and nothing is amiss.
  Printed flat;
  PrintInto(flat, MiniPdf("BT /F1 0 Tf 72 700 Td (Hello) Tj ET", helvetica));
  EXPECT_TRUE(flat.target.calls.empty());
  EXPECT_TRUE(flat.report.notDrawn.empty()) << *flat.report.notDrawn.begin();
}

// Text filled with a pattern (which poppler shows as a text clip that the
// pattern fills) is its glyphs in one colour of the pattern; the pattern's
// fill is left out, as its clip would not apply. Text that only clips
// stays unseen whatever its colour.
TEST(VectorText, TextFilledWithAPatternIsDrawnInOneColourOfIt) {
  const std::string font = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const std::string patterns =
      "/Pattern << /Ax << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 600 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> /Un 5 0 R /Co 6 0 R >> "
      "/ColorSpace << /UnRGB [/Pattern /DeviceRGB] >>";
  const std::vector<std::string> tilings = {
      StreamObject("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4", "0 0 2 2 re f"),
      StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4",
                   "0 0 1 rg 0 0 2 2 re f")};
  struct Case {
    const char *name;
    std::string fill;
    bool seen;
    ULONG rgb;
  };
  const Case cases[] = {
      {"a shading: the middle of its blend", "/Pattern cs /Ax scn", true, 0x800080},
      {"an uncoloured tiling: its colour", "/UnRGB cs 0 1 0 /Un scn", true, 0x00FF00},
      {"a coloured tiling: black", "/Pattern cs /Co scn", true, 0},
      {"text that only clips", "/Pattern cs /Ax scn 7 Tr", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    PrintInto(p, MiniPdf("q BT /F1 24 Tf " + c.fill + " 72 700 Td (Hello) Tj [(wor) -50 (ld)] TJ ET Q 100 100 10 10 re f",
                         "/Font << " + font + " >> " + patterns, tilings));
    const auto texts = p.target.of(RecordedCall::text);
    size_t glyphs = 0;
    for (const RecordedCall *text : texts) {
      glyphs += text->run.glyphs.size();
      EXPECT_NEAR(double(text->run.brush.rgb), double(c.rgb), 0x010101);
    }
    EXPECT_EQ(glyphs, c.seen ? 10u : 0u);
    EXPECT_EQ(p.target.calls.size(), texts.size() + 1) << "no pattern drawn; the fill after the text";
    EXPECT_EQ(p.target.calls.back().kind, RecordedCall::fill);
    EXPECT_EQ(p.noted("text filled with a pattern"), c.seen);
  }
}

TEST(VectorPages, TransparencyIsOpaqueSoftMaskGroupsDrawNothingAndLimitsHold) {
  const std::string group = StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency >>",
                                         "0 0 1 rg 300 300 50 50 re f");
  struct Case {
    const char *name;
    std::string content, resources;
    std::vector<std::string> more;
    uint64_t limit;
    size_t calls;
    const char *note;
  };
  std::string many;
  for (int i = 0; i < 50; ++i) many += std::to_string(10 * i) + " 10 5 5 re f ";
  // A mesh of a thousand triangles, each over the whole page.
  std::string layers;
  for (int i = 0; i < 1000; ++i)
    for (const auto &[x, y] : {std::pair{0, 0}, {600, 0}, {300, 842}})
      layers += MeshByte(0) + MeshCoordinate(x, 600) + MeshCoordinate(y, 842) + MeshByte(i % 256);
  const std::string mesh = StreamObject(
      "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 600 0 842 0 1]",
      layers);
  const Case cases[] = {
      {"a soft mask's group draws nothing", "/GS0 gs 1 0 0 rg 72 72 144 72 re f",
       "/ExtGState << /GS0 << /SMask << /S /Luminosity /G 5 0 R >> >> >>", {group}, print::kVectorCallLimit, 1,
       "soft masks"},
      {"a transparency group painted at half opacity draws opaque", "/GS1 gs /X0 Do",
       "/XObject << /X0 5 0 R >> /ExtGState << /GS1 << /ca 0.5 >> >>", {group}, print::kVectorCallLimit, 1,
       "transparency groups"},
      {"fill opacity", "/GS1 gs 72 72 144 72 re f", "/ExtGState << /GS1 << /ca 0.5 >> >>", {},
       print::kVectorCallLimit, 1, "transparency"},
      {"a blend mode", "/GS2 gs 72 72 144 72 re f", "/ExtGState << /GS2 << /BM /Multiply >> >>", {},
       print::kVectorCallLimit, 1, "transparency"},
      {"text at an opacity", "/GS1 gs BT /F1 24 Tf 72 700 Td (Hi) Tj ET",
       "/ExtGState << /GS1 << /ca 0.5 >> >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
       {}, print::kVectorCallLimit, 1, "transparency"},
      {"an image at an opacity", "/GS1 gs q 72 0 0 72 72 72 cm " + kImage2x2 + " Q",
       "/ExtGState << /GS1 << /ca 0.5 >> >>", {}, print::kVectorCallLimit, 1, "transparency"},
      {"text only as a clip: the fill after it is not cut", "BT /F1 24 Tf 7 Tr 72 700 Td (Hi) Tj ET 72 72 144 72 re f",
       "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>", {}, print::kVectorCallLimit, 1,
       "text used as a clip only"},
      {"the call limit", many, "", {}, 10, 10, "call limit"},
      {"a mesh of triangles over triangles", "q 100 100 20 20 re W n /Sh sh Q", "/Shading << /Sh 5 0 R >>", {mesh},
       print::kVectorCallLimit, 1, "shading meshes too intricate"},
      {"points out of reach", "1000000000 0 0 1000000000 0 0 cm 0 0 1 1 re f", "", {}, print::kVectorCallLimit, 0,
       "beyond the page's range"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Printed p;
    PrintInto(p, MiniPdf(c.content, c.resources, c.more), c.limit);
    EXPECT_EQ(p.target.calls.size(), c.calls);
    EXPECT_EQ(p.report.calls, c.calls);
    EXPECT_TRUE(p.noted(c.note)) << "reported";
    EXPECT_EQ(p.report.notDrawn.size(), 1u) << "once";
  }
  // A group of opaque drawing, painted opaque, prints as it would: nothing
  // to report.
  Printed opaque;
  PrintInto(opaque, MiniPdf("/X0 Do", "/XObject << /X0 5 0 R >>", {group}));
  EXPECT_EQ(opaque.target.calls.size(), 1u);
  EXPECT_TRUE(opaque.report.notDrawn.empty()) << *opaque.report.notDrawn.begin();
  // A soft mask's group drew nothing: the one fill is the page's red one.
  Printed masked;
  PrintInto(masked, MiniPdf(cases[0].content, cases[0].resources, cases[0].more));
  ASSERT_EQ(masked.target.calls.size(), 1u);
  EXPECT_EQ(masked.target.calls[0].brush.rgb, 0x0000FFu);
}

// A colour space that marks nothing (a separation, or every colourant of a
// DeviceN space, named None) paints no fill, stroke, text or stencil; one
// named All does.
TEST(VectorPages, DrawingInASeparationNamedNoneMarksNothing) {
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>";
  Printed p;
  PrintInto(p, MiniPdf("/N cs 1 sc 72 600 144 72 re f /N CS 1 SC 10 w 72 550 m 500 550 l S "
                       "BT /F1 24 Tf 72 450 Td (None) Tj ET q 72 0 0 72 72 300 cm BI /W 1 /H 1 /IM true ID \x7F EI Q "
                       "/D cs 1 1 sc 72 200 144 72 re f /A cs 1 sc 300 200 144 72 re f",
                       "/ColorSpace << /N [/Separation /None /DeviceGray " + tint +
                           "] /D [/DeviceN [/None /None] /DeviceGray 5 0 R] /A [/Separation /All /DeviceGray " + tint +
                           "] >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
                       {StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ pop 1 exch sub }")}));
  ASSERT_EQ(p.target.calls.size(), 1u) << "only the fill in All";
  EXPECT_EQ(p.target.calls[0].kind, RecordedCall::fill);
  EXPECT_NEAR(Fix(p.target.calls[0].bounds.xLeft), Px(300), 0.1);
}

TEST(VectorPages, RefusedCallsAreCountedWithTheTargetsError) {
  Printed p;
  p.target.refuse = true;
  PrintInto(p, MiniPdf("72 72 144 72 re f 72 72 m 216 72 l S"));
  EXPECT_EQ(p.report.calls, 2u);
  EXPECT_EQ(p.report.refused, 2u);
  EXPECT_EQ(p.report.lastRefusal, DWORD(ERROR_INVALID_PARAMETER));
}

// A call the driver could not take for want of memory, or an engine object
// (the page's clip, a path) that could not be made so, ends the page as one
// whose memory ran out, whatever it drew: nothing of it is left out
// silently, nor counted as a refusal the page prints without. The engine's
// allocations fail from the first in turn until the page prints whole.
TEST(VectorPages, MemoryThatRunsOutEndsThePage) {
  const std::string pdf = MiniPdf("72 72 144 72 re f 2 w 72 300 m 216 300 l S");
  std::string why;
  const auto doc = VectorDocument::Load(pdf, why);
  ASSERT_TRUE(doc) << why;
  double w = 0, h = 0;
  ASSERT_TRUE(doc->page_size(0, w, h));
  const Paper paper = print::A4WithMargins(600);
  // Page 1 into `target` with the layer's allocations failing from the
  // `failing`-th on (0: none); whether it printed, and why not.
  const auto printPage = [&](RecordingTarget &target, VectorPageReport &report, LONG failing) {
    const print::MemoryWatch watch;
    if (failing != 0) PlatTestFailAllocation(failing, TRUE);
    const bool printed = doc->print_page(0, print::PlacePage(w, h, paper), paper, target, report, why);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(print::MemoryRanOut(), !printed);
    return printed;
  };
  const struct {
    const char *name;
    bool refuse, refuseStrokes;
  } refusals[] = {{"the driver has no memory for the page's calls", true, false},
                  {"the driver has no memory for a stroke", false, true}};
  for (const auto &c : refusals) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    target.refuse = c.refuse;
    target.refuseStrokes = c.refuseStrokes;
    target.refusal = ERROR_NOT_ENOUGH_MEMORY;
    VectorPageReport report;
    EXPECT_FALSE(printPage(target, report, 0));
    EXPECT_EQ(why, "memory ran out");
    EXPECT_EQ(report.refused, 0u);
  }
  bool whole = false;
  for (LONG failing = 1; failing < 200 && !whole; ++failing) {
    SCOPED_TRACE("the layer's allocations failing from the " + std::to_string(failing) + "th");
    RecordingTarget target;
    VectorPageReport report;
    whole = printPage(target, report, failing);
    if (whole) {
      EXPECT_EQ(target.calls.size(), 2u) << "the fill and the stroke";
    } else {
      EXPECT_EQ(why, "memory ran out");
    }
  }
  EXPECT_TRUE(whole);
}

TEST(VectorPages, DamagedAndLockedDocumentsAreRefusedWithAReason) {
  std::string why;
  EXPECT_FALSE(VectorDocument::Load("%PDF-1.7\nnot a document", why));
  EXPECT_EQ(why, "not a readable PDF (damaged or not a PDF)");
  std::string locked;
  {
    std::ifstream in(MELV_ENCRYPTED_PDF, std::ios::binary);
    locked.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(locked.empty());
  EXPECT_FALSE(VectorDocument::Load(locked, why));
  EXPECT_EQ(why, "the PDF is encrypted and needs a password");
}

}  // namespace
}  // namespace melv::test
