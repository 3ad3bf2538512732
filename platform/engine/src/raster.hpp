// The engine's rasteriser: which pixels of a strip a path's fill or a pen's
// stroke sets, one bit each, drawn by cairo without antialiasing.
#pragma once

#include <bit>
#include <cstdint>

#include "memory.hpp"
#include "plat/engine/path.h"
#include "xform.hpp"

namespace eng {

// A pen as the rasteriser draws it.
struct Pen {
  bool cosmetic = true;
  // Geometric pens: width, style lengths and offset in world units, drawn
  // through matrix (its offsets are not used: the path is in device units).
  double width = 1;
  Matrix matrix;
  ULONG join = 0;  // JOIN_*
  ULONG cap = 0;   // ENDCAP_*
  double miter_limit = 10;
  // Styles, dash first: lengths in world units (geometric) or style units
  // (cosmetic, unit_x pixels along x for lines that run more across than up
  // or down, unit_y along y for the others). Empty: solid.
  Vec<double> dashes;
  double offset = 0;
  double unit_x = 1;
  double unit_y = 1;
};

// The widest and tallest piece cairo draws at once (a multiple of 32, well
// within its image size limit); wider strips are drawn as tiles.
constexpr LONG kMaxTileSide = 16384;

// Coordinates within this many pixels of the tile drawn go to cairo as they
// are (its fixed-point range holds them); a path reaching further is cut
// to a window around the tile first.
constexpr double kRasterReach = 4194304.0;

// The pixels a fill or stroke sets in one strip of the device.
class Coverage {
 public:
  // Rasterises into area (device pixels, not empty, at most kMaxTileSide
  // rows); false with the last error set (ERROR_NOT_ENOUGH_MEMORY, or
  // ERROR_INVALID_PARAMETER for a styled pen on a path beyond
  // kRasterReach).
  bool fill(PATHOBJ *ppo, bool winding, const RECTL &area);
  bool stroke(PATHOBJ *ppo, const Pen &pen, const RECTL &area);
  const RECTL &area() const { return area_; }

  // Calls visit(left, right) for each run [left, right) of set pixels of
  // device row y within [x0, x1), left to right; the row and columns lie
  // within area.
  template <typename Visit>
  void for_each_run(LONG y, LONG x0, LONG x1, Visit &&visit) const {
    const uint32_t *row = bits_.data() + static_cast<size_t>(y - area_.top) * words_;
    auto c = static_cast<uint32_t>(x0 - area_.left);
    const auto end = static_cast<uint32_t>(x1 - area_.left);
    while (c < end) {
      const uint32_t w = row[c >> 5] >> (c & 31);
      if (w == 0) {
        c = (c | 31) + 1;
        continue;
      }
      c += static_cast<uint32_t>(std::countr_zero(w));
      if (c >= end) break;
      uint32_t stop = c;
      while (stop < end) {
        const auto ones = static_cast<uint32_t>(std::countr_one(row[stop >> 5] >> (stop & 31)));
        stop += ones;
        if (ones == 0 || (stop & 31) != 0) break;
      }
      if (stop > end) stop = end;
      visit(static_cast<LONG>(c) + area_.left, static_cast<LONG>(stop) + area_.left);
      c = stop;
    }
  }

 private:
  bool prepare(const RECTL &area);
  template <typename Draw>
  bool each_tile(Draw &&draw);

  Vec<uint32_t> bits_;  // rows of words, pixel i of a row in bit i % 32 of word i / 32
  size_t words_ = 0;
  RECTL area_{0, 0, 0, 0};
};

// The pixels a fill of ppo sets when the path is one axis-aligned
// rectangle (a figure of four corners joined by lines, the first repeated or
// not): exactly those Coverage::fill sets, found without drawing, which
// matters for the page-sized clips forms and cells make. False for any other
// path.
bool filled_rectangle(PATHOBJ *ppo, RECTL &pixels);

// The device pixels a path's points lie on, grown by margin pixels each
// way; empty for a path without points or one the engine did not make.
RECTL path_pixel_bounds(PATHOBJ *ppo, double margin);

}  // namespace eng
