// A clip path's edges kept by rows, to tell whether a box lies wholly
// inside the clip, wholly outside it, or across its edge: a mark wholly
// inside needs no clip, one wholly outside no drawing, and cairo's clip of
// a path costs a walk of all its edges for each drawing under it.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace melv::dump {

class ClipEdges {
 public:
  enum class Reach { inside, outside, across };

  // The edges of a flat path (lines only; each figure closed, as a fill
  // closes it), filled by winding.
  explicit ClipEdges(const cairo_path_t &flat);

  // Where the box [x0, x1] x [y0, y1] lies: an edge that touches it makes
  // it across.
  Reach reach(double x0, double y0, double x1, double y1) const;

 private:
  struct Edge {
    double x0, y0, x1, y1;
    int weight = 1;  // edges it stands for, all the same way
  };
  // Level and upright edges along one line (pieces of an engine region's
  // rows, their shared sides running either way) made the pieces where
  // they do not cancel: the clip's outline.
  void cancel_shared();
  bool crosses(const Edge &e, double x0, double y0, double x1, double y1) const;
  int winding(double x, double y) const;
  std::size_t band_of(double y) const;

  std::vector<Edge> edges_;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  double band_height_ = 1;
  std::size_t bands_ = 1;
  // The edges each band of rows holds (their indices), band by band.
  std::vector<std::uint32_t> band_starts_, band_edges_;
};

}  // namespace melv::dump
