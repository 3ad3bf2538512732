// The sample printed in vector mode through the driver at 600 dpi: the
// stream passes the check, page 1 holds path records for its shapes and
// lines and its text as outlines (records 81, one a glyph), each shading
// (pages 1 and 2) and page 3's picture an image record, and the pictures
// draw every record; with --text-bitmaps the text arrives as downloaded
// glyphs (records 84 and 85, or 83 and 87) and no outlines. Pens reach the
// stream in whole dots as the page makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"
#include "sample_layout.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

// Records of each page by opcode, counted as the stream is checked (the
// records themselves, their path points many, are not kept).
std::map<int, std::map<int, int>> RecordsByPage(const std::vector<uint8_t> &bytes, std::string &problems) {
  struct Counts : dump::Sink {
    std::map<int, std::map<int, int>> pages;
    std::string problems;
    void on_record(const dump::Record &r) override { ++pages[r.page][r.opcode]; }
    void on_problem(const dump::Problem &p) override { problems += p.message + "\n"; }
  } counts;
  dump::Options options;
  options.items = false;
  EXPECT_EQ(dump::decode_stream(bytes, options, counts).exit_code(), 0);
  problems = counts.problems;
  return counts.pages;
}

int Glyphs(const char *line) {
  int count = 0;
  for (const char *c = line; *c != '\0'; ++c) count += *c != ' ';
  return count;
}

