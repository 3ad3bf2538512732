// Bytes from outside as a PDF through melvprint's page-to-band code: loaded,
// each of its first pages placed on A4 at 72 dpi and its bands rendered into
// band bitmaps of the engine, 24-bit and 1-bit in turn, within small limits
// of a page (fuzz_pdf_limits.hpp).
#include <cstdint>
#include <string>

#include "fuzz_pdf_limits.hpp"
#include "pdf_bands.hpp"

namespace {

constexpr int kMaxPages = 2;
constexpr LONG kBandRows = 300;  // three bands a page: the band edges without rendering the page nine times

void RenderPage(melv::print::PdfDocument &pdf, int index, const melv::print::Paper &paper, ULONG format) {
  double w = 0, h = 0;
  if (!pdf.page_size(index, w, h)) return;
  const melv::print::Placement placement = melv::print::PlacePage(w, h, paper);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{paper.printableWidth, kBandRows}, 0, format, BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return;
  SURFOBJ *band = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  std::string why;
  for (LONG y = 0; band != nullptr && y < paper.printableHeight; y += kBandRows)
    if (!pdf.render_band(index, placement, paper, band, POINTL{0, y}, why)) break;
  if (band != nullptr) EngUnlockSurface(band);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

}  // namespace

// LeakSanitizer reads this at the start: fontconfig (under poppler's font
// lookup) keeps blocks of its parsed configuration it can no longer reach,
// the library's own, as the test programs note.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = (melv::print::QuietRenderer(), melv::fuzz::LimitPages(), true);
  (void)quiet;
  std::string why;
  const auto pdf = melv::print::PdfDocument::Load(std::string(reinterpret_cast<const char *>(data), size), why);
  if (!pdf) return 0;
  const melv::print::Paper paper = melv::print::A4WithMargins(72);
  for (int page = 0; page < pdf->pages() && page < kMaxPages; ++page)
    RenderPage(*pdf, page, paper, page % 2 == 0 ? BMF_24BPP : BMF_1BPP);
  return 0;
}
