// A vector page the vector calls cannot show as it is prints as images of
// its raster drawing: translucent marks over text (a highlight annotation
// drawn in Multiply, a fill at 40 %, a box at 50 % in Multiply), a soft-masked
// image, text used as a clip, drawn as outlines or filled with a pattern,
// the corpus's page of transparency and a page past the call limit each
// print in vector mode with exit 0, no "not drawn" line and the summary naming the page, and a
// picture within the tolerance of the raster job's picture of the same page
// (both_ways.hpp), the text under the mark as dark on it as on the raster
// page's, from a stream no larger than the raster page's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "both_ways.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

// Four lines of text in Helvetica, their baselines at 682, 664, 646 and
// 628 points, from x 72.
constexpr const char *kFont = "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
std::string Lines() {
  std::string lines = "BT /F 14 Tf 72 700 Td 18 TL ";
  for (int i = 1; i <= 4; ++i)
    lines += "(The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + ".) ' ";
  return lines + "ET ";
}

// A highlight over the first line as readers write one: its appearance a
// yellow box in the Multiply blend mode.
std::string HighlightPdf() {
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
                      "] /Contents 4 0 R /Resources << " + kFont + " >> /Annots [6 0 R] >>",
                  StreamObject("", Lines()),
                  StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 20] /Resources << /ExtGState << /M "
                               "<< /BM /Multiply >> >> >>",
                               "/M gs 1 1 0 rg 0 0 400 20 re f"),
                  "<< /Type /Annot /Subtype /Highlight /Rect [70 678 470 698] /F 4 /C [1 1 0] "
                  "/QuadPoints [70 698 470 698 70 678 470 678] /AP << /N 5 0 R >> >>"});
}

// A 64 x 64 colour ramp over the lines, under a soft mask that lets it show
// from nothing at its left to whole at its right.
std::string SoftMaskedImagePdf() {
  std::string colours, mask;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      colours += std::string{static_cast<char>(x * 4), static_cast<char>(y * 4), static_cast<char>(128)};
      mask += static_cast<char>(x * 4);
    }
  return MiniPdf(Lines() + "q 400 0 0 100 60 620 cm /I Do Q", std::string(kFont) + " /XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /SMask 6 0 R",
                               colours),
                  StreamObject("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               mask)});
}

// Squares of 0.3 points, a thousand to a row every half point from (40,
// 40) up, then the lines.
std::string ManyFillsPdf(int fills) {
  const auto halves = [](int n) { return std::to_string(40 + n / 2) + (n % 2 != 0 ? ".5" : ""); };
  std::string content = "0 g\n";
  content.reserve(std::size_t(fills) * 24 + 512);
  for (int i = 0; i < fills; ++i) content += halves(i % 1000) + " " + halves(i / 1000) + " 0.3 0.3 re f\n";
  return MiniPdf(content + Lines(), kFont);
}

// Text filled with a shading pattern from black to dark grey, and black
// text: the vector calls would draw the first in the blend's middle colour.
std::string PatternTextPdf() {
  return MiniPdf("BT /F 60 Tf 60 760 Td /Pattern cs /P scn (Shaded text) Tj 0 -100 Td 0 g (Plain) Tj ET",
                 "/Font << /F 5 0 R >> /Pattern << /P 6 0 R >>",
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                  "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray "
                  "/Coords [60 0 400 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.4] /N 1 >> "
                  "/Extend [true true] >> >>"});
}

struct Flattened {
  const char *name;
  std::string pdf;
  const char *why;                  // the summary's reason
  double left, bottom, right, top;  // the text under the mark, in points (none: 0)
  std::uint64_t calls = print::kVectorCallLimit;
};

