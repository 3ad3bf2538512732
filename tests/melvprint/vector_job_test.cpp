// The sample printed in vector mode through the driver at 600 dpi: the
// stream passes the check, page 1 holds path records for its shapes and
// lines and its text as outlines (records 81, one a glyph), page 3 an image
// record for its picture; with --text-bitmaps the text arrives as downloaded
// glyphs (records 84 and 85, or 83 and 87) and no outlines.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "fresh_root.hpp"
#include "print_support.hpp"
#include "sample_layout.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

// Records of each page by opcode.
std::map<int, std::map<int, int>> RecordsByPage(const std::vector<uint8_t> &bytes, std::string &problems) {
  Collected got;
  EXPECT_EQ(exit_of(bytes, {}, got), 0);
  problems = got.messages();
  std::map<int, std::map<int, int>> pages;
  for (const dump::Record &r : got.records) ++pages[r.page][r.opcode];
  return pages;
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
  // The device's own reports come before the pictures' (whose composer
  // draws no paths).
  EXPECT_EQ(run.out.substr(0, run.out.find("picture:")).find("not drawn"), std::string::npos)
      << "every part of every page drawn:\n"
      << run.out;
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
  EXPECT_EQ(pages[1][32], 0) << "no page bands";
  EXPECT_EQ(pages[3][32], 1) << "page 3's picture";
}

TEST(VectorJob, WithTextBitmapsTheTextIsDownloaded) {
  const fs::path output = root() / "bitmaps.melv";
  const PrintRun run = RunMelvprint(
      {"--vector", "--text-bitmaps", "--dpi", "600", "--pages", "1", "--out", output.string(), MELV_SAMPLE_PDF});
  ASSERT_EQ(run.exit, 0) << run.err << run.out;
  std::string problems;
  auto pages = RecordsByPage(ReadBytes(output), problems);
  EXPECT_TRUE(problems.empty()) << problems;
  const bool kept = pages[1][84] > 0 && pages[1][85] > 0, sent = pages[1][83] > 0 && pages[1][87] > 0;
  EXPECT_TRUE(kept || sent) << "records 84 and 85, or 83 and 87";
  EXPECT_EQ(pages[1][81], 0) << "no outlines";
}

TEST(VectorJob, TextBitmapsNeedVectorMode) {
  const PrintRun run = RunMelvprint({"--text-bitmaps", MELV_SAMPLE_PDF});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("--text-bitmaps needs --vector"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace melv::test
