// Rendering a PDF's pages band by band (see pdf_bands.hpp).
#include "pdf_bands.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace melv::print {

namespace {

// Millimetres in one PDF point, a point being 1/72 inch (about 0.353 mm).
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kA4WidthMm = 210.0, kA4HeightMm = 297.0;  // A4WithMargins
// How near, in millimetres each way, a page's size must come to the sheet's for it to be drawn at
// actual size rather than scaled to fit.
constexpr double kActualSizeToleranceMm = 1.0;

// Poppler's debug messages go here and are dropped; QuietRenderer installs it.
void Ignore(const std::string &, void *) {}

// An engine bitmap over memory the caller keeps.
struct WrappedBitmap {
  HBITMAP handle = nullptr;
  SURFOBJ *surface = nullptr;
  // Wraps the caller's bits as a top-down engine bitmap and locks its surface; `surface` stays
  // null when either step fails, which callers check, and the destructor undoes only the steps
  // that succeeded.
  WrappedBitmap(LONG width, LONG height, LONG stride, ULONG format, void *bits) {
    handle = EngCreateBitmap(SIZEL{width, height}, stride, format, BMF_TOPDOWN, bits);
    if (handle != nullptr) surface = EngLockSurface(reinterpret_cast<HSURF>(handle));
  }
  ~WrappedBitmap() {
    if (surface != nullptr) EngUnlockSurface(surface);
    if (handle != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  WrappedBitmap(const WrappedBitmap &) = delete;
  WrappedBitmap &operator=(const WrappedBitmap &) = delete;
};

// Row `y`'s first byte. `lDelta` is the signed distance between rows, and widening `y` to
// ptrdiff_t before multiplying keeps a large offset from overflowing LONG.
uint8_t *Row(SURFOBJ *so, LONG y) { return static_cast<uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta; }

}  // namespace

void QuietRenderer() { poppler::set_debug_error_function(Ignore, nullptr); }

// At 600 dpi the width is 210/25.4*600 = 4960.6, truncated to 4960, and the height 7015.7, rounded
// to 7016. The margin is 100, which leaves 4760 by 6816 printable.
Paper A4WithMargins(int dpi) {
  Paper paper;
  paper.dpi = dpi;
  paper.width = LONG(kA4WidthMm / 25.4 * dpi);
  paper.height = LONG(std::lround(kA4HeightMm / 25.4 * dpi));
  const LONG margin = dpi / 6;
  paper.offset = POINTL{margin, margin};
  paper.printableWidth = paper.width - 2 * margin;
  paper.printableHeight = paper.height - 2 * margin;
  return paper;
}

// A page matching the sheet keeps the Placement's defaults for actualSize and scale and sits at
// the origin. Any other page is scaled by the smaller ratio so that all of it fits, then centred.
// For Letter (612 by 792 pt) on A4 at 600 dpi, the natural size is 5100 by 6600 and the scale
// min(0.9725, 1.063) = 0.9725, giving 4960 by 6419 at originY (7016-6419)/2 = 298.
Placement PlacePage(double widthPt, double heightPt, const Paper &paper) {
  Placement p;
  // Actual size on a sheet of the page's own size, as the job chose it.
  const double sheetWidthMm = paper.width / paper.dpi * 25.4, sheetHeightMm = paper.height / paper.dpi * 25.4;
  const bool sameSize = std::fabs(widthPt * kMmPerPoint - sheetWidthMm) <= kActualSizeToleranceMm &&
                        std::fabs(heightPt * kMmPerPoint - sheetHeightMm) <= kActualSizeToleranceMm;
  const double naturalW = widthPt / 72.0 * paper.dpi, naturalH = heightPt / 72.0 * paper.dpi;
  // A page whose natural size is not positive keeps the defaults, which also avoids dividing by
  // zero.
  if (!sameSize && naturalW > 0 && naturalH > 0) {
    p.actualSize = false;
    p.scale = std::min(paper.width / naturalW, paper.height / naturalH);
  }
  p.width = static_cast<LONG>(std::lround(naturalW * p.scale));
  p.height = static_cast<LONG>(std::lround(naturalH * p.scale));
  p.originX = p.actualSize ? 0 : (paper.width - p.width) / 2;
  p.originY = p.actualSize ? 0 : (paper.height - p.height) / 2;
  return p;
}

// Poppler is given a pointer into `bytes_`, so the bytes live exactly as long as the document.
// Each refusal returns null with `why` set.
std::unique_ptr<PdfDocument> PdfDocument::Load(std::string bytes, std::string &why) {
  std::unique_ptr<PdfDocument> pdf(new PdfDocument);
  pdf->bytes_ = std::move(bytes);
  // poppler reads the bytes in place; they stay with the document.
  pdf->document_.reset(poppler::document::load_from_raw_data(pdf->bytes_.data(), static_cast<int>(pdf->bytes_.size())));
  if (pdf->bytes_.size() > static_cast<size_t>(INT32_MAX) || !pdf->document_) {
    why = "not a readable PDF (damaged or not a PDF)";
    return nullptr;
  }
  if (pdf->document_->is_locked()) {
    why = "the PDF is encrypted and needs a password";
    return nullptr;
  }
  if (pdf->document_->pages() < 1) {
    why = "the PDF has no pages";
    return nullptr;
  }
  return pdf;
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pages() const { return document_->pages(); }

// The crop box is swapped for landscape and seascape, so the sizes follow the page as shown. False
// when poppler cannot make the page or either side is not finite and positive.
bool PdfDocument::page_size(int index, double &widthPt, double &heightPt) const {
  const std::unique_ptr<poppler::page> page(document_->create_page(index));
  if (!page) return false;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  widthPt = box.width();
  heightPt = box.height();
  const auto orientation = page->orientation();
  if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) std::swap(widthPt, heightPt);
  return std::isfinite(widthPt) && std::isfinite(heightPt) && widthPt > 0 && heightPt > 0;
}

// `origin` places the band within the printable area, while the placement is in sheet pixels.
// Adding `paper.offset` maps the band onto the sheet, and only the overlap with the page is
// rendered.
bool PdfDocument::render_band(int index, const Placement &placement, const Paper &paper, SURFOBJ *band,
                              const POINTL &origin, std::string &why) const {
  const ULONG format = band->iBitmapFormat;
  if ((format != BMF_1BPP && format != BMF_24BPP) || band->pvScan0 == nullptr) {
    why = "a band of a format the tool cannot paint";
    return false;
  }
  // Erasing comes first, so a band the page misses, returned early below, is still white.
  EngEraseSurface(band, nullptr, 0xFFFFFFFFu);  // white where the page does not reach
  // The band on the sheet, and the part of it the page's rendering covers.
  const LONG bandX = origin.x + paper.offset.x, bandY = origin.y + paper.offset.y;
  const LONG left = std::max(bandX, placement.originX), top = std::max(bandY, placement.originY);
  const LONG right = std::min(bandX + band->sizlBitmap.cx, placement.originX + placement.width);
  const LONG bottom = std::min(bandY + band->sizlBitmap.cy, placement.originY + placement.height);
  if (left >= right || top >= bottom) return true;

  const std::unique_ptr<poppler::page> page(document_->create_page(index));
  if (!page) {
    why = "the renderer cannot read the page";
    return false;
  }
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_bgr24);
  // Rendering at dpi times scale gives the page its placed size. The crop is taken relative to the
  // placement's origin, so only the overlap's pixels are made.
  const double resolution = paper.dpi * placement.scale;
  const poppler::image image =
      renderer.render_page(page.get(), resolution, resolution, left - placement.originX, top - placement.originY,
                           right - left, bottom - top);
  const LONG w = right - left, h = bottom - top;
  // At least `w` by `h` pixels are required, since that many are copied below.
  if (!image.is_valid() || image.format() != poppler::image::format_bgr24 || image.width() < w || image.height() < h) {
    why = "the renderer failed";
    return false;
  }
  const uint8_t *pixels = reinterpret_cast<const uint8_t *>(image.const_data());
  const int stride = image.bytes_per_row();
  const LONG x0 = left - bandX, y0 = top - bandY;
  // Both the rendering and a 24-bit band are BGR, so rows are copied straight into place at the
  // band's offset.
  if (format == BMF_24BPP) {
    for (LONG y = 0; y < h; ++y)
      std::memcpy(Row(band, y0 + y) + size_t(x0) * 3, pixels + ptrdiff_t{y} * stride, size_t(w) * 3);
    return true;
  }
  // For a 1-bit band, the rendering is wrapped as a 24-bit engine bitmap and EngStretchBlt
  // halftones it in. `target` and `from` are the same size, so nothing is scaled.
  WrappedBitmap source(w, h, stride, BMF_24BPP, const_cast<uint8_t *>(pixels));
  if (source.surface == nullptr) {
    why = "no memory for the band's rendering";
    return false;
  }
  RECTL target{x0, y0, x0 + w, y0 + h}, from{0, 0, w, h};
  // Setting the origin at the sheet's corner lets the halftone pattern run on unbroken from one
  // band to the next.
  POINTL htOrigin{-bandX, -bandY};  // the halftone cell stays aligned on the sheet
  if (!EngStretchBlt(band, source.surface, nullptr, nullptr, nullptr, nullptr, &htOrigin, &target, &from, nullptr,
                     HALFTONE)) {
    why = "the engine cannot halftone the band";
    return false;
  }
  return true;
}

}  // namespace melv::print
