// Bytes from outside as a PDF through melvprint's vector route: loaded, each
// of its first pages scanned and interpreted by poppler into the output
// device at 72 dpi, and every call's objects read back by a counting output (paths
// point by point, clips rectangle by rectangle, bitmaps row by row, text
// runs glyph by glyph), so a malformed object shows as a fault here. It
// refuses wide dashed strokes as the driver does. A page is drawn within
// small limits (fuzz_pdf_limits.hpp).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_pdf_limits.hpp"
#include "plat/engine/engine.h"
#include "vector_document.hpp"

namespace {

constexpr int kMaxPages = 2;
constexpr uint64_t kCallLimit = 20000;  // a page's drawing within the run's time

// Counts the calls and touches every byte handed over.
class CountingTarget final : public melv::print::VectorTarget {
 public:
  uint64_t calls = 0, points = 0, rects = 0, pixels = 0, glyphs = 0;

  bool fill(PATHOBJ *path, CLIPOBJ *clip, const PLATHOSTBRUSH &, FLONG mode) override {
    if (mode != FP_WINDINGMODE && mode != FP_ALTERNATEMODE) std::abort();
    return count(path, clip);
  }
  bool stroke(PATHOBJ *path, CLIPOBJ *clip, const XFORML &, const PLATHOSTBRUSH &, const LINEATTRS &pen) override {
    float sum = 0;
    for (ULONG i = 0; i < pen.cstyle; ++i) sum += pen.pstyle[i].e;
    if ((pen.fl & LA_STYLED) != 0 && !(sum > 0)) std::abort();  // a style that adds up to nothing
    count(path, clip);
    // As the driver does: a wide dashed pen is refused, and the device
    // sends its dashes under the solid pen instead.
    return (pen.fl & LA_STYLED) == 0 || pen.elWidth.e == 1.0f;
  }
  bool stretch(SURFOBJ *source, CLIPOBJ *clip, const RECTL &dest) override {
    if (dest.left >= dest.right || dest.top >= dest.bottom) std::abort();
    read(source);
    return count(nullptr, clip);
  }
  bool stretch_two_colours(SURFOBJ *source, const ULONG (&)[2], CLIPOBJ *clip, const RECTL &dest) override {
    if (dest.left >= dest.right || dest.top >= dest.bottom || source->iBitmapFormat != BMF_1BPP) std::abort();
    read(source);
    return count(nullptr, clip);
  }
  bool masked(SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, const RECTL &dest, const PLATHOSTBRUSH *,
              ROP4) override {
    if (mask == nullptr || mask->sizlBitmap.cx != dest.right - dest.left ||
        mask->sizlBitmap.cy != dest.bottom - dest.top)
      std::abort();
    if (source != nullptr) read(source);
    read(mask);
    return count(nullptr, clip);
  }
  bool text(const melv::print::VectorText &run, CLIPOBJ *clip) override {
    if (run.glyphs.empty() || run.glyphs.size() != run.origins.size() ||
        (run.fontBytes == nullptr && run.fontPath.empty()))
      std::abort();
    glyphs += run.glyphs.size();
    if (run.fontBytes != nullptr && !run.fontBytes->empty()) pixels += run.fontBytes->back();
    return count(nullptr, clip);
  }

 private:
  bool count(PATHOBJ *path, CLIPOBJ *clip) {
    ++calls;
    if (clip == nullptr) std::abort();  // every call has its clip
    if (clip->iDComplexity == DC_COMPLEX) {
      CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
      struct {
        ULONG c;
        RECTL arcl[32];
      } batch{};
      for (bool more = true; more;) {
        more = CLIPOBJ_bEnum(clip, sizeof batch, &batch.c) != FALSE;
        rects += batch.c;
      }
    }
    if (path == nullptr) return true;
    PATHOBJ_vEnumStart(path);
    PATHDATA data{};
    for (bool more = true; more;) {
      more = PATHOBJ_bEnum(path, &data) != FALSE;
      for (ULONG i = 0; i < data.count; ++i) points += uint64_t(data.pptfx[i].x & 1);
    }
    return true;
  }
  void read(SURFOBJ *so) {
    const LONG bytes = so->iBitmapFormat == BMF_1BPP ? (so->sizlBitmap.cx + 7) / 8 : so->sizlBitmap.cx * 3;
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
      const auto *row = static_cast<const uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta;
      for (LONG x = 0; x < bytes; ++x) pixels += row[x];
    }
  }
};

}  // namespace

// LeakSanitizer reads this at the start: fontconfig (under poppler's font
// lookup) keeps blocks of its parsed configuration it can no longer reach.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool limited = (melv::fuzz::LimitPages(), true);
  (void)limited;
  std::string why;
  const auto pdf = melv::print::VectorDocument::Load(std::string(reinterpret_cast<const char *>(data), size), why);
  if (!pdf) return 0;
  const melv::print::Paper paper = melv::print::A4WithMargins(72);
  CountingTarget target;
  for (int page = 0; page < pdf->pages() && page < kMaxPages; ++page) {
    double w = 0, h = 0;
    if (!pdf->page_size(page, w, h)) continue;
    const melv::print::Placement placement = melv::print::PlacePage(w, h, paper);
    // A scan that notes nothing promises the drawing makes no more calls
    // than it counted, so a page it passes never meets the call limit.
    melv::print::VectorPageReport scan, report;
    const bool scanned = pdf->scan_page(page, placement, paper, scan, why, kCallLimit);
    const bool drawn = pdf->print_page(page, placement, paper, target, report, why, kCallLimit);
    if (report.calls > kCallLimit || scan.calls > kCallLimit) std::abort();
    if (scanned && drawn && scan.notDrawn.empty() && report.calls > scan.calls) std::abort();
  }
  return 0;
}
