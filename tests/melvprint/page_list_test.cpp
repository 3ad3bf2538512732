// A page of paths and text is taken once as a list of its drawing and
// handed to each strip: the strips print what one drawing of the whole
// page prints (strokes of any width, letters stroked with wide pens,
// marks that each set their own colour and width, long dashes, pictures
// scaled between fractional rows), the list keeps what changed rather
// than whole states, and no call the strips' device acts on is dropped.
#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour_fixtures.hpp"
#include "list_taker.hpp"
#include "mini_pdf.hpp"
#include "page_list.hpp"
#include "pdf_open.hpp"
#include "strip_device.hpp"
#include "whole_page_reference.hpp"

namespace melv::print {
namespace {

constexpr int kDpi = 150;
constexpr double kPageHeight = 841.89;
// Colour strips of 33 rows (grey ones 66) and bands of 40, as the strips'
// edges test cuts them.
constexpr StripCut kCut{33, 40};

const std::string kFonts =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> ";

// User space's y of sheet row `row` at kDpi (the page at actual size).
double UserY(double row) { return kPageHeight - row * 72.0 / kDpi; }

// A zigzag of `points` points over the page's width, about y.
std::string Zigzag(int points, double y, double height) {
  std::string path = Number(30) + Number(y) + "m ";
  for (int i = 1; i < points; ++i)
    path += Number(30 + 530.0 * i / (points - 1)) + Number(y + (i % 2 == 0 ? 1 : -1) * height * (0.5 + 0.5 * std::sin(i * 0.37))) + "l ";
  return path;
}

// A closed polyline of `points` points winding about the page's middle.
std::string Winding(int points) {
  std::string path;
  for (int i = 0; i < points; ++i) {
    const double t = 2 * M_PI * i / points, r = 200 + 50 * std::sin(t * 23) + 15 * std::sin(t * 301);
    path += Number(297 + r * std::cos(t)) + Number(421 + 1.3 * r * std::sin(t)) + (i == 0 ? "m " : "l ");
  }
  return path + "h ";
}

// A small map: regions each filled in its own colour and outlined under a
// grey pen set again for each, and segments each in their own grey and
// width, round-capped, the cap set again unchanged.
std::string Map() {
  Sequence next(21);
  std::string content = "0.3 w 1 j ";
  for (int i = 0; i < 400; ++i) {
    const double cx = 40 + next() * 515, cy = 40 + next() * 760;
    content += "0.25 G " + Number(next()) + Number(next()) + Number(next()) + "rg ";
    for (int k = 0; k < 6; ++k) {
      const double angle = 2 * M_PI * k / 6, reach = 4 + 6 * next();
      content += Number(cx + reach * std::cos(angle)) + Number(cy + reach * std::sin(angle)) + (k == 0 ? "m " : "l ");
    }
    content += "h B ";
  }
  for (int i = 0; i < 300; ++i) {
    const double x = 40 + next() * 515, y = 40 + next() * 760;
    content += "1 J " + Number(next()) + "G " + Number(0.1 + 3 * next()) + "w " + Number(x) + Number(y) + "m " +
               Number(x + 20 * next()) + Number(y + 20 * (next() - 0.5)) + "l S ";
  }
  return content;
}

// Letters stroked with a pen of ten ems, in each render mode that
// strokes (those that clip then fill a box through the clip), across
// strips' edges.
std::string WidePens() {
  std::string content = "0 G 0.5 g ";
  const int modes[] = {1, 2, 5, 6};
  for (int i = 0; i < 4; ++i) {
    const double y = UserY(200 + 330 * i + 0.4);
    content += "q BT /F" + std::to_string(1 + i % 2) + " 10 Tf 100 w " + std::to_string(modes[i]) + " Tr 80 " +
               Number(y) + "Td (Wave) Tj ET ";
    if (modes[i] >= 4) content += "0.2 g 0 " + Number(y - 200) + "595 400 re f ";
    content += "Q ";
  }
  return content;
}

// Text shown a letter at a time, each moved, and rules stroked, under a
// dash array of a thousand entries.
std::string LongDash() {
  std::string dash = "[";
  for (int i = 0; i < 1000; ++i) dash += i % 2 == 0 ? "3 " : "1.5 ";
  std::string content = dash + "] 0 d 0.8 w 0 G BT /F1 8 Tf 1 Tr 40 800 Td ";
  for (int row = 0; row < 40; ++row) {
    for (int k = 0; k < 50; ++k) content += "(a) Tj 10 0 Td ";
    content += "-500 -19.3 Td ";
  }
  content += "ET ";
  for (int i = 0; i < 30; ++i) content += "40 " + Number(60 + i * 25.7) + "m 555 " + Number(70 + i * 25.7) + "l S ";
  return content;
}

// A grey photo of 164 x 132 pixels.
std::string SmallPhoto() {
  std::string hex;
  for (int y = 0; y < 132; ++y)
    for (int x = 0; x < 164; ++x) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const int level = (x * 7 + y * 13 + (x * y) % 31) & 0xFF;
      hex += kHex[level >> 4];
      hex += kHex[level & 15];
    }
  return test::StreamObject("/Type /XObject /Subtype /Image /Width 164 /Height 132 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                            hex + ">");
}

// The photo drawn at 70 x 13.5 points, its foot between rows, again and
// again down the page.
std::string SmallPhotos() {
  std::string content;
  for (int i = 0; i < 12; ++i)
    content += "q 70 0 0 13.5 " + Number(60 + 37 * (i % 6)) + Number(549.99 - i * 41.37) + "cm /Photo Do Q ";
  return content;
}

// Boxes each set in a colour space after another, with numbers that
// repeat across spaces: black after blue, a separation after white, an
// indexed space set alone after black...
const std::string kSpaces =
    "/ColorSpace << /Icc [/ICCBased 5 0 R] "
    "/Red [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] "
    "/Green [/Indexed /DeviceRGB 1 <00FF00FFFFFF>] "
    "/Spot [/DeviceN [/Spot] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.4 0.8] /N 1 >>] >>";

std::string SpaceBoxes() {
  const char *const sets[] = {"0 g ", "0.5 g ", "1 g ", "0 0 1 rg ", "1 1 1 rg ", "0.5 0.5 0.5 rg ", "0 1 1 0 k ",
                              "0 0 0 0 k ", "/Red cs 1 sc ", "/Red cs 0 sc ", "/Green cs ", "/Green cs 1 sc ",
                              "/Spot cs 1 sc ", "/Icc cs 0 0 1 scn ", "/Icc cs 0.5 0.5 0.5 scn "};
  std::string content;
  Sequence next(5);
  for (int i = 0; i < 80; ++i)
    content += sets[int(next() * std::size(sets))] + Number(40 + i % 8 * 65) + Number(60 + i / 8 * 75) + "50 50 re f " +
               sets[int(next() * std::size(sets))] + "4 w " + Number(40 + i % 8 * 65) + Number(120 + i / 8 * 75) +
               "m " + Number(90 + i % 8 * 65) + Number(120 + i / 8 * 75) + "l S ";
  return content;
}

// Curves across the page, dashed and turned: a closed loop, then an open
// wave whose dashes start again at its own first point.
std::string DashedCurves() {
  std::string p = "0 0 0.5 RG 1.3 w 1 j [4.3 1.7 0.6 1.7] 2.9 d q 0.96 0.17 -0.17 0.96 30 -20 cm ";
  p += "150 450 m ";
  for (int i = 1; i <= 12; ++i) {
    const double t0 = (i - 1) * 0.5236, t1 = i * 0.5236, r = 120 + 40 * (i % 3);
    p += Number(300 + r * std::cos(t0 + 0.2) - 150) + Number(450 + 2 * r * std::sin(t0 + 0.2)) +
         Number(300 + r * std::cos(t1 - 0.2) - 150) + Number(450 + 2 * r * std::sin(t1 - 0.2)) +
         Number(300 + 120 * std::cos(t1) - 150) + Number(450 + 240 * std::sin(t1)) + "c ";
  }
  p += "h 60 790 m ";
  for (int i = 1; i <= 8; ++i)
    p += Number(60 + 60 * i - 40) + Number(790 - 90 * i + 50) + Number(60 + 60 * i - 20) + Number(790 - 90 * i - 50) +
         Number(60 + 60 * i) + Number(790 - 90 * i) + "c ";
  return p + "S Q";
}

// A wave of short dashes along a strip's rows: some 4,000 points of
// dashes within ten rows.
std::string DenseDashes() {
  std::string p = "0.6 0 0 RG 0.8 w [0.1 0.15] 0.05 d 40 " + Number(UserY(82)) + "m ";
  for (int i = 1; i <= 10; ++i)
    p += Number(20 + 50 * i) + Number(UserY(78)) + Number(30 + 50 * i) + Number(UserY(86)) + Number(40 + 50 * i) +
         Number(UserY(82)) + "c ";
  return p + "S";
}

// A line along a strip's rows, level but for a short slant every 100
// points, of short dashes: some 4,000 points of dashes within a strip, the
// last slanted one before the end.
std::string LevelDashes() {
  std::string p = "0.1 0.1 0.1 RG 0.8 w [0.1 0.15] 0 d 40 " + Number(UserY(80.4)) + "m ";
  for (int k = 0; k < 4; ++k) {
    const double x = 40 + 103 * k;
    p += Number(x + 100) + Number(UserY(80.4 + 2.3 * k)) + "l " + Number(x + 103) + Number(UserY(82.7 + 2.3 * k)) + "l ";
  }
  return p + "555 " + Number(UserY(89.6)) + "l S";
}

// Sharp miter joins as one path of twelve subpaths, each's tip some rows
// further down, so that the miters' tips reach across strips' edges above
// the joins' own points.
std::string Spikes() {
  std::string p;
  for (int k = 0; k < 12; ++k) {
    const double x = 40 + 40 * k, y = 300 + 7.3 * k;
    p += Number(x) + Number(y) + "m " + Number(x + 6) + Number(y + 50) + "l " + Number(x + 12) + Number(y) + "l ";
  }
  return p;
}

// One path of many subpaths: `near`, subpaths about row 50, then eight
// `far` ones each some hundreds of rows below, so that most strips reach
// the near ones alone.
std::string SpreadPath(const std::string &near, const std::function<std::string(double)> &far) {
  std::string path = near;
  for (int i = 0; i < 8; ++i) path += far(UserY(700 + 100 * i));
  return path;
}

TEST(PageList, StripsPrintWhatTheWholePagePrints) {
  const struct {
    const char *name;
    std::string content;
    std::string resources = "";
    std::vector<std::string> objects = {};
    PageColours colours = PageColours::neutral;
  } cases[] = {
      {"rules stroked with a negative width: level, slanted and dashed",
       "0 G -20 w 100 " + Number(UserY(331.5)) + "m 500 " + Number(UserY(331.5)) + "l S -8 w 80 300 m 520 340 l S "
       "-6 w [10 5] 0 d 100 200 m 500 200 l S"},
      {"a zigzag of 3,000 points at a negative width", "0.2 G -6 w 1 j " + Zigzag(3000, 420, 300) + "S"},
      {"letters stroked with a pen of ten ems", WidePens(), kFonts},
      {"marks that each set their own colour and width, values set again unchanged", Map(), "", {},
       PageColours::coloured},
      {"letters moved one by one and rules under a dash of a thousand entries", LongDash(), kFonts},
      {"a small picture scaled between fractional rows", SmallPhotos(), "/XObject << /Photo 5 0 R >>",
       {SmallPhoto()}},
      {"a closed polyline of 3,000 points, square caps and miter joins", "0 0 0.6 RG 2 w 2 J 0 j " + Winding(3000) + "S",
       "", {}, PageColours::coloured},
      {"black after blue, a box and a rule", "0 0 1 rg 0 0 1 RG 40 700 100 50 re f 4 w 40 680 m 140 680 l S 0 g 0 G "
       "200 700 100 50 re f 200 680 m 300 680 l S", "", {}, PageColours::coloured},
      {"boxes and rules each set in a space after another, the numbers repeating", SpaceBoxes(), kSpaces,
       {test::StreamObject("/N 3", test::builtin_srgb_profile())}, PageColours::coloured},
      {"a closed polyline of 3,000 points, round joins, turned", "0.3 G 4 w 1 j q 0.8 0.6 -0.6 0.8 250 -100 cm " +
       Winding(3000) + "S Q"},
      {"long dashed curves, one closed, turned: each strip strokes the dashes made once for the page",
       DashedCurves(), "", {}, PageColours::coloured},
      {"dashed curves whose flattening meets the renderer's limit, some a rounding either side of it",
       "0 G 1.5 w [3 2] 0 d q 0.48 0 0 0.48 0 0 cm 400 200 m 401 700 400.5 700 400 1200 c "
       "500 200 m 500.9999999 700 500.5 700 500 1200 c 600 200 m 601.0000001 700 600.5 700 600 1200 c S Q"},
      {"the same curves overprinted", "/Op gs " + DashedCurves(), "/ExtGState << /Op << /OP true >> >>", {},
       PageColours::coloured},
      {"a wave of short dashes, thousands of points in a strip", DenseDashes(), "", {}, PageColours::coloured},
      {"level dashes of thousands of points in a strip, a few slanted: stroke adjustment moves none",
       LevelDashes()},
      {"sharp miter joins reaching strips their points do not, dashed and not",
       "0 G 3 w 0 j 10 M " + Spikes() + "S [20 3] 0 d 0 0.5 0 RG 1 0 0 1 3 -120 cm " + Spikes() + "S", "", {},
       PageColours::coloured},
      // Paths of many subpaths, a strip handed those that reach it: what the
      // renderer makes of the whole path holds in each strip.
      {"level dashes above slanted ones: stroke adjustment moves none", "0 G 1.3 w [6 2] 0 d " +
       SpreadPath("100.2 " + Number(UserY(40.3)) + "m 300.7 " + Number(UserY(40.3)) + "l 120.4 " + Number(UserY(52.6)) +
                  "m 320.1 " + Number(UserY(52.6)) + "l ",
                  [](double y) { return "100 " + Number(y) + "m 400 " + Number(y - 30) + "l "; }) + "S"},
      {"dashed points above dashed rules: no dot where the whole path has dashes", "0 G 8 w 1 J [3 1] 0 d " +
       SpreadPath("200 " + Number(UserY(50)) + "m 200 " + Number(UserY(50)) + "l ",
                  [](double y) { return "100 " + Number(y) + "m 400 " + Number(y) + "l "; }) + "S"},
      {"an open box above triangles, filled: not snapped as a box alone is", "0.4 g " +
       SpreadPath("100.7 " + Number(UserY(40.6)) + "m 300.3 " + Number(UserY(40.6)) + "l 300.3 " + Number(UserY(60.4)) +
                  "l 100.7 " + Number(UserY(60.4)) + "l ",
                  [](double y) { return "100 " + Number(y) + "m 400 " + Number(y) + "l 250 " + Number(y - 40) + "l h "; }) +
       "f"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBandsOfWholePage(test::MiniPdf(c.content, c.resources, c.objects), c.colours, kCut, kDpi);
  }
}

// Page 1 of a PDF, open while this lives.
struct OpenPage {
  explicit OpenPage(const std::string &bytes) : pdf(bytes) {
    bool repaired = false;
    std::string why;
    doc = OpenPdf(pdf, repaired, why);
    if (doc) page = doc->getPage(1);
  }
  GlobalParamsIniter params{nullptr};
  std::string pdf;
  std::unique_ptr<PDFDoc> doc;
  Page *page = nullptr;
};

uint64_t ListBytes(const std::string &content, const std::string &resources = "",
                   const std::vector<std::string> &objects = {}) {
  OpenPage open(test::MiniPdf(content, resources, objects));
  if (open.page == nullptr) return 0;
  const std::unique_ptr<PageList> list = PageList::Take(*open.page, 600, 0);
  return list ? list->bytes() : 0;
}

// A pen's reach as the renderer strokes: each of eight subpaths in a band
// of 100 rows of its own, its points from rows 30 to 70 (at 72 dpi), is
// handed to the bands its outline reaches and no others. A join that
// barely turns reaches no further than a half width, whatever the miter
// limit; a sharp one's miter reaches the band above.
TEST(PageList, AStrokeIsHandedToTheBandsItsPenReaches) {
  constexpr int kSubpaths = 8;
  constexpr double kBand = 100;
  const auto rowY = [](double row) { return Number(kPageHeight - row); };
  const auto bends = [&](int k) {
    return "100 " + rowY(kBand * k + 30) + "m 300 " + rowY(kBand * k + 52) + "l 500 " + rowY(kBand * k + 70) + "l ";
  };
  // Its tip at row 10, turning so that the miter's tip lies 8.4 half
  // widths (25 rows) above it.
  const auto spike = [&](int k) {
    return "100 " + rowY(kBand * k + 60) + "m 106 " + rowY(kBand * k + 10) + "l 112 " + rowY(kBand * k + 60) + "l ";
  };
  const struct {
    const char *name;
    std::string pen;
    std::function<std::string(int)> subpath;
    int bands;  // each subpath reaches
  } cases[] = {
      {"round caps and joins, 30 wide", "30 w 1 J 1 j ", bends, 1},
      {"square caps, bevel joins, 30 wide", "30 w 2 J 2 j ", bends, 1},
      {"miter joins barely turning, 30 wide", "30 w 0 J 0 j 10 M ", bends, 1},
      {"miter joins barely turning, dashed", "30 w 0 J 0 j 10 M [40 10] 0 d ", bends, 1},
      {"a sharp miter join, 6 wide", "6 w 0 J 0 j 10 M ", spike, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "0 G " + c.pen;
    for (int k = 0; k < kSubpaths; ++k) content += c.subpath(k);
    OpenPage open(test::MiniPdf(content + "S"));
    ASSERT_NE(open.page, nullptr);
    const std::unique_ptr<PageList> list = PageList::Take(*open.page, 72, 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->points_reached(kBand), uint64_t(3 * kSubpaths * c.bands));
  }
}

// A dashed curve is handed to the bands as the dashes each reaches, where
// its flattening meets the renderer's limit exactly too: a curve from row
// 100 to row 700 (at 72 dpi) whose first control point lies `off` pixels
// beside its chord's middle is handed as its hundred dashes, each to the
// bands of 100 rows it reaches, as one within the limit is.
TEST(PageList, ADashedCurveIsHandedAsItsDashesWhereverItsFlatteningLies) {
  const auto handed = [](const std::string &off) {
    OpenPage open(test::MiniPdf("0 G 2 w [4 2] 0 d 200 100 m " + off + " 400 200.5 400 200 700 c S"));
    if (open.page == nullptr) return uint64_t{0};
    const std::unique_ptr<PageList> list = PageList::Take(*open.page, 72, 0);
    return list ? list->points_reached(100) : 0;
  };
  const uint64_t within = handed("200.5");
  EXPECT_GE(within, uint64_t{200});
  const struct {
    const char *name, *off;
  } cases[] = {
      {"a pixel off: at the limit", "201"},
      {"a ten-millionth within the limit", "200.9999999"},
      {"a ten-millionth past the limit, halved", "201.0000001"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Handed whole, its four points would reach the seven bands.
    EXPECT_GE(handed(c.off), within);
  }
}

// A change of state costs what changed: a mark that sets its own colour
// and width costs tens of bytes, one that sets the values in force again
// costs no more than one that sets none, and a long dash array is kept
// once however many changes are made under it.
TEST(PageList, AChangeOfStateCostsWhatChanged) {
  std::string plain, again, own, dashed;
  std::string dash = "[";
  for (int i = 0; i < 1000; ++i) dash += "2 1 ";
  dashed = dash + "] 0 d BT /F1 6 Tf 40 800 Td ";
  for (int i = 0; i < 10000; ++i) {
    const std::string box = Number(20 + i % 100 * 5) + Number(20 + i / 100 * 8) + "4 6 re f ";
    plain += box;
    again += "0.25 G 0.5 g 1 w 0 J " + box;
    own += Number(i % 97 / 97.0) + Number(i % 89 / 89.0) + Number(i % 83 / 83.0) + "rg " + Number(0.1 + i % 7) + "w " +
           box;
    dashed += "(a) Tj 0.01 0 Td ";
  }
  dashed += "ET";
  const uint64_t plainBytes = ListBytes("0.5 g " + plain), againBytes = ListBytes("0.5 g " + again);
  const uint64_t ownBytes = ListBytes(own), dashedBytes = ListBytes(dashed, kFonts);
  ASSERT_GT(plainBytes, 0u);
  EXPECT_LT(againBytes, plainBytes + plainBytes / 10) << "values set again unchanged";
  EXPECT_LT(ownBytes - plainBytes, 10000u * 96) << "a colour and a width of its own, for each of 10,000 marks";
  ASSERT_GT(dashedBytes, 0u);
  EXPECT_LT(dashedBytes, uint64_t{4} << 20) << "10,000 letters moved under a dash of 2,000 entries";
}

// What a save copies of the state in force costs nothing more when it is
// the same again: a transfer function, or a separation's space, in force
// for 10,000 marks each made in a save of its own costs the list at most
// twice the same page's without it.
TEST(PageList, WhatASaveCopiesIsKeptOnce) {
  std::string marks;
  for (int i = 0; i < 10000; ++i)
    marks += "q " + Number(20 + i % 100 * 5) + Number(20 + i / 100 * 8) + "4 6 re f Q ";
  const std::string resources =
      "/ExtGState << /Tr << /TR << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2.2 >> >> >> "
      "/ColorSpace << /Ink [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] "
      "/N 1 >>] >>";
  const uint64_t plain = ListBytes("0.5 g " + marks, resources);
  ASSERT_GT(plain, 0u);
  const struct {
    const char *name;
    std::string set;
  } cases[] = {
      {"a transfer function", "/Tr gs 0.5 g "},
      {"a separation's space", "/Ink cs 0.5 sc "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t bytes = ListBytes(c.set + marks, resources);
    RecordProperty(std::string("list bytes, ") + c.name, std::to_string(bytes) + " (" + std::to_string(plain) + " without)");
    ASSERT_GT(bytes, 0u);
    EXPECT_LT(bytes, 2 * plain) << plain << " bytes without it";
  }
}

// A shading the list keeps counts what its copy holds, a sampled
// function's table too: a page of many is bounded by what it holds.
TEST(PageList, AShadingKeptCountsItsFunctionsTable) {
  const std::string resources =
      "/Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function 5 0 R >> >>";
  const std::string function = test::StreamObject(
      "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [4096] /BitsPerSample 8", std::string(4096 * 3, 'x'));
  std::string boxes;
  for (int i = 0; i < 10; ++i) boxes += "q " + Number(20 + i * 50) + "20 40 40 re W n 40 0 0 40 " + Number(20 + i * 50) + "20 cm /Ax sh Q ";
  const uint64_t shaded = ListBytes(boxes, resources, {function});
  ASSERT_GT(shaded, 0u) << "the shadings are kept";
  EXPECT_GT(shaded, 10u * 4096 * 3 * sizeof(double)) << "ten copies of a table of 4,096 colours";
}

// The function a virtual call of `member` on `device` runs, read from the
// device's table of virtual functions as gcc and clang lay it out.
template <typename Member>
const void *Runs(const OutputDev &device, Member member) {
  struct Pointer {
    ptrdiff_t at, adjust;
  };
  static_assert(sizeof(Member) == sizeof(Pointer));
  Pointer pointer;
  std::memcpy(&pointer, &member, sizeof pointer);
  if ((pointer.at & 1) == 0) return nullptr;
  const void *const *table;
  std::memcpy(&table, static_cast<const void *>(&device), sizeof table);
  return table[size_t(pointer.at - 1) / sizeof(void *)];
}

// A device that does what the library's own device does for every call.
class Plain : public OutputDev {
 public:
  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
};

#define CALL(name) {#name, [](const OutputDev &d) { return Runs(d, &OutputDev::name); }}

// Every call of the library's device that the strips' device acts on
// (does other than the library's own device) is one the list's device
// acts on too, keeping it or giving the list up: a call the strips'
// device gains is never dropped from the list without a word.
TEST(PageList, EveryCallTheStripsDeviceActsOnIsKeptOrGivesTheListUp) {
  using Runner = const void *(*)(const OutputDev &);
  const struct {
    const char *name;
    Runner runs;
  } calls[] = {
      CALL(useTilingPatternFill), CALL(useShadedFills), CALL(useFillColorStop), CALL(useDrawForm),
      CALL(needNonText), CALL(needCharCount), CALL(needClipToCropBox), CALL(saveState), CALL(restoreState),
      CALL(updateAll), CALL(updateCTM), CALL(updateLineDash), CALL(updateFlatness), CALL(updateLineJoin),
      CALL(updateLineCap), CALL(updateMiterLimit), CALL(updateLineWidth), CALL(updateStrokeAdjust),
      CALL(updateAlphaIsShape), CALL(updateTextKnockout), CALL(updateFillColorSpace), CALL(updateStrokeColorSpace),
      CALL(updateFillColor), CALL(updateStrokeColor), CALL(updateBlendMode), CALL(updateFillOpacity),
      CALL(updateStrokeOpacity), CALL(updatePatternOpacity), CALL(clearPatternOpacity), CALL(updateFillOverprint),
      CALL(updateStrokeOverprint), CALL(updateOverprintMode), CALL(updateTransfer), CALL(updateFillColorStop),
      CALL(updateFont), CALL(updateTextMat), CALL(updateCharSpace), CALL(updateRender), CALL(updateRise),
      CALL(updateWordSpace), CALL(updateHorizScaling), CALL(updateTextPos), CALL(updateTextShift),
      CALL(saveTextPos), CALL(restoreTextPos), CALL(stroke), CALL(fill), CALL(eoFill), CALL(tilingPatternFill),
      CALL(functionShadedFill), CALL(axialShadedFill), CALL(axialShadedSupportExtend), CALL(radialShadedFill),
      CALL(radialShadedSupportExtend), CALL(gouraudTriangleShadedFill), CALL(patchMeshShadedFill), CALL(clip),
      CALL(eoClip), CALL(clipToStrokePath), CALL(beginStringOp), CALL(endStringOp), CALL(beginString),
      CALL(endString), CALL(drawChar), CALL(drawString), CALL(beginType3Char), CALL(endType3Char),
      CALL(beginTextObject), CALL(endTextObject), CALL(incCharCount), CALL(beginActualText), CALL(endActualText),
      CALL(drawImageMask), CALL(setSoftMaskFromImageMask), CALL(unsetSoftMaskFromImageMask), CALL(drawImage),
      CALL(drawMaskedImage), CALL(drawSoftMaskedImage), CALL(endMarkedContent), CALL(beginMarkedContent),
      {"markPoint(name)",
       [](const OutputDev &d) { return Runs(d, static_cast<void (OutputDev::*)(const char *)>(&OutputDev::markPoint)); }},
      {"markPoint(name, properties)",
       [](const OutputDev &d) {
         return Runs(d, static_cast<void (OutputDev::*)(const char *, Dict *)>(&OutputDev::markPoint));
       }},
      CALL(opiBegin), CALL(opiEnd), CALL(type3D0), CALL(type3D1), CALL(beginForm), CALL(drawForm), CALL(endForm),
      CALL(psXObject), CALL(checkTransparencyGroup), CALL(beginTransparencyGroup), CALL(endTransparencyGroup),
      CALL(paintTransparencyGroup), CALL(setSoftMask), CALL(clearSoftMask),
  };
  OpenPage open(test::MiniPdf("0 g 10 10 20 20 re f"));
  ASSERT_NE(open.page, nullptr);
  const std::unique_ptr<PageList> list = PageList::Take(*open.page, 72, 0);
  ASSERT_TRUE(list);
  Plain plain;
  StripDevice strip(StripKind::grey);
  ListTaker taker(*list);
  for (const auto &call : calls) {
    SCOPED_TRACE(call.name);
    ASSERT_NE(call.runs(plain), nullptr) << "a virtual call";
    if (call.runs(strip) != call.runs(plain)) {
      EXPECT_NE(call.runs(taker), call.runs(plain)) << "dropped by the list";
    }
  }
  // The questions that shape how the library draws a page are answered alike.
  EXPECT_EQ(strip.upsideDown(), taker.upsideDown());
  EXPECT_EQ(strip.useDrawChar(), taker.useDrawChar());
  EXPECT_EQ(strip.interpretType3Chars(), taker.interpretType3Chars());
  EXPECT_EQ(strip.useTilingPatternFill(), taker.useTilingPatternFill());
  EXPECT_EQ(strip.needNonText(), taker.needNonText());
  EXPECT_EQ(strip.needCharCount(), taker.needCharCount());
  EXPECT_EQ(strip.useDrawForm(), taker.useDrawForm());
  for (int type = 1; type <= 7; ++type) EXPECT_EQ(strip.useShadedFills(type), taker.useShadedFills(type)) << type;
}

#undef CALL

}  // namespace
}  // namespace melv::print
