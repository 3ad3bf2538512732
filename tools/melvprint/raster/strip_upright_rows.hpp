// An upright image drawn a strip's rows at a time (see strip_image.hpp),
// from any source of rows the renderer's scaler reads (strip_scaler.hpp):
// an image's own, or a tiling pattern's cells repeated (strip_pattern.cpp).
#pragma once

#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "strip_image.hpp"
#include "strip_scaler.hpp"

namespace melv::print {

// The scaled rows an image is laid in at a time.
inline constexpr int64_t kImageChunkBytes = int64_t{4} << 20;

// Turns a bitmap's rows over, top to bottom.
void TurnOver(SplashBitmap &bitmap);
// Whether the renderer's blit of an image without coverage stores each
// pixel as it is: opaque, no soft mask, blend, group beneath or transfer,
// and a clip of a rectangle alone, on a bitmap of one or three bytes a
// pixel with coverage.
bool BlitStoresPixels(Splash &splash, GfxState *state);
// Stores a bitmap's pixels at (x, y) where the clip's rectangle lets them
// through, opaque, as the renderer's blit would for BlitStoresPixels.
void StorePixels(Splash &splash, const SplashBitmap &from, int x, int y);

// The rows the clip can let through, on the page and in the scaled image
// (which is turned over after scaling when flipped), made and laid a few
// at a time; the blit tests them against the clip as the renderer tests
// the whole image, pixel by pixel. A tiling pattern's cells (`cells`) are
// scaled without interpolation, as the renderer scales them.
template <class Source>
void DrawUprightRows(Splash &splash, SplashColorMode mode, const ImagePlace &place, Source &source, int width,
                     int height, bool interpolate, bool cells = false) {
  SplashClip *clip = splash.getClip();
  const int top = std::max(place.y0, clip->getYMinI()), bottom = std::min(place.y1, clip->getYMaxI() + 1);
  if (top >= bottom) return;
  const int first = place.flipped ? place.y1 - bottom : top - place.y0;
  const int last = place.flipped ? place.y1 - top : bottom - place.y0;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const SplashColorMode bandMode = comps == 3 ? splashModeBGR8 : splashModeMono8;
  const bool alpha = source.has_alpha();
  const int rows = static_cast<int>(std::clamp<int64_t>(
      kImageChunkBytes / (int64_t(place.scaledWidth) * (comps + (alpha ? 1 : 0))), 1, last - first));
  SplashBitmap band(place.scaledWidth, rows, 1, bandMode, alpha, true, nullptr);
  if (band.getDataPtr() == nullptr || (alpha && band.getAlphaPtr() == nullptr)) return;
  // Scaled rows [a, b), the first b - a of the band's.
  const auto lay = [&](int a, int b) {
    SplashBitmap *laid = &band;
    std::unique_ptr<SplashBitmap> part;
    if (b - a < rows) {
      part = std::make_unique<SplashBitmap>(place.scaledWidth, b - a, 1, bandMode, alpha, true, nullptr);
      if (part->getDataPtr() == nullptr || (alpha && part->getAlphaPtr() == nullptr)) return;
      std::memcpy(part->getDataPtr(), band.getDataPtr(), size_t(band.getRowSize()) * size_t(b - a));
      if (alpha) std::memcpy(part->getAlphaPtr(), band.getAlphaPtr(), size_t(place.scaledWidth) * size_t(b - a));
      laid = part.get();
    }
    if (place.flipped) TurnOver(*laid);
    if (place.direct && !alpha) StorePixels(splash, *laid, place.x0, place.flipped ? place.y1 - b : place.y0 + a);
    else splash.blitImage(laid, alpha, place.x0, place.flipped ? place.y1 - b : place.y0 + a);
  };
  Scaler<Source> scaler(source, comps, alpha, width, height, place.scaledWidth, place.scaledHeight, 0, place.scaledWidth);
  if (cells) scaler.never_interpolate();
  scaler.run(interpolate, first, last, band.getDataPtr(), band.getAlphaPtr(), rows, lay);
}

}  // namespace melv::print
