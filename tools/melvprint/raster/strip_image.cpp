// Upright images drawn a strip's rows at a time (see strip_image.hpp).
#include "strip_image.hpp"

#include <poppler/GfxState.h>
#include <poppler/Stream.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "profiled_colours.hpp"
#include "strip_scaler.hpp"
#include "strip_scaling.hpp"
#include "strip_source_rows.hpp"
#include "strip_transformed_image.hpp"
#include "strip_upright_rows.hpp"

namespace melv::print {

void TurnOver(SplashBitmap &bitmap) {
  const ptrdiff_t rowBytes = bitmap.getRowSize(), width = bitmap.getWidth();
  uint8_t *data = bitmap.getDataPtr(), *alpha = bitmap.getAlphaPtr();
  for (ptrdiff_t a = 0, b = bitmap.getHeight() - 1; a < b; ++a, --b) {
    std::swap_ranges(data + a * rowBytes, data + (a + 1) * rowBytes, data + b * rowBytes);
    if (alpha != nullptr) std::swap_ranges(alpha + a * width, alpha + (a + 1) * width, alpha + b * width);
  }
}

void PlaceRows(const SplashCoord *mat, const PagePlace &page, int &y0, int &y1) {
  const bool flipped = mat[3] < 0;
  double m3 = mat[3], m5 = mat[5];
  if (page.ctm != nullptr) m3 = -page.ctm[3], m5 = page.ctm[3] + page.ctm[5];
  y0 = splashFloor(flipped ? m3 + m5 : m5) - page.rows;
  y1 = splashFloor(flipped ? m5 : m3 + m5) + 1 - page.rows;
}

void SkipImage(Stream *str, int width, int height, GfxImageColorMap *colorMap, bool inlineImg) {
  if (inlineImg) {
    ImageStream stream(str, width, colorMap->getNumPixelComps(), colorMap->getBits());
    stream.reset();
    for (int y = 0; y < height; ++y) stream.getLine();
  }
  str->close();
}

bool PlaceImage(Splash &splash, SplashColorMode mode, GfxState *state, int width, int height, ImagePlace &place,
                const PagePlace &page) {
  if (mode != splashModeMono1 && mode != splashModeMono8 && mode != splashModeBGR8) return false;
  // Antialiased clip edges draw partly clipped images another way.
  if (width < 1 || height < 1 || splash.getVectorAntialias()) return false;
  const double *ctm = state->getCTM();
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(ctm[i])) return false;
  // The image's unit square on the page, as the renderer takes it.
  const SplashCoord mat[6] = {ctm[0], ctm[1], -ctm[2], -ctm[3], ctm[2] + ctm[4], ctm[3] + ctm[5]};
  if (!splashCheckDet(mat[0], mat[1], mat[2], mat[3], 0.000001)) return false;
  if (PlaceQuarterTurn(mat, place.turn)) {
    place.turned = true;
    // Images a pixel wide are sized another way; left to the renderer.
    return place.turn.scaledWidth > 1 && place.turn.scaledHeight > 1 && height / place.turn.scaledHeight <= INT_MAX - 1;
  }
  if (!(mat[0] > 0 && mat[1] == 0 && mat[2] == 0 && mat[3] != 0)) {
    // Turned by another angle, mirrored or skewed: within the memory its
    // source rows take whole.
    if (uint64_t(width) * uint64_t(height) * 4 > kTransformedSourceBytes || !PlaceTransformed(mat, place.transform))
      return false;
    place.transformed = true;
    const int comps = mode == splashModeBGR8 ? 3 : 1;
    const auto &t = place.transform;
    return t.scaledWidth <= INT_MAX / comps && t.scaledWidth * comps <= INT_MAX / t.scaledHeight &&
           height / t.scaledHeight <= INT_MAX - 1;
  }
  // The pixels it covers, found as the renderer finds them drawing the
  // whole page, moved onto the strip.
  int y0 = 0, y1 = 0;
  const bool flipped = mat[3] < 0;
  int x0 = splashFloor(mat[4]), x1 = splashFloor(mat[0] + mat[4]) + 1;
  PlaceRows(mat, page, y0, y1);
  if (!flipped) {
    if (x0 == x1) ++x1;
    if (y0 == y1) ++y1;
  } else {
    if (x0 == x1) {
      if (mat[4] + mat[0] * 0.5 < x0) --x0;
      else ++x1;
    }
    if (y0 == y1) {
      if (mat[5] + mat[1] * 0.5 < y0) --y0;
      else ++y1;
    }
  }
  place.flipped = flipped;
  place.x0 = x0;
  place.y0 = y0;
  place.y1 = y1;
  place.scaledWidth = x1 - x0;
  place.scaledHeight = y1 - y0;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  // Images whose scaling the renderer would refuse: it says why.
  return place.scaledWidth <= INT_MAX / comps && place.scaledWidth * comps <= INT_MAX / place.scaledHeight &&
         height / place.scaledHeight <= INT_MAX - 1;
}

