// A transformed image drawn a strip's share at a time (see
// strip_transformed_image.hpp) from any source of rows held whole that the
// renderer's scaler reads (strip_scaler.hpp): an image's own rows, or a
// tiling pattern's cells repeated (strip_pattern.cpp). Its pixels are
// mapped a block of the page at a time, the scaled pixels each block
// takes made together, so that a page-sized image's scaled copy is never
// held whole.
#pragma once

#include <splash/Splash.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "strip_scaler.hpp"
#include "strip_scaling.hpp"

namespace melv::print {

// Maps the pixels of `spans` within page columns [left, right) into their
// row bitmaps: the scaled pixels they take made by the renderer's scaler
// from `source` (width x height pixels, read again from its first row).
template <class Source>
void MapBlock(const Transformed &t, Source &source, int comps, bool alpha, int width, int height, bool interpolate,
              const std::vector<RowSpan> &spans, std::vector<std::unique_ptr<SplashBitmap>> &bitmaps, int left,
              int right) {
  const auto [from, to, first, last] = WindowOfSpans(t, spans.data(), spans.size(), left, right);
  if (from >= to) return;
  const int window = to - from;
  std::vector<uint8_t> scaled(size_t(window) * size_t(last - first) * size_t(comps));
  std::vector<uint8_t> scaledAlpha(alpha ? size_t(window) * size_t(last - first) : 0);
  source.rewind();
  Scaler<Source> scaler(source, comps, alpha, width, height, t.scaledWidth, t.scaledHeight, from, to);
  scaler.run(interpolate, first, last, scaled.data(), scaledAlpha.data());
  for (size_t k = 0; k < spans.size(); ++k) {
    const RowSpan &s = spans[k];
    SplashBitmap &bitmap = *bitmaps[k];
    for (int x = std::max(s.x0, left); x < std::min(s.x1, right); ++x) {
      const size_t at = size_t(t.row(x, s.y) - first) * size_t(window) + size_t(t.column(x, s.y) - from);
      std::memcpy(bitmap.getDataPtr() + ptrdiff_t(x - s.x0) * comps, &scaled[at * size_t(comps)], size_t(comps));
      if (alpha) bitmap.getAlphaPtr()[x - s.x0] = scaledAlpha[at];
    }
  }
}

// Draws the strip's share of a transformed image of width x height pixels
// from `source` (with coverage where `alpha`), `t` placed on the page
// `rowsAbove` rows above the strip: each row's pixels laid by the
// renderer's blit, which tests them against the clip as it does.
template <class Source>
void DrawMappedRows(Splash &splash, SplashColorMode mode, const Transformed &t, Source &source, int width, int height,
                    bool alpha, bool interpolate, int rowsAbove = 0) {
  const std::vector<RowSpan> spans = VisibleSpans(t, *splash.getClip(), rowsAbove);
  if (spans.empty()) return;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const SplashColorMode bitmapMode = comps == 3 ? splashModeBGR8 : splashModeMono8;
  for (size_t start = 0; start < spans.size(); start += kMappedRows) {
    const std::vector<RowSpan> block(spans.begin() + ptrdiff_t(start),
                                     spans.begin() + ptrdiff_t(std::min(spans.size(), start + kMappedRows)));
    std::vector<std::unique_ptr<SplashBitmap>> bitmaps;
    int left = INT_MAX, right = INT_MIN;
    for (const RowSpan &s : block) {
      bitmaps.push_back(std::make_unique<SplashBitmap>(s.x1 - s.x0, 1, 1, bitmapMode, alpha, true, nullptr));
      if (bitmaps.back()->getDataPtr() == nullptr || (alpha && bitmaps.back()->getAlphaPtr() == nullptr)) return;
      left = std::min(left, s.x0), right = std::max(right, s.x1);
    }
    for (int x = left; x < right; x += kMappedColumns)
      MapBlock(t, source, comps, alpha, width, height, interpolate, block, bitmaps, x, std::min(right, x + kMappedColumns));
    // Laid a row at a time, in the renderer's order, by its blit.
    for (size_t k = 0; k < block.size(); ++k)
      splash.blitImage(bitmaps[k].get(), alpha, block[k].x0, block[k].y - rowsAbove);
  }
}

}  // namespace melv::print