TEST(VectorJob, TheSampleGoesAsPathsOutlinesAndAnImage) {
  const fs::path output = root() / "vector.melv";
  const PrintRun run = RunMelvprint({"--vector", "--dpi", "600", "--out", output.string(), MELV_SAMPLE_PDF});
  ASSERT_EQ(run.exit, 0) << run.err << run.out;
  ASSERT_TRUE(run.out.ends_with("melvdump --check: OK\n")) << run.out;
  EXPECT_NE(run.out.find("vector mode"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("records:     18 path of lines: "), std::string::npos) << "records by kind:\n" << run.out;
  std::string problems;
  const std::vector<uint8_t> bytes = ReadBytes(output);
  auto pages = RecordsByPage(bytes, problems);
  EXPECT_TRUE(problems.empty()) << problems;
  // Each page's line gives the page's bytes in the file.
  uint64_t outside = 0;
  EXPECT_EQ(ProgressPageBytes(run.err), StreamPageBytes(bytes, outside)) << run.err;
  // Page 1: the square, two lines, box (fill and outline), circle and
  // triangle (fill and outline).
  EXPECT_GE(pages[1][17] + pages[1][18], 8) << "path records";
  EXPECT_GE(pages[1][17], 1) << "the circle's curves";
  int glyphs = 0;
  for (const char *line : sample::kPage1Lines) glyphs += Glyphs(line);
  EXPECT_GE(pages[1][81], glyphs) << "every glyph of every line as an outline";
  // The pictures draw that text from its outlines, and every other record
  // of every page: no box, nothing listed as not drawn.
  EXPECT_EQ(run.out.find("drawn as boxes"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("not drawn"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("device-font character\n"), std::string::npos) << "never listed as not drawn:\n" << run.out;
  EXPECT_EQ(pages[1][32], 1) << "the gradient as one image, and no page bands";
  EXPECT_EQ(pages[2][32], 1) << "the radial shading as one image";
  EXPECT_EQ(pages[3][32], 1) << "page 3's picture";
}

TEST(VectorJob, WithTextBitmapsTheTextIsDownloaded) {
  const fs::path output = root() / "bitmaps.melv";
  const PrintRun run = RunMelvprint({"--vector", "--text-bitmaps", "--dpi", "600", "--pages", "1", "--no-pictures",
                                     "--out", output.string(), MELV_SAMPLE_PDF});
  ASSERT_EQ(run.exit, 0) << run.err << run.out;
  std::string problems;
  auto pages = RecordsByPage(ReadBytes(output), problems);
  EXPECT_TRUE(problems.empty()) << problems;
  const bool kept = pages[1][84] > 0 && pages[1][85] > 0, sent = pages[1][83] > 0 && pages[1][87] > 0;
  EXPECT_TRUE(kept || sent) << "records 84 and 85, or 83 and 87";
  EXPECT_EQ(pages[1][81], 0) << "no outlines";
}

TEST(VectorJob, EveryKindOfCallTheDeviceMakesIsTakenByTheDriver) {
  // A rotated image, a stencil, a colour-keyed image, a stroke clip over a
  // shading, nested clips and text in a font found by name.
  const std::string image = std::string("BI /W 2 /H 2 /CS /RGB /BPC 8 ID ") +
                            std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12) + " EI";
  const std::string content =
      "q 50.91 50.91 -50.91 50.91 288 288 cm " + image + " Q 0 1 0 rg q 144 0 0 72 72 600 cm BI /W 8 /H 1 /IM true ID " +
      std::string("\x0F") + " EI Q q 144 0 0 72 300 600 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /Mask [255 255 0 0 0 0] ID " +
      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12) +
      " EI Q /Pattern CS /P0 SCN 12 w 72 400 m 288 400 l S q 72 72 144 72 re W n 100 36 36 216 re W n 0 0 1 rg 0 0 "
      "595 842 re f Q BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  const std::string pattern =
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 288 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>";
  const fs::path input = root() / "calls.pdf", output = root() / "calls.melv";
  {
    std::ofstream out(input, std::ios::binary);
    out << MiniPdf(content,
                   "/Pattern << /P0 5 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >> >>",
                   {pattern});
  }
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "24-bit" : "1-bit");
    std::vector<std::string> args = {"--vector", "--dpi", "600", "--no-pictures", "--out", output.string(),
                                     input.string()};
    if (colour) args.insert(args.begin(), "--color");
    const PrintRun run = RunMelvprint(args);
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    EXPECT_EQ(run.out.find("not drawn"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("as an image"), std::string::npos) << "drawn through the vector calls:\n" << run.out;
    EXPECT_EQ(run.out.find("picture:"), std::string::npos) << "no pictures asked for:\n" << run.out;
    EXPECT_FALSE(fs::exists(output.string() + ".pages"));
    std::string problems;
    auto pages = RecordsByPage(ReadBytes(output), problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_GE(pages[1][32], 3) << "the three images";
  }
}

// The pen width in effect at each path record of page 1, in stream order.
std::vector<int64_t> PenWidthsOfPaths(const std::vector<uint8_t> &bytes) {
  struct Widths : dump::Sink {
    int64_t width = -1;  // none sent yet
    std::vector<int64_t> ofPaths;
    void on_record(const dump::Record &r) override {
      if (r.opcode == 51 && r.field("width") != nullptr) width = r.field("width")->value;
      if (r.opcode == 17 || r.opcode == 18) ofPaths.push_back(width);
    }
  } widths;
  dump::Options options;
  options.items = false;
  EXPECT_EQ(dump::decode_stream(bytes, options, widths).exit_code(), 0);
  return widths.ofPaths;
}

TEST(VectorJob, StrokeWidthsReachTheStreamToTheDot) {
  // Strokes of these widths under each transform, one below the other;
  // each pen's width in the stream is the width in dots the page makes,
  // within a dot.
  const double kWidthsPt[] = {0.25, 0.5, 1, 1.5, 2.5, 4};
  struct Transform {
    const char *name;
    const char *cm;
    double unitPt;  // a user unit in points
  };
  const Transform transforms[] = {
      {"the page's own units", "", 1},
      {"y turned down, as cairo writes", "1 0 0 -1 0 842 cm", 1},
      {"half-point units", "0.5 0 0 0.5 0 0 cm", 0.5},
      {"turned by 30 degrees", "0.866 0.5 -0.5 0.866 200 0 cm", 1},
  };
  std::string content;
  int row = 0;
  for (const Transform &t : transforms) {
    content += std::string("q ") + t.cm + " ";
    for (double width : kWidthsPt) {
      const double y = (100 + 12 * row++) / t.unitPt;
      content += std::to_string(width / t.unitPt) + " w " + std::to_string(72 / t.unitPt) + " " + std::to_string(y) +
                 " m " + std::to_string(300 / t.unitPt) + " " + std::to_string(y) + " l S ";
    }
    content += "Q ";
  }
  const fs::path input = root() / "widths.pdf", output = root() / "widths.melv";
  std::ofstream(input, std::ios::binary) << MiniPdf(content);
  for (const int dpi : {600, 1200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const PrintRun run =
        RunMelvprint({"--vector", "--dpi", std::to_string(dpi), "--no-pictures", "--out", output.string(), input.string()});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    const std::vector<int64_t> widths = PenWidthsOfPaths(ReadBytes(output));
    ASSERT_EQ(widths.size(), std::size(transforms) * std::size(kWidthsPt)) << "one path record for each stroke";
    for (size_t i = 0; i < widths.size(); ++i) {
      SCOPED_TRACE(std::string(transforms[i / std::size(kWidthsPt)].name) + ", " +
                   std::to_string(kWidthsPt[i % std::size(kWidthsPt)]) + " pt");
      EXPECT_NEAR(double(widths[i]), kWidthsPt[i % std::size(kWidthsPt)] * dpi / 72, 1.0);
    }
  }
}

TEST(VectorJob, TheShadedSamplePageCostsNoMoreThanItsRasterPage) {
  // Page 2's radial shading goes as one image, not as hundreds of paths.
  std::uintmax_t bytes[2] = {};
  for (const bool vector_mode : {false, true}) {
    const fs::path output = root() / (vector_mode ? "shaded-vector.melv" : "shaded-raster.melv");
    std::vector<std::string> args = {"--dpi", "600", "--pages", "2", "--no-pictures", "--out", output.string(),
                                     MELV_SAMPLE_PDF};
    if (vector_mode) args.insert(args.begin(), "--vector");
    const PrintRun run = RunMelvprint(args);
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    bytes[vector_mode] = fs::file_size(output);
  }
  EXPECT_LE(bytes[1], bytes[0]) << "vector stream against raster stream";
}

TEST(VectorJob, TextBitmapsNeedVectorMode) {
  const PrintRun run = RunMelvprint({"--text-bitmaps", MELV_SAMPLE_PDF});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("--text-bitmaps needs --vector"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace melv::test