void ExpectPrintedAsItsRasterPage(const Flattened &c) {
  SCOPED_TRACE(c.name);
  BothWays both;
  PrintBothWays(c.pdf, both, c.calls);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(both.out.find("not drawn"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(std::string("page 1 as an image of its raster drawing: ") + c.why), std::string::npos)
      << both.out;
  EXPECT_LE(both.vectorBytes, both.rasterBytes) << "no larger than the raster page's stream";
  const PictureDifference page = Compare(both);
  EXPECT_LE(page.mean, kMeanGreyDifference) << "mean difference in grey levels";
  EXPECT_LE(std::abs(double(page.dark - page.darkWanted)), kDarkShare * double(page.darkWanted))
      << page.dark << " dark pixels against " << page.darkWanted;
  if (c.right <= c.left) return;  // no text under the mark
  // The text under the mark reads as on the raster page: its strokes as dark.
  const PictureDifference text =
      Compare(both, At150(c.left), At150(841.89 - c.top), At150(c.right), At150(841.89 - c.bottom));
  EXPECT_GT(text.darkWanted, 500) << "the raster page shows the text";
  EXPECT_LE(std::abs(double(text.dark - text.darkWanted)), kDarkShare * double(text.darkWanted))
      << text.dark << " dark pixels of the text against " << text.darkWanted;
}

TEST(FlattenedPages, PagesTheVectorCallsCannotShowPrintAsTheirRasterPages) {
  const std::string corpus = std::string(MELV_SOURCE_DIR) + "/fuzz/corpus/vector_pdf/";
  const Flattened cases[] = {
      {"a highlight annotation over a line", Held("highlight", HighlightPdf()), "transparency", 72, 678, 460, 698},
      {"a yellow fill at 40 % over four lines",
       Held("translucent", MiniPdf(Lines() + "/A gs 1 1 0 rg 60 620 450 100 re f",
                                   std::string(kFont) + " /ExtGState << /A << /ca 0.4 >> >>")),
       "transparency", 72, 624, 460, 698},
      {"a blue box at 50 % in Multiply over four lines",
       Held("multiply", MiniPdf(Lines() + "/A gs 0 0 1 rg 60 620 450 100 re f",
                                std::string(kFont) + " /ExtGState << /A << /ca 0.5 /BM /Multiply >> >>")),
       "transparency", 72, 624, 460, 698},
      {"a soft-masked image over four lines", Held("soft-mask", SoftMaskedImagePdf()), "soft masks", 72, 624, 460,
       698},
      {"text used as a clip of a fill over the page",
       Held("text-clip", MiniPdf(Lines() + "BT /F 60 Tf 7 Tr 72 400 Td (CLIPPED) Tj ET 0 0 1 rg 0 0 595 842 re f",
                                 kFont)),
       "text used as a clip", 72, 624, 460, 698},
      {"outlined text above four lines",
       Held("outlined", MiniPdf("BT /F 60 Tf 1 Tr 2 w 72 740 Td (OUTLINE) Tj ET " + Lines(), kFont)),
       "outlined text", 72, 736, 360, 790},
      {"the corpus's transparency", corpus + "transparency.pdf", "soft masks", 0, 0, 0, 0},
      {"text filled with a shading pattern", Held("pattern-text", PatternTextPdf()), "text filled with a pattern",
       60, 750, 460, 810},
      {"3,000 fills past a limit of 2,000 calls, the lines drawn last", Held("many-fills", ManyFillsPdf(3000)),
       "drawing past the page's call limit", 72, 624, 460, 698, 2000},
  };
  for (const Flattened &c : cases) {
    ExpectPrintedAsItsRasterPage(c);
    if (HasFatalFailure()) return;
  }
}

// A page of more than 1,000,000 small fills, its lines drawn last, prints
// whole in vector mode. Too slow for the sanitizers' build: the optimised
// build runs it (label optimised_build), with MELVPRINT_TEST_MILLION_CALLS.
TEST(FlattenedPages, APageOfMoreThanAMillionFillsPrintsWhole) {
  if (std::getenv("MELVPRINT_TEST_MILLION_CALLS") == nullptr) GTEST_SKIP() << "the optimised build's run";
  ExpectPrintedAsItsRasterPage({"1,050,000 fills, the lines drawn last", Held("million", ManyFillsPdf(1050000)),
                                "drawing past the page's call limit", 72, 624, 460, 698});
}

}  // namespace
}  // namespace melv::test
