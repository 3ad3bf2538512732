// Random pages of every operator the raster route's page list and strips
// handle (generated_page.hpp) print through the strips exactly what one
// drawing of the whole page by the renderer alone prints: in strips of
// the least rows a strip holds, of 33 and of 317 rows and of the job's own
// size, in one bit, grey and colour, every band bit for bit but for the
// rows that differ by design (whole_page_reference.hpp). The pages the
// generator found wrong are kept by their seeds, named by the fault, and
// so are those that differ by design, named by why; those whose faults are
// not mended yet are named apart and left out of the range.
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
constexpr uint64_t kSeedsInCi = 160;
constexpr uint64_t kBlocks = 8;

// Seed `seed`'s page: its palette and resolution (one in five at a
// resolution where a page-sized shading is cut into fills).
test::Palette PaletteOf(uint64_t seed) { return test::Palette(seed % 3); }
int DpiOf(uint64_t seed) { return seed % 5 == 4 ? 120 : 72; }
// One in four with its clips' edges on whole pixels (the others' fall
// between rows): a shading's, a fill's or a pattern's clip whose edge
// lies on a row's edge rounds its own way.
test::ClipEdges ClipEdgesOf(uint64_t seed) {
  return seed % 4 == 2 ? test::ClipEdges::whole_pixels : test::ClipEdges::anywhere;
}

// What a page's bands differ in from its whole drawing at `dpi`, in each
// cut of strips.
std::vector<BandDifferences> Differences(const std::string &pdf, int dpi) {
  const WholePage whole(pdf, PageColours::as_drawn, dpi);
  std::vector<BandDifferences> found;
  for (const StripCut &cut : kCuts) found.push_back(whole.bands_differ(pdf, cut));
  return found;
}

