// mksample's speed pages as the benchmark prints them: each kind a PDF
// whose cross-reference table points at its objects, of the pages and
// sizes the kind names, every page drawn by the PDF library without an
// error. The kinds that take the sanitizers' build long to make run in the
// optimised build (MELV_TEST_SLOW_SPEED_PAGES, label optimised_build).
#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"

namespace {
namespace speed_pages_test {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::root;
using melv::test::run_program;

struct Size {
  double width, height;  // points
};
constexpr Size kA4{595.276, 841.89}, kA3{841.89, 1190.551}, kLetter{612, 792}, kA4Across{841.89, 595.276};

struct Kind {
  const char *name;
  std::vector<Size> pages;
  bool slow;  // cairo's many small calls or the photos' pixels take the sanitizers' build long
};

void PrintTo(const Kind &kind, std::ostream *out) { *out << kind.name; }

const std::vector<Kind> &Kinds() {
  static const std::vector<Kind> kinds = {
      // line-plot-3m and scatter left out: the same calls as line-plot-1m
      // and the boxes, at half a minute more.
      {"line-plot-1m", {kA4}, true},
      {"photo", {kA4}, true},
      {"photo-jpeg", {kA4}, false},
      {"grey-photo", {kA4}, false},
      {"watermark", {kA4}, false},
      {"grey-strokes", {kA4, kA4, kA4}, true},
      {"translucent-boxes", {kA4, kA4}, true},
      {"grey-boxes", {kA4, kA4}, true},
      {"segments-ps", {kA4}, false},
      {"curve-path", {kA4}, false},
      {"turned-picture", {kA4}, false},
      {"turned-mask", {kA4}, false},
      {"mirrored-picture", {kA4}, false},
      {"dashed-a3", {kA3}, false},
      {"cmyk-jpeg", {kA4}, true},
      {"round-plot", {kA4}, true},
      {"mixed-photos", {kA4, kA3, kLetter, kA4Across, kA4, kA3, kLetter, kA4Across, kA4, kA3}, true},
      {"dashed-drawing-a3", {kA3}, false},
      {"dashed-plan-a4", {kA4}, false},
      {"coloured-words", {kA4}, false},
      {"coloured-text", {kA4, kA4, kA4}, false},
      {"coloured-labels", {kA4}, false},
      {"clipped-marks", {kA4}, false},
      {"scan-1200-a4", {kA4}, false},
      {"scan-600-a3", {kA3}, false},
      {"noisy-photo", {kA4}, true},
      {"random-photo", {kA4}, true},
      {"small-noisy-photo", {kA4}, false},
      {"turned-pattern", {kA4}, false},
      {"mirrored-pattern", {kA4}, false},
      {"skewed-pattern", {kA4}, false},
      {"cairo-gradients", {kA4}, false},
      {"cairo-washes", {kA4}, false},
  };
  return kinds;
}

// Where the cross-reference table that startxref names does not point at
// each object it lists in use ("N 0 obj"): what is wrong, else "".
std::string XrefFault(const std::string &pdf) {
  const size_t start = pdf.rfind("startxref\n");
  if (start == std::string::npos) return "no startxref";
  const size_t table = std::stoul(pdf.substr(start + 10));
  if (pdf.compare(table, 5, "xref\n") != 0) return "startxref names no table";
  size_t at = pdf.find('\n', table + 5);
  const std::string section = pdf.substr(table + 5, at - table - 5);
  const int first = std::stoi(section), count = std::stoi(section.substr(section.find(' ') + 1));
  for (int i = 0; i < count; ++i, at += 20) {
    const std::string entry = pdf.substr(at + 1, 20);
    if (entry.size() != 20 || entry[17] == 'f') continue;
    const std::string object = std::to_string(first + i) + " 0 obj";
    if (pdf.compare(std::stoul(entry.substr(0, 10)), object.size(), object) != 0) return object + " not where listed";
  }
  return "";
}

class SpeedPages : public testing::TestWithParam<Kind> {};

TEST_P(SpeedPages, EachKindWritesItsPagesWhole) {
  const Kind &kind = GetParam();
  if (kind.slow && std::getenv("MELV_TEST_SLOW_SPEED_PAGES") == nullptr) GTEST_SKIP() << "the optimised build's run";
  const fs::path out = root() / "page.pdf";
  const Finished run = run_program(MELV_TOOL_MKSAMPLE, {"--speed-page", kind.name, out.string()});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_EQ(XrefFault(melv::test::read_file(out.string())), "");

  // What the library reports while it reads and draws the file.
  static std::vector<std::string> errors;
  errors.clear();
  poppler::set_debug_error_function([](const std::string &message, void *) { errors.push_back(message); }, nullptr);
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(out.string()));
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->pages(), int(kind.pages.size()));
  poppler::page_renderer renderer;
  for (int i = 0; i < document->pages(); ++i) {
    const std::unique_ptr<poppler::page> page(document->create_page(i));
    const poppler::rectf box = page->page_rect(poppler::media_box);
    EXPECT_NEAR(box.width(), kind.pages[size_t(i)].width, 0.01) << "page " << i + 1;
    EXPECT_NEAR(box.height(), kind.pages[size_t(i)].height, 0.01) << "page " << i + 1;
    EXPECT_TRUE(renderer.render_page(page.get(), 9, 9).is_valid()) << "page " << i + 1;
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpeedPages, testing::ValuesIn(Kinds()),
                         [](const testing::TestParamInfo<Kind> &kind) {
                           std::string name;
                           for (const char *c = kind.param.name; *c != '\0'; ++c)
                             if (*c != '-') name += *c;
                           return name;
                         });

}  // namespace speed_pages_test
}  // namespace
