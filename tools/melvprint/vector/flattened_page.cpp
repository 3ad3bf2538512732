// A vector page drawn as the raster route's images of it (see
// flattened_page.hpp).
#include "flattened_page.hpp"

#include <algorithm>
#include <cstring>

#include "out_of_memory.hpp"
#include "plat/errors.h"
#include "vector_device.hpp"
#include "vector_target.hpp"

namespace melv::print {

namespace {

// Whether every byte of the band's rows is white (all bits set, as the
// engine erases a band to white in one or 24 bits).
bool AllWhite(const OwnedBitmap &band, LONG rows) {
  const size_t bytes = size_t(band.get()->lDelta);
  for (LONG y = 0; y < rows; ++y) {
    const uint8_t *row = band.row(y);
    if (row[0] != 0xFF || std::memcmp(row, row + 1, bytes - 1) != 0) return false;
  }
  return true;
}

}  // namespace

bool DrawPageAsImage(HPLATHOST host, PdfDocument &pdf, int index, const Placement &placement, const Paper &paper,
                     double &driverSeconds, bool &hostFailed, std::string &why) {
  hostFailed = false;
  const GDIINFO &gdi = *PlatHostGdiInfo(host);
  const ULONG format = gdi.cBitsPixel * gdi.cPlanes == 1 ? BMF_1BPP : BMF_24BPP;
  const LONG width = paper.printableWidth, height = paper.printableHeight;
  if (width <= 0 || height <= 0) return true;
  const uint64_t oneBitRow = (uint64_t(width) + 31) / 32 * 4;
  const LONG rows = std::clamp<LONG>(LONG(kFlattenedBandBytes / oneBitRow), 1, height);
  OwnedBitmap band(width, rows, format);
  if (band.get() == nullptr) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) NoteMemoryRanOut();
    why = "no band can be made for the page";
    return false;
  }
  for (LONG top = 0; top < height; top += rows) {
    const LONG bandRows = std::min(rows, height - top);
    EngEraseSurface(band.get(), nullptr, 0xFFFFFFFFu);
    if (!pdf.render_band(index, placement, paper, band.get(), POINTL{0, top}, why)) return false;
    if (AllWhite(band, bandRows)) continue;
    const RECTL dest{0, top, width, top + bandRows};
    const POINTL from{0, 0};
    const double start = ThreadSeconds();
    const bool copied = PlatHostCopyBits(host, band.get(), nullptr, nullptr, &dest, &from) != FALSE;
    driverSeconds += ThreadSeconds() - start;
    if (!copied) {
      hostFailed = true;
      return false;
    }
  }
  return true;
}

}  // namespace melv::print
