// The subpaths of a path of many by the rows they reach (see subpath_rows.hpp).
#include "subpath_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace melv::print {

namespace {

// A subpath reaching more buckets than this is looked at by every strip.
constexpr double kWideBuckets = 16;
// Rows further than this from the page's are no strip's.
constexpr double kFarRows = 1 << 22;
// The least a slanted dash moves each way on the device: a hint made of it
// is neither upright nor level on any strip, whatever the rounding.
constexpr double kSlantPixels = 1.0 / 16;

bool Known(const std::array<float, 2> &r) { return !std::isnan(r[0]) && !std::isnan(r[1]); }

// Segments a subpath makes at least, curves counted once.
int LeastSegments(const GfxSubpath &sub) {
  int segments = 0;
  for (int j = 1; j < sub.getNumPoints();) {
    const bool curve = sub.getCurve(j) && j + 2 < sub.getNumPoints();
    j += curve ? 3 : 1;
    ++segments;
  }
  return segments;
}

}  // namespace

SubpathRows::SubpathRows(std::vector<std::array<float, 2>> rows, std::vector<uint32_t> kept)
    : rows_(std::move(rows)), kept_(std::move(kept)) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto &r : rows_)
    if (Known(r) && r[0] >= -kFarRows && r[1] <= kFarRows) {
      lo = std::min(lo, double(r[0]));
      hi = std::max(hi, double(r[1]));
    }
  size_t buckets = 0;
  if (lo <= hi) {
    // No more buckets than subpaths.
    bucketRows_ = std::max(64.0, std::ceil((hi - lo + 1) / double(rows_.size())));
    firstRow_ = lo;
    buckets = size_t((hi - lo) / bucketRows_) + 1;
  }
  const auto wide = [&](const std::array<float, 2> &r) {
    return !Known(r) || r[0] < -kFarRows || r[1] > kFarRows || (r[1] - r[0]) / bucketRows_ > kWideBuckets;
  };
  starts_.assign(buckets + 1, 0);
  for (const auto &r : rows_)
    if (!wide(r))
      for (auto b = size_t((r[0] - firstRow_) / bucketRows_); b <= size_t((r[1] - firstRow_) / bucketRows_); ++b)
        ++starts_[b + 1];
  for (size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
  ids_.resize(starts_.back());
  std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (uint32_t k = 0; k < rows_.size(); ++k) {
    const auto &r = rows_[k];
    if (wide(r)) {
      wide_.push_back(k);
      continue;
    }
    for (auto b = size_t((r[0] - firstRow_) / bucketRows_); b <= size_t((r[1] - firstRow_) / bucketRows_); ++b)
      ids_[filled[b]++] = k;
  }
}

