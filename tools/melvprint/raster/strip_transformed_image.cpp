// Transformed images drawn a strip's share at a time (see
// strip_transformed_image.hpp).
#include "strip_transformed_image.hpp"

#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashClip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "page_image_rows.hpp"
#include "strip_scaler.hpp"
#include "strip_source_rows.hpp"

namespace melv::print {

namespace {


// An image's rows held whole, read as the scaler reads its source: in
// order, or only the rows its window takes.
class HeldRows {
 public:
  static constexpr bool kHeldWhole = true;

  explicit HeldRows(const ConvertedRows &rows) : rows_(rows) {}

  void read(uint8_t *colour, uint8_t *alpha, int from, int to) { read_row(y_++, colour, alpha, from, to); }
  void skip() { ++y_; }
  void read_row(int y, uint8_t *colour, uint8_t *alpha, int from, int to) const {
    if (y < 0 || y >= rows_.height) return;
    const auto comps = size_t(rows_.comps);
    std::memcpy(colour + comps * size_t(from), rows_.colour_row(y) + comps * size_t(from), comps * size_t(to - from));
    if (alpha != nullptr && rows_.alpha) std::memcpy(alpha + from, rows_.coverage_row(y) + from, size_t(to - from));
  }

 private:
  const ConvertedRows &rows_;
  int y_ = 0;
};

// The image's source rows whole: those the page keeps, or read here into
// `local` through the source in order, as the renderer's scaler reads
// them (rows past the end of the data are what its source gives there),
// which makes the rows the page keeps where it keeps them.
const ConvertedRows *HoldRows(SourceRows &source, int width, int height, int comps,
                              std::optional<ConvertedRows> &local) {
  if (const ConvertedRows *kept = source.whole_rows()) return kept;
  const bool alpha = source.has_alpha();
  local.emplace(width, height, comps, alpha);
  std::vector<uint8_t> line(size_t(width) * size_t(comps)), lineAlpha(alpha ? size_t(width) : 0);
  for (int y = 0; y < height; ++y) {
    source.read(line.data(), alpha ? lineAlpha.data() : nullptr, 0, width);
    std::memcpy(local->colour_row(y), line.data(), line.size());
    if (alpha) std::memcpy(local->coverage_row(y), lineAlpha.data(), lineAlpha.size());
  }
  local->rows = height;
  return &*local;
}

// Maps the pixels of `spans` within columns [left, right) into their row
// bitmaps: the scaled pixels they take made by the renderer's scaler.
void MapBlock(const Transformed &t, const ConvertedRows &rows, bool interpolate, const std::vector<RowSpan> &spans,
              std::vector<std::unique_ptr<SplashBitmap>> &bitmaps, int left, int right) {
  const auto [from, to, first, last] = WindowOfSpans(t, spans.data(), spans.size(), left, right);
  if (from >= to) return;
  const int comps = rows.comps, window = to - from;
  const bool alpha = rows.alpha;
  std::vector<uint8_t> scaled(size_t(window) * size_t(last - first) * size_t(comps));
  std::vector<uint8_t> scaledAlpha(alpha ? size_t(window) * size_t(last - first) : 0);
  HeldRows held(rows);
  Scaler<HeldRows> scaler(held, comps, alpha, rows.width, rows.height, t.scaledWidth, t.scaledHeight, from, to);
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

}  // namespace

void DrawTransformedRows(Splash &splash, SplashColorMode mode, const Transformed &t, SourceRows &source, int width,
                         int height, bool interpolate) {
  const std::vector<RowSpan> spans = VisibleSpans(t, *splash.getClip());
  if (spans.empty()) return;
  const int comps = mode == splashModeBGR8 ? 3 : 1;
  const SplashColorMode bitmapMode = comps == 3 ? splashModeBGR8 : splashModeMono8;
  std::optional<ConvertedRows> local;
  const ConvertedRows *rows = HoldRows(source, width, height, comps, local);
  const bool alpha = rows->alpha;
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
      MapBlock(t, *rows, interpolate, block, bitmaps, x, std::min(right, x + kMappedColumns));
    // Laid a row at a time, in the renderer's order, by its blit.
    for (size_t k = 0; k < block.size(); ++k) splash.blitImage(bitmaps[k].get(), alpha, block[k].x0, block[k].y);
  }
}

}  // namespace melv::print
