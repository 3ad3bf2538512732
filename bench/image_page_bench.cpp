// A scanned page drawn in bands: a 2,480 x 3,508 grey image or stencil
// mask (an A4 scan at 300 dpi) over the whole page, rendered band by band
// in one bit at 600 dpi as melvprint's raster route does, upright and
// turned a quarter (a landscape scan, or a page turned onto the sheet).
// The renderer would scale the whole image for every strip it crosses;
// each strip should make only its own share, so every case should cost
// about as much as the upright image (about as pdftoppm's whole page).
//
// A page-sized 1,240 x 1,754 colour image (A4 at 150 dpi) plain, with a
// soft mask of its size (a PNG with transparency) or with a one-bit
// stencil mask of its own, drawn the same way: the masked images should
// cost a strip's share too.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mini_pdf.hpp"
#include "pdf_bands.hpp"
#include "plat/engine/engine.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

// A one-page A4 PDF drawing the scan, its rows a ramp with a darker row
// every fifty (as a mask, bits of it); the page's content sets it upright
// or turned.
std::string ScanPdf(bool turned, bool mask) {
  std::string samples;
  samples.reserve(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < (mask ? kWidth / 8 : kWidth); ++x)
      samples.push_back(char((x * 7 + (y % 50 == 0 ? y / 3 : 0)) & 0xFF));
  const std::string content =
      turned ? "q 0 841.89 -595.276 0 595.276 0 cm /Im Do Q" : "q 595.276 0 0 841.89 0 0 cm /Im Do Q";
  return melv::test::MiniPdf(
      content, "/XObject << /Im 5 0 R >>",
      {melv::test::StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                                    std::to_string(kHeight) +
                                    (mask ? " /ImageMask true /BitsPerComponent 1"
                                          : " /ColorSpace /DeviceGray /BitsPerComponent 8"),
                                samples)});
}

// The page drawn band by band in one bit at 600 dpi, as the raster route
// draws it, each round.
void DrawInBands(benchmark::State &state, const std::string &pdfBytes) {
  constexpr int kDpi = 600;
  constexpr LONG kBandRows = 256;
  const melv::print::Paper paper = melv::print::A4WithMargins(kDpi);
  const melv::print::Placement placement = melv::print::PlacePage(595.276, 841.89, paper);
  std::string why;
  const auto pdf = melv::print::PdfDocument::Load(pdfBytes, why);
  if (!pdf) {
    state.SkipWithError(why.c_str());
    return;
  }
  HBITMAP bitmap = EngCreateBitmap(SIZEL{paper.printableWidth, kBandRows}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ *band = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  for (auto _ : state) {
    for (LONG top = 0; top < paper.printableHeight; top += kBandRows)
      if (!pdf->render_band(0, placement, paper, band, POINTL{0, top}, why)) {
        state.SkipWithError(why.c_str());
        break;
      }
  }
  EngUnlockSurface(band);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

void ScannedPageInBands(benchmark::State &state) {
  DrawInBands(state, ScanPdf(state.range(0) != 0, state.range(1) != 0));
}
BENCHMARK(ScannedPageInBands)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"turned", "mask"})
    ->Unit(benchmark::kMillisecond);

constexpr int kPhotoWidth = 1240, kPhotoHeight = 1754;

// A one-page A4 PDF drawing the colour image over the page, upright or
// turned: masked 0 plain, 1 with an eight-bit /SMask, 2 with a one-bit
// /Mask, each a ramp with rings.
std::string PhotoPdf(bool turned, int masked) {
  std::string samples, mask;
  samples.reserve(size_t(kPhotoWidth) * kPhotoHeight * 3);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      samples.push_back(char((x * 5 + y) & 0xFF));
      samples.push_back(char((y * 3) & 0xFF));
      samples.push_back(char((x ^ y) & 0xFF));
    }
  const int maskRow = masked == 2 ? (kPhotoWidth + 7) / 8 : kPhotoWidth;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < maskRow; ++x) {
      const int dx = x - maskRow / 2, dy = (y - kPhotoHeight / 2) / (masked == 2 ? 8 : 1);
      mask.push_back(char(((dx * dx + dy * dy) / 64) & 0xFF));
    }
  const std::string content =
      turned ? "q 0 841.89 -595.276 0 595.276 0 cm /Im Do Q" : "q 595.276 0 0 841.89 0 0 cm /Im Do Q";
  const std::string size = " /Width " + std::to_string(kPhotoWidth) + " /Height " + std::to_string(kPhotoHeight);
  std::vector<std::string> objects = {melv::test::StreamObject(
      "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8" +
          (masked == 1 ? " /SMask 6 0 R" : masked == 2 ? " /Mask 6 0 R" : ""),
      samples)};
  if (masked == 1)
    objects.push_back(melv::test::StreamObject(
        "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8", mask));
  if (masked == 2)
    objects.push_back(melv::test::StreamObject(
        "/Type /XObject /Subtype /Image" + size + " /ImageMask true /BitsPerComponent 1", mask));
  return melv::test::MiniPdf(content, "/XObject << /Im 5 0 R >>", objects);
}

void PhotoPageInBands(benchmark::State &state) {
  DrawInBands(state, PhotoPdf(state.range(0) != 0, static_cast<int>(state.range(1))));
}
BENCHMARK(PhotoPageInBands)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"turned", "masked"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
