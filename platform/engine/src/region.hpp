// Regions: sets of pixels kept as rectangles in bands, the form of every
// clip of the engine, with the set operations between them.
#pragma once

#include <cstddef>

#include "memory.hpp"
#include "plat/types.h"

namespace eng {

// A run of pixels [left, right) of one row or band.
struct Interval {
  LONG left;
  LONG right;
};

// Rectangles that share top and bottom form a band; bands go top to bottom
// without overlap, the rectangles of a band left to right without touching,
// and no band has the same intervals as a band touching it from above. So
// two equal sets of pixels have the same rectangles, in the same order.
class Region {
 public:
  const Vec<RECTL> &rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // The smallest rectangle holding the region; all 0 when it is empty.
  RECTL bounds() const;
  void clear() { rects_.clear(); }
  void swap(Region &other) { rects_.swap(other.rects_); }

  // Makes the region the union of arbitrary rectangles (empty ones and
  // unordered edges are taken as they come: right < left is empty). False
  // with ERROR_NOT_ENOUGH_MEMORY, the region then unchanged.
  bool assign_union(const RECTL *rects, size_t count);
  // Takes rectangles already in this form (a region's own, moved).
  void assign_bands(Vec<RECTL> &rects) { rects_.swap(rects); }
  // Adds the band [top, bottom) of sorted, disjoint, non-touching intervals
  // below every band already there; merges it into the band above when that
  // one touches it and has the same intervals.
  bool append_band(LONG top, LONG bottom, const Interval *intervals, size_t count);

 private:
  Vec<RECTL> rects_;
};

// Set operations (the values of RGN_AND to RGN_DIFF).
enum class RegionOp : ULONG { kAnd = 1, kOr = 2, kXor = 3, kDiff = 4 };

// The rectangles of a region that meet a row at or below `top`, in band
// order: from the first band reaching below `top`.
size_t first_band_below(const Region &region, LONG top);

// out = a op b; out must be neither a nor b. False with
// ERROR_NOT_ENOUGH_MEMORY.
bool combine_regions(const Region &a, const Region &b, RegionOp op, Region &out);

}  // namespace eng