// What is wrong with a page in the strips at `dpi`: nothing, or each
// cut's first differences; the rows that differ by design are counted in
// `byDesign`.
std::string Fault(const std::string &pdf, int dpi, int *byDesign = nullptr) {
  const std::vector<BandDifferences> differences = Differences(pdf, dpi);
  std::string fault;
  for (size_t i = 0; i < differences.size(); ++i) {
    const BandDifferences &found = differences[i];
    if (byDesign != nullptr) *byDesign += found.movedRows;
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

// Seed `seed`'s page.
test::GeneratedPage PageOf(uint64_t seed) {
  test::Choices choices(seed);
  return test::GeneratePage(choices, PaletteOf(seed), 60, ClipEdgesOf(seed));
}

// What is wrong with seed `seed`'s page in the strips.
std::string PageFault(uint64_t seed, int *byDesign = nullptr) {
  const test::GeneratedPage page = PageOf(seed);
  const std::string fault = Fault(page.pdf, DpiOf(seed), byDesign);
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

// The pages whose strips differ from the whole page's drawing by design,
// by why: held apart to that (RowsTheRendererRoundsAtTheStripsPlace...),
// and left out of the seeds' range.
const struct {
  uint64_t seed;
  const char *edge;
} kByDesign[] = {
    {84, "a form's marks under a matrix turned by 37 degrees, at 120 dpi"},
    {23, "an uncoloured tiling pattern whose cells stand apart, filling a path under a turned matrix: the library "
         "draws each cell as a form under the pattern's matrix made through the turned one and its inverse, so "
         "that the cells' edges on whole pixels lie a rounding off them"},
    {37, "an uncoloured tiling pattern whose cells stand apart, filling a path under a skewed matrix, as for seed 23"},
    {172, "text filled with an axial shading pattern under a scaled matrix: the shading's colour at each pixel made "
          "through the inverse of its matrix, whose sums round apart where the strip lies, a level apart at a few "
          "pixels"},
};

// The pages found wrong whose faults are not mended yet, left out of the
// seeds' range (and named in DISABLED_PagesFoundWrongNotYetMended).
struct NotYetMended {
  uint64_t seed;
  const char *fault;
};
const std::vector<NotYetMended> kNotYetMended = {};

template <class Table>
bool Holds(const Table &table, uint64_t seed) {
  for (const auto &page : table)
    if (page.seed == seed) return true;
  return false;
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
    if (Holds(kByDesign, seed) || Holds(kNotYetMended, seed)) continue;
    int byDesign = 0;
    const std::string fault = PageFault(seed, &byDesign);
    EXPECT_TRUE(fault.empty()) << "seed " << seed << ": " << fault;
    if (byDesign != 0) RecordProperty("seed " + std::to_string(seed), std::to_string(byDesign) + " rows by design");
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, GeneratedPages, testing::Range<uint64_t>(0, kBlocks));

// The pages the generator found wrong, by their seeds.
TEST(GeneratedPages, EachPageFoundWrongPrintsAsTheWholePage) {
  const struct {
    uint64_t seed;
    const char *fault;
  } found[] = {
      {3, "black set by its space after a white separation: the same numbers taken as the same colour"},
      {20, "a radial shading pattern filling a path of curves in a form: the clip's path left on the list's state, "
           "the shading's box drawn joined to it"},
      {21, "a grey shading after a stroke: the stroke's path left on the list's state"},
      {86, "a picture under a wide-gamut RGB profile, enlarged three times: its samples converted before they were "
           "interpolated, where the renderer converts the interpolated pixels, nearly every pixel apart"},
      {88, "a stroke in a radial shading pattern at a stroke opacity of 0.128: the list kept no stroke pattern, and "
           "the renderer took the fill's opacity"},
      {98, "a picture under a wide-gamut RGB profile, skewed: its samples converted before they were scaled, as "
           "for seed 86"},
      {139, "text filled with an axial shading pattern at 120 dpi: the clip's box the renderer narrows to the text "
            "not kept, the shading declined in the strips"},
      {1115, "a picture under a wide-gamut RGB profile: its samples converted before they were scaled, as for seed 86"},
      // Each kept for its fault; seeds past the range found so too are
      // named with it (by hand: MELV_GENERATED_SEEDS=876).
      {561, "a stencil mask over a fill under a transfer function: the strips' blit of the mask put the pixels it "
            "left uncovered through the transfer again (so too seed 876, the fill a form's)"},
  };
  // Seeds 634 (at 120 dpi) and 940, grey pages whose translucent fills of a
  // CMYK grey overlap, the renderer's grey drawing a level apart from its
  // colour drawing, which the strips rightly draw in colour: the reference
  // took the grey drawing. StripFills holds a small such page.
  for (const auto &page : found) EXPECT_EQ(PageFault(page.seed), "") << "seed " << page.seed << ": " << page.fault;
}

// The seeds kept as cases make the pages they were found on whichever
// compiler builds the generator: its content stream's FNV-1a digest.
TEST(GeneratedPages, KeptSeedsMakeTheSamePagesUnderEveryCompiler) {
  const struct {
    uint64_t seed, digest;
  } kept[] = {
      {3, 0x9fd2ead184bb168d},  {20, 0x6f7e901af32ed5f4}, {21, 0x4285750a7f1ee45f},
      {23, 0x03e5b0e805130746}, {37, 0x4a56c9bb05341336}, {84, 0xab99f11e1a67cf54},
      {86, 0x16fd3eba71d418dd}, {88, 0x3f39b515f6ae522d}, {98, 0x26b02a85b35b4f70},
      {139, 0x0cfd58ab83a7c32c}, {172, 0x54bb76864e96c85b}, {561, 0x140c683c49e255c8},
  };
  for (const auto &page : kept) {
    uint64_t digest = 0xcbf29ce484222325;
    for (const char c : PageOf(page.seed).content) digest = (digest ^ uint8_t(c)) * 0x100000001b3;
    EXPECT_EQ(digest, page.digest) << "seed " << page.seed;
  }
}

// The pages found wrong whose faults are not mended yet.
TEST(GeneratedPages, DISABLED_PagesFoundWrongNotYetMended) {
  for (const auto &page : kNotYetMended) EXPECT_EQ(PageFault(page.seed), "") << "seed " << page.seed << ": " << page.fault;
}

// A page whose strips differ from the whole page's drawing by design only:
// rows the renderer alone draws so where the strip that drew them lies
// (moved up as the strip moves it, onto a bitmap of its size), and none
// other.
TEST(GeneratedPages, RowsTheRendererRoundsAtTheStripsPlaceDifferByDesign) {
  for (const auto &page : kByDesign) {
    SCOPED_TRACE(page.edge);
    int movedRows = 0;
    for (const BandDifferences &found : Differences(PageOf(page.seed).pdf, DpiOf(page.seed))) {
      EXPECT_EQ(found.pixels + found.dots, 0) << "seed " << page.seed << found.error;
      movedRows += found.movedRows;
    }
    EXPECT_GT(movedRows, 0) << "seed " << page.seed << ": no row differs";
  }
}

}  // namespace
}  // namespace melv::print
