// Coverage by cairo: the path goes into a one-bit cairo image of the strip,
// shifted half a pixel so that cairo's sampling at pixel centres meets the
// engine's pixel centres at whole coordinates, and is filled or stroked
// without antialiasing.
#include "raster.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "far_path.hpp"
#include "path.hpp"
#include "pen.hpp"
#include "pixels.hpp"
#include "plat/engine/draw.h"

namespace eng {

namespace {

// The context of one rendering, released on every path.
class Canvas final : private PathSink {
 public:
  // A tile of the coverage: its first row starts at bits, rows are words
  // apart.
  Canvas(uint32_t *bits, size_t words, const RECTL &tile) {
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(bits), CAIRO_FORMAT_A1,
                                                   tile.right - tile.left, tile.bottom - tile.top,
                                                   static_cast<int>(words * 4));
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    dx_ = 0.5 - tile.left;
    dy_ = 0.5 - tile.top;
    tile_ = tile;
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;
  cairo_t *get() const { return cr_; }

  // Adds the path in tile coordinates. A path reaching beyond the
  // rasteriser's range is cut to a window reach pixels around the tile when
  // may_cut (what is drawn there stays the same), else refused
  // (ERROR_INVALID_PARAMETER); ERROR_NOT_ENOUGH_MEMORY.
  bool add_path(PATHOBJ *ppo, bool close_all, double reach, bool may_cut) {
    cairo_new_path(cr_);
    RECTFX b;
    PATHOBJ_vGetBounds(ppo, &b);
    const auto near = [](double v) { return std::fabs(v) <= kRasterReach; };
    if (!near(b.xLeft / 16.0 + dx_) || !near(b.xRight / 16.0 + dx_) || !near(b.yTop / 16.0 + dy_) ||
        !near(b.yBottom / 16.0 + dy_)) {
      if (!may_cut) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      const double margin = std::min(reach + 2, kRasterReach / 4);
      const Window window{tile_.left - margin, tile_.top - margin, tile_.right + margin, tile_.bottom + margin};
      if (cut_path(ppo, window, close_all, *this)) return true;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    struct Near {
      Canvas &canvas;
      bool close_all;
      bool begin(POINTFIX p) {
        double x, y;
        return canvas.place(p, x, y) && (cairo_move_to(canvas.cr_, x, y), true);
      }
      bool line(POINTFIX p) {
        double x, y;
        return canvas.place(p, x, y) && (cairo_line_to(canvas.cr_, x, y), true);
      }
      bool curve(POINTFIX p1, POINTFIX p2, POINTFIX p3) {
        double x1, y1, x2, y2, x3, y3;
        if (!canvas.place(p1, x1, y1) || !canvas.place(p2, x2, y2) || !canvas.place(p3, x3, y3)) return false;
        cairo_curve_to(canvas.cr_, x1, y1, x2, y2, x3, y3);
        return true;
      }
      bool end(bool closed) {
        if (closed || close_all) cairo_close_path(canvas.cr_);
        return true;
      }
    } near_path{*this, close_all};
    return walk_path(ppo, near_path);
  }

  // True when cairo drew; else the last error is set.
  bool succeeded() const {
    const cairo_status_t status = cairo_status(cr_);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    SetLastError(status == CAIRO_STATUS_NO_MEMORY ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return false;
  }

 private:
  bool place(POINTFIX p, double &x, double &y) const {
    x = p.x / 16.0 + dx_;
    y = p.y / 16.0 + dy_;
    if (std::fabs(x) <= kRasterReach && std::fabs(y) <= kRasterReach) return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }

  void move(Point p) override { cairo_move_to(cr_, p.x + dx_, p.y + dy_); }
  void line(Point p) override { cairo_line_to(cr_, p.x + dx_, p.y + dy_); }
  void close() override { cairo_close_path(cr_); }

  cairo_surface_t *surface_;
  cairo_t *cr_;
  double dx_, dy_;
  RECTL tile_;
};

cairo_line_join_t join_of(ULONG join) {
  return join == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL : join == JOIN_MITER ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND;
}

cairo_line_cap_t cap_of(ULONG cap) {
  return cap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE : cap == ENDCAP_BUTT ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND;
}

void stroke_geometric(cairo_t *cr, const Pen &pen) {
  const Matrix &m = pen.matrix;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.m11, m.m12, m.m21, m.m22, 0, 0);
  cairo_set_matrix(cr, &matrix);
  cairo_set_line_width(cr, pen.width);
  cairo_set_line_join(cr, join_of(pen.join));
  cairo_set_line_cap(cr, cap_of(pen.cap));
  cairo_set_miter_limit(cr, pen.miter_limit);
  if (!pen.dashes.empty()) cairo_set_dash(cr, pen.dashes.data(), static_cast<int>(pen.dashes.size()), pen.offset);
  cairo_stroke(cr);
}

// A cosmetic pen: each line of the flattened path on its own, one pixel
// wide, moved back along itself by a sliver so that the pixel at its start
// is drawn and the one at its end is left to the next line (a pixel centre
// on the end of a line or dash would otherwise fall either way). A style
// is counted along each line's major axis: it is stretched to the line's
// slope and carried on from line to line. False with
// ERROR_NOT_ENOUGH_MEMORY.
bool stroke_cosmetic(cairo_t *cr, const Pen &pen) {
  constexpr double kSliver = 1.0 / 64;
  cairo_path_t *flat = cairo_copy_path_flat(cr);
  cairo_new_path(cr);
  Vec<double> scaled;
  if (flat->status != CAIRO_STATUS_SUCCESS || !scaled.assign_zero(pen.dashes.size())) {
    cairo_path_destroy(flat);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const size_t n = pen.dashes.size();
  double period = 0;
  for (size_t k = 0; k < n; ++k) period += pen.dashes[k];
  double state = pen.offset, start_x = 0, start_y = 0, x = 0, y = 0;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t *d = &flat->data[i];
    if (d->header.type == CAIRO_PATH_MOVE_TO) {
      x = start_x = d[1].point.x, y = start_y = d[1].point.y;
      continue;
    }
    const bool close = d->header.type == CAIRO_PATH_CLOSE_PATH;
    const double to_x = close ? start_x : d[1].point.x, to_y = close ? start_y : d[1].point.y;
    const double ax = std::fabs(to_x - x), ay = std::fabs(to_y - y);
    const double major = std::max(ax, ay), length = std::hypot(ax, ay);
    if (major > 0) {
      const double back_x = (to_x - x) / length * kSliver, back_y = (to_y - y) / length * kSliver;
      if (n != 0) {
        const double unit = ax >= ay ? pen.unit_x : pen.unit_y;
        const double stretch = length / major * unit;
        for (size_t k = 0; k < n; ++k) scaled[k] = pen.dashes[k] * stretch;
        cairo_set_dash(cr, scaled.data(), static_cast<int>(n), state * stretch);
        state = std::fmod(state + major / unit, period);
      }
      cairo_move_to(cr, x - back_x, y - back_y);
      cairo_line_to(cr, to_x - back_x, to_y - back_y);
      if (n != 0) cairo_stroke(cr);  // each line with its own style; solid ones all at once
    }
    x = to_x, y = to_y;
  }
  if (n == 0) cairo_stroke(cr);
  cairo_path_destroy(flat);
  return true;
}

}  // namespace

template <typename Draw>
bool Coverage::each_tile(Draw &&draw) {
  for (LONG left = area_.left; left < area_.right; left += kMaxTileSide) {
    const RECTL tile{left, area_.top, std::min(area_.right, left + kMaxTileSide), area_.bottom};
    Canvas canvas(bits_.data() + static_cast<size_t>(left - area_.left) / 32, words_, tile);
    if (!draw(canvas)) return false;
  }
  return true;
}

bool Coverage::prepare(const RECTL &area) {
  area_ = area;
  words_ = static_cast<size_t>(area.right - area.left + 31) / 32;
  return bits_.assign_zero(words_ * static_cast<size_t>(area.bottom - area.top));
}

bool Coverage::fill(PATHOBJ *ppo, bool winding, const RECTL &area) {
  if (!prepare(area)) return false;
  return each_tile([&](Canvas &canvas) {
    if (!canvas.add_path(ppo, true, 1, true)) return false;
    cairo_set_fill_rule(canvas.get(), winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(canvas.get());
    return canvas.succeeded();
  });
}

bool Coverage::stroke(PATHOBJ *ppo, const Pen &pen, const RECTL &area) {
  if (!prepare(area)) return false;
  return each_tile([&](Canvas &canvas) {
    cairo_t *cr = canvas.get();
    if (!canvas.add_path(ppo, false, pen_reach(pen), pen.dashes.empty())) return false;
    if (!pen.cosmetic) {
      stroke_geometric(cr, pen);
    } else {
      cairo_set_line_width(cr, 1);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      if (!stroke_cosmetic(cr, pen)) return false;
    }
    return canvas.succeeded();
  });
}

namespace {

// Gathers the corners of a path that is one figure of lines.
struct Corners {
  POINTFIX points[5];
  int count = 0;
  int figures = 0;
  bool begin(const POINTFIX &p) {
    count = 0;
    return ++figures == 1 && line(p);
  }
  bool line(const POINTFIX &p) {
    if (count > 0 && p.x == points[count - 1].x && p.y == points[count - 1].y) return true;
    if (count == 5) return false;
    points[count++] = p;
    return true;
  }
  bool curve(const POINTFIX &, const POINTFIX &, const POINTFIX &) { return false; }
  bool end(bool) { return true; }
};

// The first whole coordinate at or above v sixteenths.
LONG whole_at_or_above(FIX v) { return static_cast<LONG>(std::ceil(v / 16.0)); }

}  // namespace

bool filled_rectangle(PATHOBJ *ppo, RECTL &pixels) {
  Corners c;
  if (!walk_path(ppo, c) || c.figures != 1) return false;
  if (c.count == 5) {
    if (c.points[4].x != c.points[0].x || c.points[4].y != c.points[0].y) return false;
    c.count = 4;
  }
  if (c.count != 4) return false;
  const POINTFIX *p = c.points;
  const bool across_first = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down_first = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across_first && !down_first) return false;
  // Pixel centres lie at whole coordinates; cairo sets those on the left and
  // top edges and leaves those on the right and bottom ones.
  pixels = RECTL{whole_at_or_above(std::min(p[0].x, p[2].x)), whole_at_or_above(std::min(p[0].y, p[2].y)),
                 whole_at_or_above(std::max(p[0].x, p[2].x)), whole_at_or_above(std::max(p[0].y, p[2].y))};
  return true;
}

RECTL path_pixel_bounds(PATHOBJ *ppo, double margin) {
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  PATHOBJ_vEnumStart(ppo);
  PATHDATA first;
  PATHOBJ_bEnum(ppo, &first);
  if (first.count == 0) return RECTL{0, 0, 0, 0};
  const double grow = std::min(std::ceil(margin) + 1, double{INT32_MAX});
  const auto edge = [grow](double v, double sign) {
    return static_cast<LONG>(std::clamp(v + sign * grow, double{INT32_MIN}, double{INT32_MAX}));
  };
  return RECTL{edge(std::floor(b.xLeft / 16.0), -1), edge(std::floor(b.yTop / 16.0), -1),
               edge(std::ceil(b.xRight / 16.0) + 1, 1), edge(std::ceil(b.yBottom / 16.0) + 1, 1)};
}

}  // namespace eng