namespace {

// An image turned a quarter as the renderer's general transform draws it
// (see strip_scaling.hpp): a strip's rows need a few scaled columns of
// every scaled row, and only those are made. The scaled rows are page
// columns, so they are made and laid a run of columns at a time: a page
// drawn whole holds a run's pixels, not the page's twice over.
void DrawTurnedRows(Splash &splash, SplashColorMode mode, const QuarterTurn &turn, SourceRows &source, int width,
                    int height, bool interpolate) {
  TurnedWindow window;
  if (!WindowOf(turn, *splash.getClip(), window)) return;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const bool alpha = source.has_alpha();
  const int span = window.to - window.from, bandRows = window.bottom - window.top;
  const int chunk = static_cast<int>(std::clamp<int64_t>(
      kImageChunkBytes / (int64_t(span) * (comps + (alpha ? 1 : 0))), 1, window.last - window.first));
  std::vector<uint8_t> scaled(size_t(span) * size_t(chunk) * size_t(comps)),
      scaledAlpha(alpha ? size_t(span) * size_t(chunk) : 0);
  const int windowWidth = window.right - window.left;
  // Scaled rows [a, b), the first b - a of the buffers': the page columns
  // showing them lie side by side, a column's scaled row following it.
  const auto lay = [&](int a, int b) {
    int x0 = windowWidth, x1 = 0;
    for (int x = 0; x < windowWidth; ++x)
      if (const int r = window.rowOfColumn[size_t(x)]; r >= a && r < b) x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
    if (x0 >= x1) return;
    SplashBitmap band(x1 - x0, bandRows, 1, comps == 3 ? splashModeBGR8 : splashModeMono8, alpha, true, nullptr);
    if (band.getDataPtr() == nullptr || (alpha && band.getAlphaPtr() == nullptr)) return;
    for (int y = 0; y < bandRows; ++y) {
      uint8_t *out = band.getDataPtr() + ptrdiff_t(y) * band.getRowSize();
      uint8_t *alphaOut = alpha ? band.getAlphaPtr() + ptrdiff_t(y) * (x1 - x0) : nullptr;
      const size_t column = size_t(window.columnOfRow[size_t(y)] - window.from);
      for (int x = x0; x < x1; ++x) {
        const size_t at = size_t(window.rowOfColumn[size_t(x)] - a) * size_t(span) + column;
        std::memcpy(out + (x - x0) * comps, &scaled[at * size_t(comps)], size_t(comps));
        if (alphaOut != nullptr) alphaOut[x - x0] = scaledAlpha[at];
      }
    }
    splash.blitImage(&band, alpha, window.left + x0, window.top);
  };
  Scaler<SourceRows> scaler(source, comps, alpha, width, height, turn.scaledWidth, turn.scaledHeight, window.from, window.to);
  scaler.run(interpolate, window.first, window.last, scaled.data(), scaledAlpha.data(), chunk, lay);
}

}  // namespace

bool BlitStoresPixels(Splash &splash, GfxState *state) {
  SplashBitmap *bitmap = splash.getBitmap();
  Function **transfer = state->getTransfer();
  return bitmap != nullptr && bitmap->getAlphaPtr() != nullptr &&
         (bitmap->getMode() == splashModeBGR8 || bitmap->getMode() == splashModeMono8) &&
         splashRound(splash.getFillAlpha() * 255) == 255 && splash.getSoftMask() == nullptr &&
         splash.getBlendFunc() == nullptr && !splash.getInNonIsolatedGroup() && splash.getClip()->getNumPaths() == 0 &&
         transfer[0] == nullptr && transfer[1] == nullptr && transfer[2] == nullptr && transfer[3] == nullptr;
}

void StorePixels(Splash &splash, const SplashBitmap &from, int x, int y) {
  SplashBitmap &to = *splash.getBitmap();
  SplashClip *clip = splash.getClip();
  const int comps = to.getMode() == splashModeBGR8 ? 3 : 1;
  const int left = std::max({x, clip->getXMinI(), 0}), right = std::min({x + from.getWidth(), clip->getXMaxI() + 1, to.getWidth()});
  const int top = std::max({y, clip->getYMinI(), 0}), bottom = std::min({y + from.getHeight(), clip->getYMaxI() + 1, to.getHeight()});
  if (left >= right) return;
  for (int row = top; row < bottom; ++row) {
    std::memcpy(to.getDataPtr() + ptrdiff_t(row) * to.getRowSize() + ptrdiff_t(left) * comps,
                from.getDataPtr() + ptrdiff_t(row - y) * from.getRowSize() + ptrdiff_t(left - x) * comps,
                size_t(right - left) * size_t(comps));
    std::memset(to.getAlphaPtr() + ptrdiff_t(row) * to.getWidth() + left, 0xFF, size_t(right - left));
  }
}

void DrawPlacedImage(Splash &splash, SplashColorMode mode, const ImagePlace &place, SourceRows &source, int width,
                     int height, bool interpolate) {
  if (place.transformed) DrawTransformedRows(splash, mode, place.transform, source, width, height, interpolate);
  else if (place.turned) DrawTurnedRows(splash, mode, place.turn, source, width, height, interpolate);
  else DrawUprightRows(splash, mode, place, source, width, height, interpolate);
}

bool DrawImageRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors, bool readAll,
                   ImageRowsUse kept, const PagePlace &page) {
  if (colorMap == nullptr || !colorMap->isOk()) return false;
  ImagePlace place;
  if (!PlaceImage(splash, mode, state, width, height, place, page)) return false;
  place.direct = BlitStoresPixels(splash, state);
  std::optional<ProfiledColours> profiled;
  if (ConvertsAfterScaling(colorMap, mode, maskColors)) profiled.emplace(*colorMap);
  SourceRows source(str, width, height, colorMap, mode, maskColors, nullptr, kept, profiled ? &*profiled : nullptr);
  DrawPlacedImage(splash, mode, place, source, width, height, interpolate);
  source.finish_rows();
  if (readAll) source.drain();
  return true;
}

}  // namespace melv::print
