// Bytes from the fuzzer driving the generator of random pages
// (tests/melvprint/generated_page.hpp): each page drawn through the strips
// in two cuts, one bit and colour, must print exactly what the renderer
// alone prints drawing the whole page; any difference stops the run with
// the page's content.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_pdf_limits.hpp"
#include "generated_page.hpp"
#include "pdf_bands.hpp"
#include "whole_page_reference.hpp"

namespace {

// The least strips and strips of 33 rows, bands apart from both.
constexpr melv::print::StripCut kCuts[] = {{1, 17}, {33, 40}};
constexpr int kDpi = 72;
constexpr int kMarks = 40;

}  // namespace

// LeakSanitizer reads this at the start: fontconfig (under poppler's font
// lookup) keeps blocks of its parsed configuration it can no longer reach,
// the library's own, as the test programs note.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = (melv::print::QuietRenderer(), melv::fuzz::LimitPages(), true);
  (void)quiet;
  if (size < 2) return 0;
  const auto palette = melv::test::Palette(data[0] % 3);
  const auto edges = data[0] / 3 % 2 != 0 ? melv::test::ClipEdges::whole_pixels : melv::test::ClipEdges::anywhere;
  melv::test::Choices choices(data + 1, size - 1);
  const melv::test::GeneratedPage page = melv::test::GeneratePage(choices, palette, kMarks, edges);
  const melv::print::WholePage whole(page.pdf, melv::print::PageColours::as_drawn, kDpi);
  for (const melv::print::StripCut &cut : kCuts) {
    const melv::print::BandDifferences found = whole.bands_differ(page.pdf, cut);
    // A page stopped at its limits is no difference.
    if (found.pixels == 0 && found.dots == 0) continue;
    std::fprintf(stderr, "strips of %ld rows: %d pixels differ, the first at (%ld, %ld); %d dots, the first at (%ld, %ld)\n%s\n",
                 long(cut.stripRows), found.pixels, long(found.firstPixel.x), long(found.firstPixel.y), found.dots,
                 long(found.firstDot.x), long(found.firstDot.y), page.content.c_str());
    std::abort();
  }
  return 0;
}