void SubpathRows::reaching(double top, double bottom, std::vector<uint32_t> &out) const {
  out.clear();
  const auto reaches = [&](uint32_t k) {
    const auto &r = rows_[k];
    return !Known(r) || (r[1] >= top && r[0] < bottom);
  };
  const size_t buckets = starts_.size() - 1;
  if (buckets > 0 && bottom > firstRow_) {
    const double first = std::max(0.0, std::floor((top - firstRow_) / bucketRows_));
    const double last = std::min(double(buckets - 1), std::floor((bottom - firstRow_) / bucketRows_));
    for (auto b = size_t(first); double(b) <= last; ++b)
      for (uint32_t i = starts_[b]; i < starts_[b + 1]; ++i) {
        // Each subpath once: from the first of its buckets looked at.
        const uint32_t k = ids_[i];
        const auto own = size_t((rows_[k][0] - firstRow_) / bucketRows_);
        if (std::max(own, size_t(first)) == b && reaches(k)) out.push_back(k);
      }
  }
  for (const uint32_t k : wide_)
    if (reaches(k)) out.push_back(k);
  if (out.empty()) return;
  out.insert(out.end(), kept_.begin(), kept_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

double SubpathRows::bands(uint32_t k, double rows) const {
  const auto &r = rows_[k];
  if (!Known(r)) return 1;
  return std::clamp(std::floor(double(r[1]) / rows) - std::floor(double(r[0]) / rows) + 1, 1.0, 1e6);
}

uint64_t SubpathRows::bytes() const {
  return sizeof(*this) + rows_.size() * sizeof(rows_[0]) +
         (kept_.size() + starts_.size() + ids_.size() + wide_.size()) * sizeof(uint32_t);
}

std::optional<std::vector<uint32_t>> StrokeKept(const GfxPath &path, const std::vector<double> &dash, double phase,
                                                const double *m) {
  // The first dash as the renderer lays it at each subpath's start: on,
  // and `first` long (negative lengths taken as none, as the device does).
  double first = INFINITY;
  if (!dash.empty()) {
    double total = 0;
    for (const double d : dash) total += std::max(d, 0.0);
    if (!(total > 0) || !std::isfinite(total) || !(std::fabs(phase / total) < 1e9)) return std::nullopt;
    phase -= std::floor(phase / total) * total;
    bool on = true;
    size_t at = 0;
    if (phase > 0)
      for (; at < dash.size() && phase >= std::max(dash[at], 0.0); ++at) {
        on = !on;
        phase -= std::max(dash[at], 0.0);
      }
    if (at == dash.size() || !on) return std::nullopt;
    first = std::max(dash[at], 0.0) - phase;
    if (!(first > 0)) return std::nullopt;
  }
  // Whether every segment is upright or level on the device, none a curve:
  // every hint of the stroke then holds, each moving its own points.
  const bool square = (m[1] == 0 && m[2] == 0) || (m[0] == 0 && m[3] == 0);
  bool upright = square;
  for (int i = 0; i < path.getNumSubpaths() && upright; ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    for (int j = 1; j < sub->getNumPoints() && upright; ++j)
      upright = !sub->getCurve(j) && (sub->getX(j) == sub->getX(j - 1) || sub->getY(j) == sub->getY(j - 1));
  }
  for (int i = 0; i < path.getNumSubpaths(); ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    if (sub->getNumPoints() < 2 || sub->getCurve(1)) continue;
    const double dx = sub->getX(1) - sub->getX(0), dy = sub->getY(1) - sub->getY(0);
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0) || !std::isfinite(length)) continue;
    if (upright) return std::vector<uint32_t>{uint32_t(i)};
    const double part = std::min(first, length) / length;
    const double deviceX = (m[0] * dx + m[2] * dy) * part, deviceY = (m[1] * dx + m[3] * dy) * part;
    if (std::fabs(deviceX) >= kSlantPixels && std::fabs(deviceY) >= kSlantPixels)
      return std::vector<uint32_t>{uint32_t(i)};
  }
  return std::nullopt;
}

std::optional<std::vector<uint32_t>> FillKept(const GfxPath &path) {
  std::vector<uint32_t> kept;
  int segments = 0;
  for (int i = 0; i < path.getNumSubpaths() && segments < 5; ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    // The renderer leaves out a subpath of one point.
    if (sub->getNumPoints() < 2) continue;
    kept.push_back(uint32_t(i));
    segments += LeastSegments(*sub);
  }
  if (segments < 5) return std::nullopt;
  return kept;
}

std::array<double, 8> Extremes(const GfxPath &path, const double *m) {
  // The state's sums (the matrix's last terms added after): a strip's
  // state differs from the page's in the last only, so the same points
  // are the extremes on it.
  std::array<double, 4> best = {INFINITY, -INFINITY, INFINITY, -INFINITY};
  std::array<double, 8> at{};
  for (int i = 0; i < path.getNumSubpaths(); ++i) {
    const GfxSubpath *sub = path.getSubpath(i);
    for (int j = 0; j < sub->getNumPoints(); ++j) {
      const double x = sub->getX(j), y = sub->getY(j);
      const double across = m[0] * x + m[2] * y, down = m[1] * x + m[3] * y;
      const std::array<bool, 4> better = {across < best[0], across > best[1], down < best[2], down > best[3]};
      const std::array<double, 4> value = {across, across, down, down};
      for (size_t e = 0; e < 4; ++e)
        if (better[e] || (i == 0 && j == 0)) {
          best[e] = value[e];
          at[2 * e] = x;
          at[2 * e + 1] = y;
        }
    }
  }
  return at;
}

}  // namespace melv::print
