// The sample printed in vector mode through the driver at 600 dpi: the
// stream passes the check, page 1 holds path records for its shapes and
// lines and its text as outlines (records 81, one a glyph), page 3 an image
// record for its picture, and the pictures draw every record; with
// --text-bitmaps the text arrives as downloaded glyphs (records 84 and 85,
// or 83 and 87) and no outlines.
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
  auto pages = RecordsByPage(ReadBytes(output), problems);
  EXPECT_TRUE(problems.empty()) << problems;
  // Page 1: the square, two lines, box (fill and outline), circle,
  // triangle (fill and outline), and the gradient's fills.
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
  EXPECT_EQ(pages[1][32], 0) << "no page bands";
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
    EXPECT_EQ(run.out.find("picture:"), std::string::npos) << "no pictures asked for:\n" << run.out;
    EXPECT_FALSE(fs::exists(output.string() + ".pages"));
    std::string problems;
    auto pages = RecordsByPage(ReadBytes(output), problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_GE(pages[1][32], 3) << "the three images";
  }
}

TEST(VectorJob, TextBitmapsNeedVectorMode) {
  const PrintRun run = RunMelvprint({"--text-bitmaps", MELV_SAMPLE_PDF});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("--text-bitmaps needs --vector"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace melv::test
