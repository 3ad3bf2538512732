// Random pages of every operator the raster route's page list and strips
// handle (generated_page.hpp) print through the strips exactly what one
// drawing of the whole page by the renderer alone prints: in strips of
// the least rows a strip holds, of 33 and of 317 rows and of the job's own
// size, in one bit, grey and colour, every band bit for bit. The pages
// the generator found wrong are kept by their seeds, named by the fault.
//
// By hand, over other seeds (a range, both ends in):
//   MELV_GENERATED_SEEDS=1000-1999 build/ci/bin/melvprint_tests --gtest_filter='*GeneratedPages*'
// MELV_GENERATED_KEEP=DIR writes each page found wrong there as
// seed-N.pdf (a mark a line of its content, to cut down by hand), and
// MELV_GENERATED_FILE=PDF (with MELV_GENERATED_DPI, 72 unless given)
// holds that one file to the renderer instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated_page.hpp"
#include "whole_page_reference.hpp"

namespace melv::print {
namespace {

// The strips' cuts each page is drawn in: the least a strip holds (a
// band's chunk), 33 and 317 rows of colour (twice as many grey, 32 times
// one-bit), and the job's own; bands of rows apart from the strips'.
constexpr StripCut kCuts[] = {{1, 17}, {33, 40}, {317, 64}, {0, 100}};
const char *const kCutNames[] = {"the least strips", "strips of 33 rows", "strips of 317 rows", "the job's strips"};

// Pages in CI: seeds [1, kSeedsInCi], in kBlocks blocks spread over the
// suite's processes.
constexpr uint64_t kSeedsInCi = 96;
constexpr uint64_t kBlocks = 8;

// Seed `seed`'s page: its palette and resolution (one in five at a
// resolution where a page-sized shading is cut into fills).
test::Palette PaletteOf(uint64_t seed) { return test::Palette(seed % 3); }
int DpiOf(uint64_t seed) { return seed % 5 == 4 ? 120 : 72; }

// What is wrong with a page in the strips at `dpi`: nothing, or each
// cut's first differences.
std::string Fault(const std::string &pdf, int dpi) {
  const WholePage whole(pdf, PageColours::as_drawn, dpi);
  std::string fault;
  for (size_t i = 0; i < std::size(kCuts); ++i) {
    const BandDifferences found = whole.bands_differ(pdf, kCuts[i]);
    if (found.none()) continue;
    fault += std::string(kCutNames[i]) + ": ";
    if (!found.error.empty()) fault += found.error + "; ";
    if (found.pixels != 0)
      fault += std::to_string(found.pixels) + " 24-bit pixels, the first at (" + std::to_string(found.firstPixel.x) + ", " +
               std::to_string(found.firstPixel.y) + "); ";
    if (found.dots != 0)
      fault += std::to_string(found.dots) + " dots, the first at (" + std::to_string(found.firstDot.x) + ", " +
               std::to_string(found.firstDot.y) + "); ";
  }
  return fault;
}

// The same of seed `seed`'s page.
std::string PageFault(uint64_t seed) {
  test::Choices choices(seed);
  const test::GeneratedPage page = test::GeneratePage(choices, PaletteOf(seed));
  const std::string fault = Fault(page.pdf, DpiOf(seed));
  if (!fault.empty()) {
    if (const char *keep = std::getenv("MELV_GENERATED_KEEP"); keep != nullptr)
      std::ofstream(std::string(keep) + "/seed-" + std::to_string(seed) + ".pdf", std::ios::binary) << page.pdf;
  }
  return fault;
}

// The seeds a run tries: MELV_GENERATED_SEEDS's range, or CI's.
std::pair<uint64_t, uint64_t> SeedRange() {
  if (const char *range = std::getenv("MELV_GENERATED_SEEDS"); range != nullptr) {
    char *end = nullptr;
    const uint64_t first = std::strtoull(range, &end, 10);
    const uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    return {first, last};
  }
  return {1, kSeedsInCi};
}

class GeneratedPages : public testing::TestWithParam<uint64_t> {};

// Each block of the seeds' range: every page prints as the whole page.
TEST_P(GeneratedPages, PrintAsTheWholePage) {
  if (const char *file = std::getenv("MELV_GENERATED_FILE"); file != nullptr) {
    if (GetParam() != 0) return;
    std::ifstream in(file, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const char *dpi = std::getenv("MELV_GENERATED_DPI");
    EXPECT_EQ(Fault(pdf, dpi != nullptr ? std::atoi(dpi) : 72), "") << file;
    return;
  }
  const auto [first, last] = SeedRange();
  for (uint64_t seed = first + GetParam(); seed <= last; seed += kBlocks) {
    const std::string fault = PageFault(seed);
    EXPECT_TRUE(fault.empty()) << "seed " << seed << ": " << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, GeneratedPages, testing::Range<uint64_t>(0, kBlocks));

}  // namespace
}  // namespace melv::print
