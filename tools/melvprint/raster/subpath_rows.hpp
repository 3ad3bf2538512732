// The subpaths of a path of many, found by the page rows each reaches, so
// that a strip is handed those that reach it (page_list.hpp) at the cost of
// what it reaches, not of the whole path.
//
// The renderer draws a strip's rows of such a path as it draws them of the
// subpaths that reach them: a fill's or clip's winding in a row is the sum
// of the crossings of the subpaths that reach the row, and a dash starts
// again at each subpath's first point. What it makes of a path as a whole
// is kept by subpaths handed to every strip (kept()):
// - a fill or clip of four or five points is taken as a box, and a clip of
//   four segments as a rectangle: the first subpaths making more than that
//   go with every selection;
// - one stroke adjustment hint neither upright nor level leaves all the
//   stroke's points where they are, and an empty dashed path of one point
//   repeated is drawn as a dot: a subpath whose first dash is slanted on
//   the device (or, where every segment is upright or level, any whose
//   first dash has a length) goes with every selection.
// Where no such subpaths are found, the path is handed whole.
#pragma once

#include <poppler/GfxState.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace melv::print {

// Paths of fewer subpaths are handed whole.
inline constexpr int kFewestSpreadSubpaths = 8;

class SubpathRows {
 public:
  // `rows`: each subpath's first and last page rows (whole, before the page
  // is moved; NaN where not known); `kept`: the subpaths every strip that
  // any subpath reaches is handed, in order.
  SubpathRows(std::vector<std::array<float, 2>> rows, std::vector<uint32_t> kept);

  // The subpaths that reach rows [top, bottom), with those kept, in the
  // path's order, into `out`: nothing where none reaches them.
  void reaching(double top, double bottom, std::vector<uint32_t> &out) const;
  // The bands of `rows` rows subpath `k` reaches (at least one).
  double bands(uint32_t k, double rows) const;
  uint64_t bytes() const;
  const std::vector<uint32_t> &kept() const { return kept_; }

  // A clip's points that hold its box on the device, its left- and
  // rightmost and top- and bottommost (the state narrows its clip's box by
  // the whole path's): a path of them narrows it alike on any strip.
  std::array<double, 8> extremes{};

 private:
  std::vector<std::array<float, 2>> rows_;
  std::vector<uint32_t> kept_;
  // Subpaths by bands of bucketRows_ rows from firstRow_: those of bucket b
  // at ids_[starts_[b]..starts_[b + 1]); those reaching many buckets, or
  // rows not known, in wide_.
  double firstRow_ = 0, bucketRows_ = 1;
  std::vector<uint32_t> starts_, ids_, wide_;
};

// The subpaths a stroke of `path` keeps with every selection (see above),
// nothing where the path must go whole. `dash` and `phase` as the state
// holds them, `m` the device matrix.
std::optional<std::vector<uint32_t>> StrokeKept(const GfxPath &path, const std::vector<double> &dash, double phase,
                                                const double *m);
// The renderer's dashes of a stroke of `path` (flattened under the device
// matrix `m`, dashed by `dash` from `phase`), each a subpath of its own to
// be stroked undashed; nothing where the renderer would draw no dash or a
// dot, or the dashes would take more than `mostPoints` points. `m` is the
// page's own: a cut at the flatness limit goes as the whole page's does.
std::unique_ptr<GfxPath> DashedPath(const GfxPath &path, const std::vector<double> &dash, double phase,
                                    const double *m, uint64_t mostPoints);
// The most half widths any join of a stroke of `sub` reaches from its
// point (1 / cos of half the angle it turns by): infinite where it has
// curves (their flattening makes its joins) or a point repeated.
double SharpestJoin(const GfxSubpath &sub);
// The same for a fill or a clip of `path`.
std::optional<std::vector<uint32_t>> FillKept(const GfxPath &path);
// The clip's extreme points of `path` under `m` (SubpathRows::extremes).
std::array<double, 8> Extremes(const GfxPath &path, const double *m);

}  // namespace melv::print
