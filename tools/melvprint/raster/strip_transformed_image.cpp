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
#include "strip_source_rows.hpp"
#include "strip_transformed_rows.hpp"

namespace melv::print {

namespace {

// An image's rows held whole, read as the scaler reads its source: in
// order, or only the rows its window takes.
class HeldRows {
 public:
  static constexpr bool kHeldWhole = true;

  HeldRows(const ConvertedRows &rows, ProfiledColours *profiled) : rows_(rows), profiled_(profiled) {}

  ProfiledColours *scaled_colours() const { return profiled_; }

  void rewind() { y_ = 0; }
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
  ProfiledColours *profiled_;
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

}  // namespace

void DrawTransformedRows(Splash &splash, SplashColorMode mode, const Transformed &t, SourceRows &source, int width,
                         int height, bool interpolate) {
  if (VisibleSpans(t, *splash.getClip()).empty()) return;
  std::optional<ConvertedRows> local;
  const ConvertedRows *rows = HoldRows(source, width, height, mode == splashModeBGR8 ? 3 : 1, local);
  HeldRows held(*rows, source.scaled_colours());
  DrawMappedRows(splash, mode, t, held, width, height, rows->alpha, interpolate);
}

}  // namespace melv::print
