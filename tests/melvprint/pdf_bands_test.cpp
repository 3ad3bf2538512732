// Where a PDF's page lies on the paper and how a band of it is painted: a
// page of the sheet's own size (within 2 mm, either orientation, any paper)
// at actual size, any other size fitted with its aspect kept and centred; a
// band outside the page is white; a band the tool cannot paint (or of a page
// the document lacks) fails with a reason; the bands of a page, a strip of
// them rendered at a time, are the same rows as a rendering of the whole
// page, which is drawn once where it is heavy and fits the renderer's
// budget; one-bit bands, drawn in grey where the page allows, have the
// dots of its colour rendering halftoned; the layers show as the document
// asks for print.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <utility>

#include "colour_fixtures.hpp"
#include "mini_pdf.hpp"
#include "page_guard.hpp"
#include "pdf_bands.hpp"
#include "vector_document.hpp"
#include "whole_page_reference.hpp"
#include "print_support.hpp"

namespace melv::print {
namespace {

constexpr double kPt = 72.0 / 25.4;  // points per millimetre

Paper A4At600() { return A4WithMargins(600); }

// The sheet turned: the landscape A4 the driver reports.
Paper Turned(Paper paper) {
  std::swap(paper.width, paper.height);
  std::swap(paper.printableWidth, paper.printableHeight);
  return paper;
}

Paper LetterAt600() {
  Paper paper = A4At600();
  paper.width = 5100;
  paper.height = 6600;
  return paper;
}

TEST(PagePlacement, APageOfTheSheetsSizePrintsAtActualSizeAndOthersAreFittedAndCentred) {
  struct Case {
    const char *name;
    Paper sheet;
    double widthMm, heightMm;
    bool actualSize;
    LONG originX, originY, width, height;  // within 1 pixel
  };
  const Case cases[] = {
      {"A4", A4At600(), 210, 297, true, 0, 0, 4961, 7016},
      {"A4 0.9 mm wider", A4At600(), 210.9, 297, true, 0, 0, 4982, 7016},
      {"A4 1.5 mm wider", A4At600(), 211.5, 297, true, 0, 0, 4996, 7016},
      {"A4 2.5 mm wider: fitted to the width", A4At600(), 212.5, 297, false, 0, 42, 4960, 6932},
      {"Letter on A4: fitted to the width, centred", A4At600(), 215.9, 279.4, false, 0, 298, 4960, 6419},
      {"A4 landscape on portrait A4: fitted to the width", A4At600(), 297, 210, false, 0, 1754, 4960, 3507},
      {"A5: enlarged to the height, centred", A4At600(), 148, 210, false, 7, 0, 4945, 7016},
      {"A4 landscape on landscape A4", Turned(A4At600()), 297, 210, true, 0, 0, 7016, 4961},
      {"Letter on Letter", LetterAt600(), 215.9, 279.4, true, 0, 0, 5100, 6600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Placement p = PlacePage(c.widthMm * kPt, c.heightMm * kPt, c.sheet);
    EXPECT_EQ(p.actualSize, c.actualSize);
    EXPECT_NEAR(p.originX, c.originX, 1);
    EXPECT_NEAR(p.originY, c.originY, 1);
    EXPECT_NEAR(p.width, c.width, 1);
    EXPECT_NEAR(p.height, c.height, 1);
    if (!c.actualSize) {
      EXPECT_NEAR(static_cast<double>(p.width) / p.height, c.widthMm / c.heightMm, 0.002) << "the aspect is kept";
    }
  }
}

// A band bitmap of the engine, freed with the test.
struct Band {
  HBITMAP handle;
  SURFOBJ *so;
  Band(LONG width, LONG height, ULONG format)
      : handle(EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr)),
        so(EngLockSurface(reinterpret_cast<HSURF>(handle))) {}
  ~Band() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  bool all_white() const {
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
      const auto *row = static_cast<const uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta;
      const size_t bytes = so->iBitmapFormat == BMF_1BPP ? size_t(so->sizlBitmap.cx) / 8 : size_t(so->sizlBitmap.cx) * 3;
      for (size_t i = 0; i < bytes; ++i)
        if (row[i] != 0xFF) return false;
    }
    return true;
  }
  // A one-bit row's pixels, without the bits that pad its last byte.
  std::vector<uint8_t> row_bits(LONG y) const {
    const auto *row = static_cast<const uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta;
    std::vector<uint8_t> bits(row, row + (so->sizlBitmap.cx + 7) / 8);
    if (so->sizlBitmap.cx % 8 != 0) bits.back() &= static_cast<uint8_t>(0xFF00u >> (so->sizlBitmap.cx % 8));
    return bits;
  }
};

TEST(PdfBands, BandsOutsideThePageAreWhiteAndAnUnpaintableBandFails) {
  const std::vector<uint8_t> bytes = test::ReadBytes(MELV_SAMPLE_PDF);
  std::string why;
  const auto pdf = PdfDocument::Load(std::string(bytes.begin(), bytes.end()), why);
  ASSERT_TRUE(pdf) << why;
  EXPECT_EQ(pdf->pages(), 3);
  const Paper paper = A4At600();
  // Page 1 placed as Letter would be: the band above it stays white.
  Placement letter = PlacePage(215.9 * kPt, 279.4 * kPt, paper);
  Band above(paper.printableWidth, 64, BMF_1BPP);
  ASSERT_TRUE(pdf->render_band(0, letter, paper, above.so, POINTL{0, 0}, why)) << why;
  EXPECT_TRUE(above.all_white());
  Band square(paper.printableWidth, 64, BMF_24BPP);
  const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
  ASSERT_TRUE(pdf->render_band(0, a4, paper, square.so, POINTL{0, 880}, why)) << why;
  EXPECT_FALSE(square.all_white()) << "the square's rows";

  Band grey(64, 64, BMF_8BPP);
  EXPECT_FALSE(pdf->render_band(0, a4, paper, grey.so, POINTL{0, 0}, why));
  EXPECT_NE(why.find("format"), std::string::npos) << why;
  for (int page : {-1, 3}) {
    SCOPED_TRACE(page);
    why.clear();
    EXPECT_FALSE(pdf->render_band(page, a4, paper, above.so, POINTL{0, 880}, why));
    EXPECT_NE(why.find("cannot read the page"), std::string::npos) << why;
  }

  for (const std::string &damaged : {std::string(), std::string("%PDF-1.4\n"), std::string(bytes.begin(), bytes.begin() + 1000)}) {
    EXPECT_FALSE(PdfDocument::Load(damaged, why));
    EXPECT_FALSE(why.empty());
  }
}

// Page 2's smooth shading (a radial gradient over a circle) is where bands
// rendered apart showed seams: its colour steps follow the clip's box. At
// 150 dpi, 48-row bands, strips of 72 rows (a band in one strip, or across
// two): every band is the rows of the renderer's whole-page drawing.
TEST(PdfBands, EveryBandIsTheSameRowsAsTheWholePageRendered) {
  constexpr int kDpi = 150;
  constexpr LONG kRows = 48;
  const Paper paper = A4WithMargins(kDpi);
  const std::vector<uint8_t> bytes = test::ReadBytes(MELV_SAMPLE_PDF);
  std::string why;
  const auto pdf = PdfDocument::Load(std::string(bytes.begin(), bytes.end()), why,
                                     uint64_t(kRows) * 3 / 2 * uint64_t(paper.printableWidth) * 4);
  ASSERT_TRUE(pdf) << why;
  const std::unique_ptr<SplashBitmap> whole =
      WholeDrawing(std::string(bytes.begin(), bytes.end()), splashModeBGR8, kDpi, 0, 2);
  ASSERT_TRUE(whole);
  const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
  Band band(paper.printableWidth, kRows, BMF_24BPP);
  int64_t differing = 0;
  std::string first;
  for (LONG top = 0; top < paper.printableHeight; top += kRows) {
    ASSERT_TRUE(pdf->render_band(1, a4, paper, band.so, POINTL{0, top}, why)) << why;
    for (LONG y = 0; y < kRows && top + y < paper.printableHeight; ++y) {
      const auto *got = static_cast<const uint8_t *>(band.so->pvScan0) + ptrdiff_t{y} * band.so->lDelta;
      const uint8_t *want = whole->getDataPtr() + ptrdiff_t{top + y + paper.offset.y} * whole->getRowSize() +
                            paper.offset.x * 3;
      if (std::memcmp(got, want, size_t(paper.printableWidth) * 3) != 0 && differing++ == 0)
        first = "row " + std::to_string(top + y) + " (band at " + std::to_string(top) + ")";
    }
  }
  EXPECT_EQ(differing, 0) << "rows differ, the first " << first;
}

// One-bit bands come from a one-bit rendering when the page draws only
// opaque black and white, from a grey one when every colour of the page is
// neutral and from the colour rendering otherwise; every way their dots are
// those of the page's colour rendering halftoned by the engine (24-bit
// bands, each halftoned with the sheet's halftone origin). The kinds of
// page follow one another: a page is first drawn as the one before it was,
// in strips of a few bands, then in the kind it turns out to need. The
// pages are placed at actual size and fitted into part of the band (from a
// column inside a byte).
TEST(PdfBands, OneBitBandsHaveTheDotsOfTheColourRenderingHalftoned) {
  constexpr int kDpi = 100;
  constexpr LONG kRows = 40;
  const Paper paper = A4WithMargins(kDpi);
  // Text, filled rules and boxes in black and white only; moved off the
  // pixel grid, where strips drawn from other rows than the whole page's
  // may place an edge that falls exactly on a pixel's boundary apart.
  const std::string blackAndWhite =
      "1 0 0 1 0.0003 0.0007 cm BT /F1 36 Tf 60 760 Td (Black text) Tj ET 0 0 0 rg 60 600 200 100 re f 1 1 1 rg 80 620 50 50 re f "
      "0 g 60 300 m 500 420 l 500 423 l h f 60 200 400 0.4 re f 1 g 300 200 3 0.2 re f ";
  // Text, neutral fills and strokes in grey and RGB, half-transparent grey,
  // a grey image: all drawn in grey.
  const std::string neutral =
      "BT /F1 36 Tf 60 760 Td (Grey text) Tj ET 0.5 g 60 600 200 100 re f "
      "0.25 0.25 0.25 rg 300 600 200 100 re f 0.7 G 8 w 60 300 m 500 420 l S "
      "/Half gs 0.2 g 100 520 300 200 re f 1 g /Whole gs 200 520 30 30 re f "
      "q 200 0 0 120 300 100 cm BI /W 4 /H 3 /CS /G /BPC 8 /F /AHx ID 00407FBF FF20A0E0 10305070 > EI Q ";
  const std::string resources =
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> /HalfFill << /ca 0.3 >> /Whole << /ca 1 /CA 1 >> >> "
      "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 460 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0.2 0] /C1 [0 1 0.4] /N 1 >> >> >>";
  // Colours whose grey poppler rounds one level off the engine's luminance,
  // across a threshold of the halftone cell.
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"black and white", blackAndWhite},
      {"all neutral", neutral},
      {"black and white after grey", blackAndWhite},
      {"a thin black stroke", blackAndWhite + "0 G 0.4 w 60 60 m 500 70 l S"},
      {"stroked text", blackAndWhite + "BT /F1 30 Tf 1 Tr 0.3 w 60 60 Td (Outline) Tj ET"},
      {"a grey fill", blackAndWhite + "0.3 g 60 60 300 60 re f"},
      {"a transparent black", blackAndWhite + "/HalfFill gs 0 g 60 60 300 60 re f"},
      {"green text", neutral + "BT /F1 30 Tf 0 1 0 rg 60 60 Td (Green) Tj ET"},
      {"neutral after colour", neutral},
      {"a green stroke", neutral + "0 0.6 0 RG 4 w 60 60 m 500 80 l S"},
      {"a CMYK grey", neutral + "0 0 0 0.6 k 60 40 120 90 re f"},
      {"a colour image", neutral + "q 100 0 0 50 60 40 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID 00FF00 000033 > EI Q"},
      {"neutral again", neutral},
      {"a colour shading", neutral + "q 60 40 400 60 re W n /Sh sh Q"},
      {"black and white after colour", blackAndWhite},
      {"greys, then green at the top, after black and white", neutral + "BT /F1 30 Tf 0 1 0 rg 400 800 Td (Green) Tj ET"},
  };
  std::vector<std::string> contents;
  for (const auto &page : pages) contents.push_back(page.second);
  const std::string pdfBytes = test::MiniPdfPages(contents, resources);
  const uint64_t stripBytes = uint64_t(kRows) * 3 * uint64_t(paper.printableWidth) * 4;
  std::string why;
  const auto oneBit = PdfDocument::Load(pdfBytes, why, stripBytes), colour = PdfDocument::Load(pdfBytes, why, stripBytes);
  ASSERT_TRUE(oneBit && colour) << why;
  Band band(paper.printableWidth, kRows, BMF_1BPP), rendered(paper.printableWidth, kRows, BMF_24BPP),
      halftoned(paper.printableWidth, kRows, BMF_1BPP);
  for (const Placement &placement : {PlacePage(210 * kPt, 297 * kPt, paper), PlacePage(150 * kPt, 297 * kPt, paper)}) {
    SCOPED_TRACE("page from column " + std::to_string(placement.originX));
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
      SCOPED_TRACE(pages[size_t(index)].first);
      int differing = 0;
      for (LONG top = 0; top < paper.printableHeight; top += kRows) {
        ASSERT_TRUE(oneBit->render_band(index, placement, paper, band.so, POINTL{0, top}, why)) << why;
        ASSERT_TRUE(colour->render_band(index, placement, paper, rendered.so, POINTL{0, top}, why)) << why;
        POINTL origin{-paper.offset.x, -(top + paper.offset.y)};
        RECTL all{0, 0, paper.printableWidth, kRows};
        ASSERT_TRUE(EngStretchBlt(halftoned.so, rendered.so, nullptr, nullptr, nullptr, nullptr, &origin, &all, &all,
                                  nullptr, HALFTONE));
        for (LONG y = 0; y < kRows; ++y)
          if (band.row_bits(y) != halftoned.row_bits(y) && differing++ == 0) ADD_FAILURE() << "first at row " << top + y;
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// A heavy page (content streams of 256 KiB and more, or less that would
// cost more to read again for each small strip than a larger bitmap's
// memory) is read and drawn once where its bitmap fits the renderer's
// budget, in every kind, its bands all handed from that drawing; at 1200
// dpi a colour page, four times the budget, is drawn in four strips. A
// light page is drawn in small strips, which cost less than a page's
// bitmap.
TEST(PdfBands, AHeavyPageIsDrawnOnceWhereItsBitmapFitsTheBudget) {
  const std::string text = "BT /F1 36 Tf 60 760 Td (Once) Tj ET 0 g 60 600 200 100 re f ";
  // A comment makes the content heavy and draws nothing; a white pixel of
  // an image keeps the page from being taken once as a list, which would
  // read it once in small strips.
  const std::string heavy =
      "%" + std::string(kHeavyContentBytes, 'x') + "\n" + text + " q BI /W 1 /H 1 /CS /G /BPC 8 ID \xff EI Q ";
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const std::string red = " 1 0 0 rg 300 300 100 100 re f";
  std::string strokes = "0.2 0.4 0.8 RG 0.5 w ";
  for (int i = 0; strokes.size() < 150000; ++i)
    strokes += std::to_string(40 + i % 500) + " " + std::to_string(60 + i / 500 * 7) + " m " +
               std::to_string(45 + i % 500) + " " + std::to_string(64 + i / 500 * 7) + " l S ";
  const struct {
    const char *name;
    std::string content;
    int dpi;
    ULONG format;
    uint64_t strips;  // 0: more than one
  } cases[] = {
      {"black and white", heavy, 600, BMF_1BPP, 1},
      {"grey", heavy + "0.5 g 60 300 200 100 re f", 600, BMF_1BPP, 1},
      {"colour", heavy + red, 600, BMF_1BPP, 1},
      {"colour bands", heavy, 600, BMF_24BPP, 1},
      {"colour bands at 1200 dpi", heavy, 1200, BMF_24BPP, 4},
      {"a light page in colour", text + red, 600, BMF_1BPP, 0},
      // Read once, its strokes handed to small strips cost less than its
      // bitmap's fresh memory.
      {"a page of 150 KB of strokes in colour", strokes, 600, BMF_1BPP, 0},
      {"a page of 150 KB of strokes in colour at 1200 dpi", strokes, 1200, BMF_24BPP, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdfBytes = test::MiniPdf(c.content, font);
    std::string why;
    const auto pdf = PdfDocument::Load(pdfBytes, why);
    ASSERT_TRUE(pdf) << why;
    const Paper paper = A4WithMargins(c.dpi);
    const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
    constexpr LONG kRows = 256;
    Band band(paper.printableWidth, kRows, c.format);
    for (LONG top = 0; top < paper.printableHeight; top += kRows)
      ASSERT_TRUE(pdf->render_band(0, a4, paper, band.so, POINTL{0, top}, why)) << why;
    if (c.strips != 0) EXPECT_EQ(pdf->drawings().strips, c.strips);
    else EXPECT_GT(pdf->drawings().strips, 1u);
  }
}

// A page of a megapixel of images, in colour, stays in small strips where
// each image's rows are kept for the strips below it (read once, each strip
// scaling its share, its colours through a profile too) or where it lies
// within one strip. A small strip that meets an image the strips below
// would read again (left to the renderer: turned a quarter and less than a
// pixel wide) stops before reading it, and the page goes on in large
// strips: the image is read once, not by some sixteen small strips.
TEST(PdfBands, APageOfPicturesIsDrawnInLargeStripsOnlyWhereEachStripWouldReadThemAgain) {
  // An RGB image of 1024 x 1024 pixels (object 5), in device colours or
  // through a profile (object 6), or a form drawing it (object 6).
  const auto image = [](const std::string &space) {
    return test::StreamObject("/Type /XObject /Subtype /Image /Width 1024 /Height 1024 /ColorSpace " + space +
                                  " /BitsPerComponent 8",
                              std::string(size_t{1024} * 1024 * 3, '\x5a'));
  };
  const std::string form = test::StreamObject(
      "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im 5 0 R >> >>", "/Im Do");
  const std::string profile = test::StreamObject("/N 3", test::rgb_printer_profile());
  const std::string overPage = "q 500 0 0 700 40 60 cm /Im Do Q", atTop = "q 500 0 0 20 40 800 cm /Im Do Q";
  const struct {
    const char *name;
    std::string content;
    std::vector<std::string> objects;
    bool small;
    uint64_t reads;
    std::string resources = "/XObject << /Im 5 0 R >>";
  } cases[] = {
      {"its rows kept", overPage, {image("/DeviceRGB")}, true, 1},
      {"in a form", "q 500 0 0 700 40 60 cm /Fm Do Q", {image("/DeviceRGB"), form}, true, 1,
       "/XObject << /Fm 6 0 R >>"},
      {"through a profile", overPage, {image("[/ICCBased 6 0 R]"), profile}, true, 1},
      {"through a profile, within the first strip", atTop, {image("[/ICCBased 6 0 R]"), profile}, true, 1},
      {"left to the renderer", "q 0 700 -0.01 0 300.06 60 cm /Im Do Q", {image("/DeviceRGB")}, false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto pdf = PdfDocument::Load(test::MiniPdf(c.content, c.resources, c.objects), why);
    ASSERT_TRUE(pdf) << why;
    const Paper paper = A4At600();
    pdf->set_small_strip_bytes(SmallStripBytesAt(paper.dpi));
    const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
    constexpr LONG kRows = 256;
    Band band(paper.printableWidth, kRows, BMF_1BPP);
    for (LONG top = 0; top < paper.printableHeight; top += kRows)
      ASSERT_TRUE(pdf->render_band(0, a4, paper, band.so, POINTL{0, top}, why)) << why;
    const PdfDocument::Drawings drawn = pdf->drawings();
    // Large: small ones until the image is met, then one for the rest.
    if (c.small) EXPECT_GT(drawn.strips, 8u);
    else EXPECT_LE(drawn.strips, 3u);
    EXPECT_EQ(drawn.image_reads, c.reads);
  }
}

// A page of paths, text and shadings is read once whatever its strips, in
// any kind of band and however it lies on the sheet; a page with an image
// is read for its kind and again by each strip. A second page is read once
// too.
TEST(PdfBands, APageOfPathsAndTextIsReadOnceWhateverItsStrips) {
  std::string paths = "0.2 0.4 0.8 RG 0.5 w q 0.5 g 100 100 300 500 re f Q 80 90 m 500 750 l 300 20 l S ";
  for (int i = 0; i < 200; ++i)
    paths += "q " + std::to_string(i % 7 * 0.1) + " g " + std::to_string(40 + i * 2) + " " + std::to_string(60 + i * 3) +
             " 20 4 re f Q ";
  const std::string text = "BT /F1 36 Tf 60 760 Td (Once) Tj ET " + paths;
  const std::string image = "BT /F1 36 Tf 60 760 Td (Once) Tj ET 0.2 0.4 0.8 RG 80 90 m 500 750 l S "
                            "q 100 0 0 100 200 200 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x40\xc0 EI Q";
  std::string shaded;
  for (int i = 0; i < 20; ++i)
    shaded += "q " + std::to_string(30 + i % 10 * 54) + " " + std::to_string(40 + i / 10 * 120) + " 48 33 re W n 48 0 0 33 " +
              std::to_string(30 + i % 10 * 54) + " " + std::to_string(40 + i / 10 * 120) + " cm /" + (i % 2 == 0 ? "Ax" : "Ra") +
              " sh Q ";
  const std::string ramp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.8] /N 1 >>";
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Shading << "
                           "/Ax << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 1] " + ramp + " >> "
                           "/Ra << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0.4 0.6 0 0.5 0.5 0.7] " + ramp + " >> >>";
  const struct {
    const char *name;
    std::string content;
    int dpi;
    ULONG format;
    bool turned;
    int pages;
    bool once;
  } cases[] = {
      {"paths", paths, 600, BMF_1BPP, false, 1, true},
      {"paths in colour bands", paths, 600, BMF_24BPP, false, 1, true},
      {"paths at 1200 dpi", paths, 1200, BMF_1BPP, false, 1, true},
      {"paths turned onto the sheet", paths, 600, BMF_1BPP, true, 1, true},
      {"two pages of paths", paths, 600, BMF_1BPP, false, 2, true},
      {"text and paths", text, 600, BMF_1BPP, false, 1, true},
      {"text and paths in colour bands at 1200 dpi", text, 1200, BMF_24BPP, false, 1, true},
      {"small boxes of axial and radial shadings", shaded, 600, BMF_1BPP, false, 1, true},
      {"an image", image, 600, BMF_1BPP, false, 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto pdf = PdfDocument::Load(test::MiniPdfPages(std::vector<std::string>(size_t(c.pages), c.content), font), why,
                                       kStripBytes, uint64_t{1} << 20);
    ASSERT_TRUE(pdf) << why;
    const Paper paper = A4WithMargins(c.dpi);
    const Placement placed = c.turned ? PlacePage(297 * kPt, 210 * kPt, paper, true) : PlacePage(210 * kPt, 297 * kPt, paper);
    constexpr LONG kRows = 256;
    Band band(paper.printableWidth, kRows, c.format);
    for (int page = 0; page < c.pages; ++page)
      for (LONG top = 0; top < paper.printableHeight; top += kRows)
        ASSERT_TRUE(pdf->render_band(page, placed, paper, band.so, POINTL{0, top}, why)) << why;
    const PdfDocument::Drawings drawn = pdf->drawings();
    EXPECT_GT(drawn.strips, uint64_t(c.pages) * 4) << "small strips";
    if (c.once) EXPECT_EQ(drawn.content_reads, uint64_t(c.pages));
    else EXPECT_GT(drawn.content_reads, drawn.strips);
  }
}

// A tiling pattern's cell is drawn once a page however many strips its
// fill crosses, each strip drawing its share of the fill from it, as each
// draws its own rows of a small shading, whether the cells stand upright,
// turned or mirrored. A page with a fill the strips do not share (a large
// shading on a page each strip reads again, uncoloured cells) is drawn in
// large strips: the fill is drawn whole
// once, not by each small strip; where the page's states overflow in large
// strips, it is drawn in small ones after all, and where a transparency
// group met before the fill reaches below the strip, in small ones at
// once: a large strip would take a group and a soft mask the page's size.
TEST(PdfBands, AFillIsDrawnOnceAPageNotByEachStrip) {
  const std::string cells = "0.9 0.8 0.6 rg 0 0 12 12 re f 0.8 0.1 0.1 rg 1 1 4 4 re f";
  const auto pattern = [&](const std::string &matrix, int paint) {
    return test::StreamObject("/PatternType 1 /PaintType " + std::to_string(paint) +
                                  " /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12 /Matrix [" + matrix +
                                  "] /Resources << >>",
                              cells);
  };
  const std::string filled = "/Pattern cs /P scn 20 30 160 780 re f";
  const std::string picture = "q 60 0 0 40 400 90 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x40\xc0 EI Q ";
  const struct {
    const char *name;
    std::vector<std::string> pages;
    std::string object;
    uint64_t cells;  // drawn from the strips' kept cells, in all
    bool small;
    int64_t givenUp = -1;  // drawings given up for another way, where counted
  } cases[] = {
      {"a pattern over the page", {filled}, pattern("1 0 0 1 0 0", 1), 1, true},
      {"the pattern over two pages", {filled, filled}, pattern("1 0 0 1 0 0", 1), 2, true},
      {"the pattern turned", {filled}, pattern("0.8 0.6 -0.6 0.8 0 0", 1), 1, true},
      {"the pattern mirrored", {filled}, pattern("-1 0 0 1 0 0", 1), 1, true},
      {"uncoloured cells", {"/Cells cs 0.2 0.6 0.3 /P scn 20 30 160 780 re f"}, pattern("1 0 0 1 0 0", 2), 0, false},
      {"a shading over a page with a picture",
       {picture + "q 20 30 160 780 re W n /Sh sh Q"}, pattern("1 0 0 1 0 0", 1), 0, false},
      // Small enough to be drawn pixel by pixel, each strip its own rows.
      {"a small shading over a page with a picture",
       {picture + "q 20 30 100 100 re W n /Sh sh Q q 400 600 100 100 re W n /Sh sh Q"}, pattern("1 0 0 1 0 0", 1), 0,
       true},
      // Drawn whole, the group's bitmap (35 MB) overflows the states'
      // memory (set below): the page goes on in small strips all the same.
      {"a shading over a page whose translucent group the page's size overflows in a large strip",
       {"q 20 30 160 780 re W n /Sh sh Q /Half gs /Gr Do"}, pattern("1 0 0 1 0 0", 1), 0, true},
      // A soft mask over the page met before the shading: a large strip
      // would take a page of group and a page of mask, each strip draws the
      // shading instead; the small strip that met it is all that is given up.
      {"a shading under a soft mask over the page", {"q /Soft gs 20 30 160 780 re W n /Sh sh Q"},
       pattern("1 0 0 1 0 0", 1), 0, true, 1},
  };
  const PageLimits before = PageLimitsInForce();
  SetPageLimits(PageLimits{before.seconds, uint64_t{16} << 20});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The pattern follows the pages' objects.
    // The pattern and the group follow the pages' objects.
    const size_t first = 3 + 2 * c.pages.size();
    const std::string resources =
        "/Pattern << /P " + std::to_string(first) + " 0 R >> /XObject << /Gr " + std::to_string(first + 1) +
        " 0 R >> /ExtGState << /Half << /ca 0.5 >> /Soft << /SMask << /S /Luminosity /G " + std::to_string(first + 1) +
        " 0 R >> >> >> /ColorSpace << /Cells [/Pattern /DeviceRGB] >> /Shading << "
        "/Sh << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 10 280 420 380] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.8] /N 1 >> >> >>";
    const std::string group = test::StreamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency >>", "0 0 1 rg 40 40 500 700 re f");
    std::string why;
    const auto pdf = PdfDocument::Load(test::MiniPdfPages(c.pages, resources, {c.object, group}), why);
    ASSERT_TRUE(pdf) << why;
    const Paper paper = A4WithMargins(300);
    pdf->set_small_strip_bytes(SmallStripBytesAt(paper.dpi));
    const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
    constexpr LONG kRows = 256;
    Band band(paper.printableWidth, kRows, BMF_1BPP);
    for (int page = 0; page < int(c.pages.size()); ++page)
      for (LONG top = 0; top < paper.printableHeight; top += kRows)
        ASSERT_TRUE(pdf->render_band(page, a4, paper, band.so, POINTL{0, top}, why)) << why;
    const PdfDocument::Drawings drawn = pdf->drawings();
    if (c.small) EXPECT_GT(drawn.strips, 8 * c.pages.size());
    else EXPECT_LE(drawn.strips, 3u);
    EXPECT_EQ(drawn.pattern_cells, c.cells);
    if (c.givenUp >= 0) {
      EXPECT_EQ(drawn.drawn - drawn.strips, uint64_t(c.givenUp));
    }
  }
  SetPageLimits(before);
}

// An image on a page drawn in many strips is read once a page: the first
// strip it reaches beyond keeps its rows for the strips after, however it
// lies on the page (upright, upside down, turned a quarter or by another
// angle, mirrored, skewed, colour-keyed, drawn twice, soft-masked or
// stencil-masked) and in either kind of band; a second page reads it again.
TEST(PdfBands, AnImageIsReadOnceAPageWhateverItsStrips) {
  // A 64 x 64 RGB image (object 5 on one page, 7 on two), named; a mask
  // follows it.
  std::string pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels += {char(i % 251), char(i / 64 * 4), char(200 - i % 64)};
  const auto image = [&](const std::string &more) {
    return "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 " +
           more + " /Length 12288 >>\nstream\n" + pixels + "\nendstream";
  };
  const std::string levels = "<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 /Length 1024 >>\nstream\n" + std::string(1024, '\x60') + "\nendstream";
  const std::string stencil = "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true "
                              "/Length 32 >>\nstream\n" + std::string(32, '\x0F') + "\nendstream";
  const std::string upright = "q 400 0 0 700 60 60 cm /Im Do Q";
  const struct {
    const char *name;
    std::string content;
    ULONG format;
    std::vector<std::string> objects;
    int pages = 1;
    uint64_t reads = 1;  // a page
  } cases[] = {
      {"upright", upright, BMF_24BPP, {image("")}},
      {"upside down", "q 400 0 0 -700 60 760 cm /Im Do Q", BMF_24BPP, {image("")}},
      {"turned a quarter", "q 0 700 -400 0 460 60 cm /Im Do Q", BMF_24BPP, {image("")}},
      {"turned 30 degrees", "q 346.4 200 -350 606.2 400 60 cm /Im Do Q", BMF_24BPP, {image("")}},
      {"mirrored", "q -400 0 0 700 460 60 cm /Im Do Q", BMF_24BPP, {image("")}},
      {"skewed", "q 300 0 150 700 60 60 cm /Im Do Q", BMF_1BPP, {image("")}},
      {"turned and soft-masked", "q 346.4 200 -350 606.2 400 60 cm /Im Do Q", BMF_24BPP,
       {image("/SMask 6 0 R"), levels}, 1, 2},
      {"colour-keyed", upright, BMF_24BPP, {image("/Mask [0 40 0 255 0 255]")}},
      {"drawn twice", "q 400 0 0 300 60 60 cm /Im Do Q q 400 0 0 300 60 460 cm /Im Do Q", BMF_24BPP, {image("")}},
      {"one-bit bands", upright, BMF_1BPP, {image("")}},
      {"soft-masked: the image and its mask", upright, BMF_24BPP, {image("/SMask 6 0 R"), levels}, 1, 2},
      {"stencil-masked", upright, BMF_24BPP, {image("/Mask 6 0 R"), stencil}},
      {"on two pages", upright, BMF_24BPP, {image("")}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> contents(size_t(c.pages), c.content);
    const std::string pdfBytes = test::MiniPdfPages(contents, "/XObject << /Im " + std::to_string(3 + 2 * c.pages) +
                                                                  " 0 R >>", c.objects);
    std::string why;
    // Strips of 4 MiB: a colour page at 600 dpi takes some 35.
    const auto pdf = PdfDocument::Load(pdfBytes, why, uint64_t{4} << 20, uint64_t{4} << 20);
    ASSERT_TRUE(pdf) << why;
    const Paper paper = A4WithMargins(600);
    const Placement a4 = PlacePage(210 * kPt, 297 * kPt, paper);
    constexpr LONG kRows = 256;
    Band band(paper.printableWidth, kRows, c.format);
    for (int page = 0; page < c.pages; ++page)
      for (LONG top = 0; top < paper.printableHeight; top += kRows)
        ASSERT_TRUE(pdf->render_band(page, a4, paper, band.so, POINTL{0, top}, why)) << why;
    EXPECT_GT(pdf->drawings().strips, uint64_t(10 * c.pages));
    EXPECT_EQ(pdf->drawings().image_reads, c.reads * uint64_t(c.pages));
  }
}

// A page's size as it prints: turned by a /Rotate of a quarter or three
// quarters (however written), upright for any other angle, as poppler
// draws it.
TEST(PdfBands, APagesSizeIsAsItIsDrawn) {
  const struct {
    int rotate;
    bool turned;
  } cases[] = {{0, false}, {90, true}, {180, false}, {270, true}, {-90, true}, {450, true}, {45, false}, {135, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rotate);
    std::string why;
    const std::string bytes = test::MiniPdf("0 g 0 0 10 10 re f", "", {}, "0 0 200 300", c.rotate);
    const auto pdf = PdfDocument::Load(bytes, why);
    ASSERT_TRUE(pdf) << why;
    const auto vector = VectorDocument::Load(bytes, why);
    ASSERT_TRUE(vector) << why;
    double width = 0, height = 0, vectorWidth = 0, vectorHeight = 0;
    ASSERT_TRUE(pdf->page_size(0, width, height));
    EXPECT_EQ(width, c.turned ? 300 : 200);
    EXPECT_EQ(height, c.turned ? 200 : 300);
    ASSERT_TRUE(vector->page_size(0, vectorWidth, vectorHeight));
    EXPECT_EQ(vectorWidth, width) << "the vector route places the page alike";
    EXPECT_EQ(vectorHeight, height);
  }
}

// A line plot is one operator however many points it has, and so is a
// picture, and the library looks at the page's time only between
// operators: stroked in pieces, or converted through its colour profile a
// row at a time, the drawing looks as it goes, and a page whose time is up
// stops within its operator rather than after it. Its limit here is a part
// of what the whole drawing takes, well past what reading the page takes.
TEST(PdfBands, ALongOperatorStopsWhenThePagesTimeIsUp) {
  std::string plot = "0.1 0.2 0.7 RG 0.6 w ";
  for (int i = 0; i < 200000; ++i) {
    char point[48];
    std::snprintf(point, sizeof point, "%.3f %.3f %s ", 40 + 520.0 * (i % 20000) / 20000,
                  60 + 36 * (i / 20000) + 3 * std::sin(i * 0.37), i % 20000 == 0 ? "m" : "l");
    plot += point;
  }
  // A picture of 400 x 300 pixels of smooth colours, interpolated over the
  // top half of the page (within its first strip) through a profile: each
  // scaled pixel a colour the profile is asked, the same colour seldom twice
  // in a row.
  std::string colours;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      colours += {char(x * 255 / 399), char(y * 255 / 299), char((x * 7 + y * 13) % 256)};
  const std::string picture = test::StreamObject("/Type /XObject /Subtype /Image /Width 400 /Height 300 /ColorSpace "
                                                 "[/ICCBased 6 0 R] /BitsPerComponent 8 /Interpolate true",
                                                 colours);
  const struct {
    const char *name;
    std::string pdfBytes;
  } cases[] = {
      {"a long stroke (the page is heavy: drawn whole)", test::MiniPdf(plot + "S")},
      {"a picture through a profile", test::MiniPdf("q 560 0 0 420 17 400 cm /Im Do Q", "/XObject << /Im 5 0 R >>",
                                                    {picture, test::StreamObject("/N 3", test::rgb_printer_profile())})},
  };
  const Paper paper = A4WithMargins(300);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Draws the page's first band under a limit: whether it drew, why not,
    // and the processor time it took.
    const auto firstBand = [&](double seconds, std::string &why) {
      const auto pdf = PdfDocument::Load(c.pdfBytes, why);
      if (!pdf) return std::pair{false, 0.0};
      const PageLimits before = PageLimitsInForce();
      SetPageLimits(PageLimits{seconds, before.stateBytes});
      Band band(paper.printableWidth, 64, BMF_24BPP);
      timespec start{}, end{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      const bool drawn =
          pdf->render_band(0, PlacePage(210 * kPt, 297 * kPt, paper), paper, band.so, POINTL{0, 0}, why);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      SetPageLimits(before);
      return std::pair{drawn, double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9};
    };
    std::string why;
    const auto [whole, wholeSeconds] = firstBand(60, why);
    ASSERT_TRUE(whole) << why;
    const auto [stopped, stoppedSeconds] = firstBand(wholeSeconds / 3, why);
    EXPECT_FALSE(stopped);
    EXPECT_NE(why.find("of processor time, the limit of a page"), std::string::npos) << why;
    EXPECT_LT(stoppedSeconds, wholeSeconds * 0.7) << "the drawing went on after the page's time was up";
  }
}

// Layers print as a reader prints them: the ones the document's print event
// names take their print usage's state (a watermark hidden on screen and
// printed, a button shown on screen and not printed); a layer the event
// does not name, or that has no print usage, stays as the document shows
// it.
TEST(PdfBands, LayersShowAsTheDocumentAsksForPrint) {
  struct Layer {
    const char *name;
    bool shown;             // in the document's default configuration
    const char *printState;  // its print usage, if any
    bool named;             // by the print event
    bool printed;
  };
  const Layer layers[] = {
      {"print only", false, "/ON", true, true},
      {"screen only", true, "/OFF", true, false},
      {"not named by the print event", true, "/OFF", false, true},
      {"no print usage", false, nullptr, true, false},
      {"shown, printed", true, "/ON", true, true},
  };
  // A 20 pt square for each layer, in a row across the page's top.
  std::string content, properties, groups, off, named;
  std::vector<std::string> more;
  for (size_t i = 0; i < std::size(layers); ++i) {
    const Layer &l = layers[i];
    const std::string ref = std::to_string(5 + i) + " 0 R ", tag = "/L" + std::to_string(i);
    content += "/OC " + tag + " BDC 0 g " + std::to_string(100 + 60 * i) + " 700 20 20 re f EMC ";
    properties += tag + " " + ref;
    groups += ref;
    if (!l.shown) off += ref;
    if (l.named) named += ref;
    more.push_back("<< /Type /OCG /Name (" + std::string(l.name) + ")" +
                   (l.printState != nullptr ? " /Usage << /Print << /PrintState " + std::string(l.printState) + " >> >>"
                                            : std::string()) +
                   " >>");
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + groups + "] /D << /OFF [" + off +
          "] /AS [<< /Event /View /OCGs [" + groups + "] /Category [/View] >> << /Event /Print /OCGs [" + named +
          "] /Category [/Print] >>] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(test::kA4MediaBox) +
          "] /Contents 4 0 R /Resources << /Properties << " + properties + ">> >> >>",
      test::StreamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  const std::string pdfBytes = test::PdfFile(objects);
  constexpr int kDpi = 72;
  const Paper paper = A4WithMargins(kDpi);
  std::string why;
  const auto pdf = PdfDocument::Load(pdfBytes, why);
  ASSERT_TRUE(pdf) << why;
  // The row through the squares' middles: 841.89 - 710 points down the sheet.
  const LONG top = 132 - paper.offset.y;
  Band band(paper.printableWidth, 1, BMF_24BPP);
  ASSERT_TRUE(pdf->render_band(0, PlacePage(210 * kPt, 297 * kPt, paper), paper, band.so, POINTL{0, top}, why)) << why;
  const auto *row = static_cast<const uint8_t *>(band.so->pvScan0);
  for (size_t i = 0; i < std::size(layers); ++i) {
    SCOPED_TRACE(layers[i].name);
    const size_t x = 110 + 60 * i - size_t(paper.offset.x);
    EXPECT_EQ(row[x * 3] < 128, layers[i].printed) << int(row[x * 3]);
  }
}

}  // namespace
}  // namespace melv::print
