// The drawing records on the canvas (see page_canvas.hpp): each record's
// shape in page pixels, read from its bytes alone (a check keeps no
// items). Records too short for their layout draw nothing: the checker
// reports them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "bytes.hpp"
#include "cairo_memory.hpp"
#include "canvas_state.hpp"
#include "glyph.hpp"
#include "page_canvas.hpp"

namespace melv::dump {

namespace {

// Coordinates farther than this from the page's origin, in page pixels,
// are not drawn: cairo's fixed point holds them at every scale a picture
// has.
constexpr double kCanvasReach = 2'000'000.0;
// Images are read into at most this many pixels: a larger one as the
// averages of blocks of its pixels.
constexpr std::uint64_t kMaxSourcePixels = 16'000'000;
// Blocks averaged for the canvas are at most this many pixels a side
// (past that, cairo's filter reduces what is left).
constexpr double kMostBlockSide = 64;
// A 1-bit image's blocks of up to this many pixels take their colours
// from a table of the counts of their set pixels.
constexpr std::uint64_t kMostCountedBlock = 4096;
// A glyph bitmap's mask, and all the page's glyphs the cache keeps.
constexpr std::uint64_t kMaxGlyphPixels = 4'000'000;
constexpr std::uint64_t kMaxKeptGlyphBytes = 64'000'000;

bool Within(double v) { return std::fabs(v) <= kCanvasReach; }

// The two-operand table of a plain copy of the source.
constexpr unsigned kCopyTable = 0b1100;

// Whether every colour of a palette of `bpp`-bit pixels is a grey.
bool GreyPalette(const std::uint8_t *colours, unsigned bpp) {
  for (unsigned k = 0; k < (1u << bpp); ++k)
    if (colours[3 * k] != colours[3 * k + 1] || colours[3 * k] != colours[3 * k + 2]) return false;
  return true;
}

// An image record's rows: pixels of `bpp` bits (24: B, G, R), through the
// palette's R, G, B when it has one, else grey levels.
struct ImageRows {
  const Record &record;  // its rows read where they lie, one at a time
  std::uint64_t data_at;
  std::uint64_t row_bytes;
  unsigned bpp;
  const std::uint8_t *colours;  // null: no palette
  // Row y's bytes, valid until the next row is read.
  const std::uint8_t *row(std::int64_t y) const {
    return record.read(data_at + static_cast<std::uint64_t>(y) * row_bytes, static_cast<std::size_t>(row_bytes)).data();
  }
  // Pixel x of `row` as 0x00RRGGBB.
  std::uint32_t pixel(const std::uint8_t *row, std::int64_t x) const {
    const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
    if (bpp == 24) {
      const std::uint8_t *p = row + bit / 8;
      return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    return colour_of((row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
  }
  // A pixel value of fewer than 24 bits as 0x00RRGGBB.
  std::uint32_t colour_of(unsigned value) const {
    if (colours != nullptr) {
      const std::uint8_t *c = colours + value * 3;
      return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
    }
    return value * 255 / ((1u << bpp) - 1) * 0x010101u;
  }
  // Adds to sums[3 x i] the set bits of a 1-bit row's pixels [x + i x
  // step, x + (i + 1) x step), i < blocks: by a table (the processor's own
  // count is not assumed), whole bytes at once where blocks are, else by
  // the counts of the row's bytes summed from the first (in `counts`).
  void add_ones(const std::uint8_t *row, std::int64_t x, std::int64_t step, int blocks, std::uint64_t *sums,
                std::vector<std::uint32_t> &counts) const {
    static constexpr auto kSet = [] {
      std::array<std::uint8_t, 256> table{};
      for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::popcount(i));
      return table;
    }();
    if (x % 8 == 0 && step % 8 == 0) {
      const std::uint8_t *byte = row + x / 8;
      const auto bytes = static_cast<std::size_t>(step / 8);
      for (int i = 0; i < blocks; ++i, byte += bytes) {
        std::uint64_t set = 0;
        for (std::size_t k = 0; k < bytes; ++k) set += kSet[byte[k]];
        sums[3 * static_cast<std::size_t>(i)] += set;
      }
      return;
    }
    // counts[k]: the set bits of the bytes before byte first + k; the bits
    // before bit `at` are those and the top at % 8 of its own byte.
    const auto first = static_cast<std::uint64_t>(x) / 8;
    const std::uint64_t last = (static_cast<std::uint64_t>(x + step * blocks) + 7) / 8;
    counts.resize(static_cast<std::size_t>(last - first + 1));
    counts[0] = 0;
    for (std::uint64_t k = first; k < last; ++k)
      counts[static_cast<std::size_t>(k - first + 1)] = counts[static_cast<std::size_t>(k - first)] + kSet[row[k]];
    const auto before = [&](std::uint64_t at) -> std::uint64_t {
      const std::uint32_t whole = counts[static_cast<std::size_t>(at / 8 - first)];
      return at % 8 == 0 ? whole : whole + kSet[row[at / 8] >> (8 - at % 8)];
    };
    auto at = static_cast<std::uint64_t>(x);
    std::uint64_t from = before(at);
    for (int i = 0; i < blocks; ++i) {
      at += static_cast<std::uint64_t>(step);
      const std::uint64_t to = before(at);
      sums[3 * static_cast<std::size_t>(i)] += to - from;
      from = to;
    }
  }
};

// Pixel (x, y) of `out` the rounded average of the image's step x step
// pixels from (sx + x x step, sy + y x step); a 1-bit image by counting its
// set bits, a byte at a time.
void AverageBlocks(const ImageRows &image, std::int64_t sx, std::int64_t sy, std::int64_t step, int sw, int sh,
                   std::uint8_t *out, int stride) {
  const auto n = static_cast<std::uint64_t>(step * step);
  const auto mean = [n](const std::uint64_t *sum) {
    return static_cast<std::uint32_t>((sum[0] + n / 2) / n) << 16 | static_cast<std::uint32_t>((sum[1] + n / 2) / n) << 8 |
           static_cast<std::uint32_t>((sum[2] + n / 2) / n);
  };
  // A 1-bit block's colour from its count of set pixels: theirs and the
  // clear pixels' colours in their share, each count's worked out once
  // where the counts are few.
  const std::uint32_t c0 = image.bpp == 1 ? image.colour_of(0) : 0, c1 = image.bpp == 1 ? image.colour_of(1) : 0;
  const auto mixed = [&](std::uint64_t set) {
    std::uint64_t sum[3];
    for (int c = 0; c < 3; ++c) sum[c] = set * (c1 >> (16 - 8 * c) & 0xFF) + (n - set) * (c0 >> (16 - 8 * c) & 0xFF);
    return mean(sum);
  };
  std::vector<std::uint32_t> by_count;
  if (image.bpp == 1 && n <= kMostCountedBlock)
    for (std::uint64_t set = 0; set <= n; ++set) by_count.push_back(mixed(set));
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(sw) * 3);
  std::vector<std::uint32_t> counts;
  for (int y = 0; y < sh; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::int64_t y_in = sy + y * step; y_in < sy + (y + 1) * step; ++y_in) {
      const std::uint8_t *row = image.row(y_in);
      if (image.bpp == 1) {
        image.add_ones(row, sx, step, sw, sums.data(), counts);
        continue;
      }
      for (int x = 0; x < sw; ++x) {
        std::uint64_t *sum = sums.data() + static_cast<std::size_t>(x) * 3;
        const std::int64_t from = sx + x * step;
        for (std::int64_t k = 0; k < step; ++k) {
          const std::uint32_t p = image.pixel(row, from + k);
          sum[0] += p >> 16 & 0xFF, sum[1] += p >> 8 & 0xFF, sum[2] += p & 0xFF;
        }
      }
    }
    auto *line = reinterpret_cast<std::uint32_t *>(out + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < sw; ++x) {
      const std::uint64_t *sum = sums.data() + static_cast<std::size_t>(x) * 3;
      line[x] = image.bpp != 1 ? mean(sum) : by_count.empty() ? mixed(sum[0]) : by_count[sum[0]];
    }
  }
}

// A point of a figure, in pixels.
struct Point {
  double x, y;
};

// cairo's rasteriser loses its way along an edge from this far out (some
// 130,000 surface pixels): a filled figure reaching past it is cut to the
// page's neighbourhood first.
constexpr double kExactReach = 50000.0;

// The closed polygon cut to the rectangle [x0, x1] x [y0, y1], an edge of
// the rectangle at a time: what it covers within is unchanged.
std::vector<Point> CutTo(std::vector<Point> polygon, double x0, double y0, double x1, double y1) {
  const auto cut = [&](auto inside, auto cross) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point &a = polygon[(i + polygon.size() - 1) % polygon.size()], &b = polygon[i];
      if (inside(b)) {
        if (!inside(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    polygon.swap(out);
  };
  const auto at_x = [](double x) {
    return [x](const Point &a, const Point &b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  const auto at_y = [](double y) {
    return [y](const Point &a, const Point &b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  cut([&](const Point &p) { return p.x >= x0; }, at_x(x0));
  cut([&](const Point &p) { return p.x <= x1; }, at_x(x1));
  cut([&](const Point &p) { return p.y >= y0; }, at_y(y0));
  cut([&](const Point &p) { return p.y <= y1; }, at_y(y1));
  return polygon;
}

// The figures of a path record from byte `at` of its bytes `r`, points in
// 1/16 pixel moved by (dx, dy) pixels: each figure's first point, then its
// elements, a line's end or a curve's two control points and end. A record
// that ends within a figure ends it and the figures (the checker says
// where).
class FigureReader {
 public:
  FigureReader(Bytes r, std::size_t at, double dx, double dy) : r_(r), at_(at), dx_(dx), dy_(dy) {}
  // The next figure's first point; false after the last.
  bool figure(Point &first) {
    if (ended_ || r_.size() < 12 || at_ > r_.size() - 12) return false;
    left_ = u32_at(r_, at_);
    first = point(at_ + 4);
    at_ += 12;
    return true;
  }
  // The figure's next element in `p` (three points for a curve, else the
  // line's end in p[0]); false at its end.
  bool element(bool &curve, Point (&p)[3]) {
    if (left_ == 0 || ended_) return false;
    const std::uint32_t type = u32_at(r_, at_);
    const std::size_t need = type == 1 ? 28 : 12;
    if (at_ + need > r_.size() || type > 1) {
      ended_ = true;
      return false;
    }
    curve = type == 1;
    for (std::size_t k = 0, q = at_ + 4; q < at_ + need; ++k, q += 8) p[k] = point(q);
    at_ += need;
    --left_;
    return true;
  }
  // Whether the record ended within the figure read last.
  bool ended() const { return ended_; }

 private:
  Point point(std::size_t p) const { return Point{i32_at(r_, p) / 16.0 + dx_, i32_at(r_, p + 4) / 16.0 + dy_}; }

  Bytes r_;
  std::size_t at_;
  double dx_, dy_;
  std::uint32_t left_ = 0;  // elements left of the figure
  bool ended_ = false;
};

// Adds the figures from byte `at` of `r` to the current path, points in
// 1/16 pixel moved by (dx, dy) pixels, each figure closed when `close`;
// false when a point lies beyond reach (nothing should then be drawn). A
// figure of a fill (`page` given: the page's size) reaching far out is cut
// to the page and a page's width and height around it.
bool AddFigures(cairo_t *cr, Bytes r, std::size_t at, double dx, double dy, bool close,
                const Point *page = nullptr) {
  FigureReader figures(r, at, dx, dy);
  std::vector<Point> points, polygon;  // a figure's points; as lines
  std::vector<bool> curves;           // each element's kind
  Point first{}, p[3];
  bool curve = false;
  while (figures.figure(first)) {
    points.assign(1, first);
    curves.clear();
    while (figures.element(curve, p)) {
      points.insert(points.end(), p, p + (curve ? 3 : 1));
      curves.push_back(curve);
    }
    const bool ended = figures.ended();
    bool far = false;
    for (const Point &q : points) {
      if (!Within(q.x) || !Within(q.y)) return false;
      far = far || std::fabs(q.x) > kExactReach || std::fabs(q.y) > kExactReach;
    }
    if (!far || page == nullptr) {
      cairo_move_to(cr, points[0].x, points[0].y);
      for (std::size_t e = 0, k = 1; e < curves.size(); k += curves[e] ? 3 : 1, ++e)
        if (curves[e])
          cairo_curve_to(cr, points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, points[k + 2].x,
                         points[k + 2].y);
        else
          cairo_line_to(cr, points[k].x, points[k].y);
      if (close && !ended) cairo_close_path(cr);
    } else {
      // As lines (a curve in sixteen), cut to the page and a page's width
      // and height around it.
      polygon.assign(1, points[0]);
      for (std::size_t e = 0, k = 1; e < curves.size(); k += curves[e] ? 3 : 1, ++e) {
        if (!curves[e]) {
          polygon.push_back(points[k]);
          continue;
        }
        const Point &p0 = points[k - 1], &p1 = points[k], &p2 = points[k + 1], &p3 = points[k + 2];
        for (int step = 1; step <= 16; ++step) {
          const double t = step / 16.0, u = 1 - t;
          polygon.push_back(Point{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                  u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
      }
      const std::vector<Point> cut = CutTo(polygon, -page->x, -page->y, 2 * page->x, 2 * page->y);
      for (std::size_t k = 0; k < cut.size(); ++k)
        k == 0 ? cairo_move_to(cr, cut[k].x, cut[k].y) : cairo_line_to(cr, cut[k].x, cut[k].y);
      if (!cut.empty()) cairo_close_path(cr);
    }
    if (ended) return true;
  }
  return true;
}

// A stroke of more elements than this is drawn a piece of as many at a
// time: cairo's stroke of one long path (a plot of millions of points) is
// one call that nothing stops, and costs far more than its pieces do.
constexpr std::size_t kPieceElements = 1024;

// Whether the figures from byte `at` of `r` hold more elements than a piece.
bool LongStroke(Bytes r, std::size_t at) { return r.size() > at + 12 * (kPieceElements + 1); }

// Whether every point of the figures from byte `at` of `r`, moved by `d`,
// lies within reach.
bool FiguresWithin(Bytes r, std::size_t at, double d) {
  FigureReader figures(r, at, d, d);
  Point first{}, p[3];
  bool curve = false;
  while (figures.figure(first)) {
    if (!Within(first.x) || !Within(first.y)) return false;
    while (figures.element(curve, p))
      for (int k = 0; k < (curve ? 3 : 1); ++k)
        if (!Within(p[k].x) || !Within(p[k].y)) return false;
  }
  return true;
}

// The figures from byte `at` of `r` as AddFigures adds them (moved by `d`
// pixels, closed when `close`), handed to `stroke` a piece of at most
// kPieceElements elements at a time as the current path, with the length
// of its figure before it (for its dashes to go on); each piece begins at
// the point the last one ended. False when `stroke` says to stop.
template <class Stroke>
bool StrokePieces(cairo_t *cr, Bytes r, std::size_t at, double d, bool close, Stroke &&stroke) {
  FigureReader figures(r, at, d, d);
  Point first{}, p[3];
  bool curve = false;
  while (figures.figure(first)) {
    Point last = first;
    double before = 0, length = 0;
    std::size_t in_piece = 0;
    cairo_new_path(cr);
    cairo_move_to(cr, first.x, first.y);
    while (figures.element(curve, p)) {
      const Point &end = p[curve ? 2 : 0];
      if (curve) {
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, end.x, end.y);
        length += std::hypot(p[0].x - last.x, p[0].y - last.y) + std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) +
                  std::hypot(end.x - p[1].x, end.y - p[1].y);
      } else {
        cairo_line_to(cr, end.x, end.y);
        length += std::hypot(end.x - last.x, end.y - last.y);
      }
      last = end;
      if (++in_piece < kPieceElements) continue;
      if (!stroke(before)) return false;
      before = length;
      in_piece = 0;
      cairo_new_path(cr);
      cairo_move_to(cr, last.x, last.y);
    }
    if (close && !figures.ended()) {
      cairo_line_to(cr, first.x, first.y);
      ++in_piece;
    }
    if (in_piece != 0 && !stroke(before)) return false;
    cairo_new_path(cr);
  }
  return true;
}

// The page rectangle [left, right) x [top, bottom) as the current path,
// its sides kept within reach (what lies beyond shows nothing).
void AddRectangle(cairo_t *cr, double left, double top, double right, double bottom) {
  left = std::clamp(left, -kCanvasReach, kCanvasReach);
  right = std::clamp(right, -kCanvasReach, kCanvasReach);
  top = std::clamp(top, -kCanvasReach, kCanvasReach);
  bottom = std::clamp(bottom, -kCanvasReach, kCanvasReach);
  if (right > left && bottom > top) cairo_rectangle(cr, left, top, right - left, bottom - top);
}

// The cairo dashes of a pen's 32-bit mask (bit 31 first, 1 a dash) from
// phase `phase`, `unit` pixels a bit; none for a solid mask.
void SetDashes(cairo_t *cr, std::uint32_t mask, unsigned phase, double unit) {
  if (mask == 0xFFFFFFFFu) {
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  const auto bit = [mask](unsigned position) { return (mask >> (31 - position % 32)) & 1u; };
  // cairo's dashes start with a dash: from the first dash after a gap.
  unsigned first = 0;
  while (!(bit(first) && !bit(first + 31))) ++first;
  double dashes[32];
  int count = 0;
  for (unsigned p = 0; p < 32;) {
    unsigned run = 0;
    const unsigned value = bit(first + p);
    while (p < 32 && bit(first + p) == value) ++run, ++p;
    dashes[count++] = run * unit;
  }
  cairo_set_dash(cr, dashes, count, ((phase + 32 - first) % 32) * unit);
}

}  // namespace

void PageCanvas::on_rectangle(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 24) return;
  const std::uint8_t kind = u8_at(r, 2);
  cairo_new_path(cr_);
  AddRectangle(cr_, i32_at(r, 8), i32_at(r, 12), i32_at(r, 16), i32_at(r, 20));
  // Kind 6 has the clip's form: a clip, as kind 5.
  if (kind == 5 || kind == 6) {
    set_clip_path();
    state_->clip_is_rect = true;
    const double sides[4] = {static_cast<double>(i32_at(r, 8)), static_cast<double>(i32_at(r, 12)),
                             static_cast<double>(i32_at(r, 16)), static_cast<double>(i32_at(r, 20))};
    std::copy(sides, sides + 4, state_->clip_rect);
    return;
  }
  if (kind != 1 || r.size() < 40) return;
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  paint(Shape{}, Source::brush);
}

void PageCanvas::on_spans(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 24) return;
  // Spans are rows the printer fills with the brush: from x0 to x1 both
  // included.
  const bool wide = u8_at(r, 2) & 0x10;
  const std::size_t span = wide ? 12 : 6;
  cairo_new_path(cr_);
  for (std::size_t at = 24; at + span <= r.size(); at += span) {
    const double y = wide ? i32_at(r, at) : i16_at(r, at);
    const double x0 = wide ? i32_at(r, at + 4) : i16_at(r, at + 2);
    const double x1 = wide ? i32_at(r, at + 8) : i16_at(r, at + 4);
    AddRectangle(cr_, x0, y, x1 + 1, y + 1);
  }
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  paint(Shape{}, Source::brush);
}

void PageCanvas::on_path(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 28) return;
  const std::uint8_t mode = u8_at(r, 2) & 0x07;
  // Which figures are closed the record does not say apart: the flag
  // closes them all (a stroke's record holds one figure when any is).
  const bool closed = u8_at(r, 2) & 0x08;
  const Point page{static_cast<double>(width_), static_cast<double>(height_)};
  const auto figures = [&](double offset) {
    cairo_new_path(cr_);
    // Fills and clips close their figures whatever the flag: those reaching
    // far out may be cut.
    if (AddFigures(cr_, r, 28, offset, offset, closed, mode >= 1 && mode <= 5 && offset == 0 ? &page : nullptr))
      return true;
    cairo_new_path(cr_);
    note("path reaching beyond the page's range");
    return false;
  };
  if (mode == 5) {
    // A complex clip is sent again before each drawing it bounds: the same
    // clip as the one in force changes nothing (cairo's masks of them are
    // costly to make).
    const std::string_view clip(reinterpret_cast<const char *>(r.data()) + 8, r.size() - 8);
    if (state_->clip_path != nullptr && !state_->clip_is_rect && state_->clip_bytes == clip) return;
    if (!figures(0)) return;
    set_clip_path();
    state_->clip_bytes.assign(clip);
    return;
  }
  if (mode >= 1 && mode <= 4) {
    if (!figures(0)) return;
    cairo_set_fill_rule(cr_, mode == 1 || mode == 3 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    paint(Shape{}, Source::brush);
  }
  if (mode != 0 && mode != 3 && mode != 4) return;
  const State &s = *state_;
  if (s.dash_mask == 0) return;  // a pen of gaps only
  cairo_set_line_width(cr_, s.width);
  cairo_set_line_cap(cr_, s.cap);
  cairo_set_line_join(cr_, s.join);
  cairo_set_miter_limit(cr_, s.miter_limit);
  SetDashes(cr_, s.dash_mask, s.dash_phase, s.dash_unit);
  Shape stroke;
  stroke.stroke = true;
  const Source pen = mode == 0 ? Source::pen : Source::extra;
  // A pen is centred on its pixels: a one-pixel line at y covers row y.
  if (LongStroke(r, 28) && s.rop == 0xCC) {
    // Laid over the page in pieces, each painted as the whole would be where
    // it alone covers the page: the pieces' ends meet, and their joins
    // there are their caps.
    if (!FiguresWithin(r, 28, 0.5)) {
      note("path reaching beyond the page's range");
      return;
    }
    std::vector<double> dashes(static_cast<std::size_t>(cairo_get_dash_count(cr_)));
    double offset = 0;
    cairo_get_dash(cr_, dashes.data(), &offset);
    StrokePieces(cr_, r, 28, 0.5, closed, [&](double before) {
      if (!dashes.empty()) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), offset + before);
      paint(stroke, pen);
      return !DrawingStops();
    });
    return;
  }
  if (!figures(0.5)) return;
  paint(stroke, pen);
}

void PageCanvas::on_image(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 56) return;
  const std::uint8_t flags = u8_at(r, 2);
  const unsigned format = flags & 0x0F;
  const unsigned bpp = format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
  const bool blit = flags & 0x80;
  const std::int64_t sx = i32_at(r, 24), sy = i32_at(r, 28);
  const std::int64_t pixels = u32_at(r, 32), rows = u32_at(r, 36);
  const std::int64_t left = i32_at(r, 40), top = i32_at(r, 44), w = i32_at(r, 48), h = i32_at(r, 52);
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || !Within(static_cast<double>(left)) || !Within(static_cast<double>(top)))
    return;
  const std::uint8_t rop = state_->rop;
  // The ROP's operands: the image, the brush and the page. One that reads
  // the image and not the brush paints the image; one that reads the brush
  // and not the image paints the brush over the destination.
  const bool reads_brush = ((rop >> 4) ^ rop) & 0x0F, reads_image = ((rop >> 2) ^ rop) & 0x33;
  if (reads_brush && reads_image) {
    char name[40];
    std::snprintf(name, sizeof name, "image under ROP 0x%02X", rop);
    note(name);
    return;
  }
  unsigned table = 0;
  for (unsigned bit = 0; bit < 4; ++bit)
    table |= ((rop >> (reads_brush ? (bit >> 1) << 2 | (bit & 1) : bit)) & 1u) << bit;
  if (reads_brush) {
    cairo_new_path(cr_);
    AddRectangle(cr_, static_cast<double>(left), static_cast<double>(top), static_cast<double>(left + w),
                 static_cast<double>(top + h));
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_pattern_t *brush = brush_pattern();
    paint_table(Shape{}, brush, table);
    cairo_pattern_destroy(brush);
    return;
  }
  // The source pixels the destination shows: a bit-block copy shows them
  // one to one from the source point, any other image the rows sent from
  // the source point on, scaled to the destination. A record short of the
  // rows it claims (the checker's fault) shows what it holds one to one:
  // nothing is scaled from sizes its bytes do not back.
  const bool palette = bpp < 24 && !(flags & 0x20);
  const std::uint64_t data_at = 56 + (palette ? std::uint64_t{3} << bpp : 0);
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(pixels) * bpp + 31) / 32 * 4;
  if (data_at > record.size() || row_bytes == 0) return;
  const std::uint64_t avail = record.size() - data_at;
  const bool whole = mul_saturated(row_bytes, static_cast<std::uint64_t>(rows)) <= avail;
  std::int64_t used_w = pixels - sx, used_h = static_cast<std::int64_t>(rows) - sy;
  if (!whole) {
    // The pixels of the first row the bytes hold, and the rows holding them.
    used_w = std::min<std::int64_t>(used_w, static_cast<std::int64_t>(std::min<std::uint64_t>(avail, row_bytes) * 8 / bpp) - sx);
    const std::uint64_t span = (static_cast<std::uint64_t>(sx + std::max<std::int64_t>(used_w, 0)) * bpp + 7) / 8;
    used_h = span > avail ? 0 : static_cast<std::int64_t>(std::min<std::uint64_t>((avail - span) / row_bytes + 1, rows)) - sy;
  }
  const bool one_to_one = blit || !whole;
  if (one_to_one) used_w = std::min(used_w, w), used_h = std::min(used_h, h);
  if (used_w <= 0 || used_h <= 0) return;
  const double shown_w = one_to_one ? static_cast<double>(used_w) : static_cast<double>(w);
  const double shown_h = one_to_one ? static_cast<double>(used_h) : static_cast<double>(h);
  // A source larger than the canvas needs is read as the averages of
  // blocks of step x step pixels (a 1-bit scan's thin lines stay grey
  // rather than fall between the pixels read), as many as the canvas
  // shows of it where that is fewer.
  std::int64_t step = 1;
  while (static_cast<std::uint64_t>(used_w / step) * static_cast<std::uint64_t>(used_h / step) > kMaxSourcePixels) ++step;
  if (step > 1) {
    const double across = static_cast<double>(used_w) / std::max(1.0, shown_w * frame_.scale_x);
    const double down = static_cast<double>(used_h) / std::max(1.0, shown_h * frame_.scale_y);
    // A hair over a whole number counts as it (a 1200-dpi scan onto 600-dpi
    // dots, its edge a pixel short): its blocks then fall on whole bytes.
    step = std::max(step, static_cast<std::int64_t>(std::min({across, down, kMostBlockSide}) + 0.01));
  }
  const int sw = static_cast<int>(std::max<std::int64_t>(1, used_w / step));
  const int sh = static_cast<int>(std::max<std::int64_t>(1, used_h / step));
  const std::uint8_t *colours = palette ? r.data() + 56 : nullptr;
  const ImageRows image{record, data_at, row_bytes, bpp, colours};
  // Rows [first, first + count) of the source, as the canvas reads it.
  const auto fill = [&](int first, int count, std::uint8_t *data, int stride) {
    if (step > 1) return AverageBlocks(image, sx, sy + first * step, step, sw, count, data, stride);
    for (int y = 0; y < count; ++y) {
      auto *out = reinterpret_cast<std::uint32_t *>(data + static_cast<std::ptrdiff_t>(y) * stride);
      const std::uint8_t *row = image.row(sy + first + y);
      for (int x = 0; x < sw; ++x) out[x] = image.pixel(row, sx + x);
    }
  };
  // Reduced, each canvas pixel the average of the source under it;
  // enlarged, each source pixel a block, as the printer repeats it.
  const bool reduced = shown_w / sw * frame_.scale_x < 1 || shown_h / sh * frame_.scale_y < 1;
  const cairo_filter_t filter = reduced ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
  if (table == kCopyTable && bpp != 24 && (colours == nullptr || GreyPalette(colours, bpp)) &&
      Within(static_cast<double>(left) + shown_w) && Within(static_cast<double>(top) + shown_h) &&
      image_on_plane({static_cast<double>(left), static_cast<double>(top), shown_w, shown_h, sw, sh, filter}, fill))
    return;
  cairo_surface_t *source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
  if (const cairo_status_t status = cairo_surface_status(source); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(source);
    ThrowIfNoMemory(status);
    note("image too large to read");
    return;
  }
  cairo_surface_flush(source);
  std::uint8_t *data = cairo_image_surface_get_data(source);
  const int stride = cairo_image_surface_get_stride(source);
  fill(0, sh, data, stride);
  cairo_surface_mark_dirty(source);
  if (frame_.colour != nullptr && !*frame_.colour && (bpp == 24 || colours != nullptr))
    for (int y = 0; y < sh && !*frame_.colour; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < sw; ++x)
        if (((row[x] ^ (row[x] >> 8)) & 0xFFFF) != 0) {
          *frame_.colour = true;
          break;
        }
    }
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(source);
  cairo_surface_destroy(source);
  cairo_matrix_t to_source;
  cairo_matrix_init_scale(&to_source, sw / shown_w, sh / shown_h);
  cairo_matrix_translate(&to_source, static_cast<double>(-left), static_cast<double>(-top));
  cairo_pattern_set_matrix(pattern, &to_source);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, filter);
  cairo_new_path(cr_);
  AddRectangle(cr_, static_cast<double>(left), static_cast<double>(top), static_cast<double>(left) + shown_w,
               static_cast<double>(top) + shown_h);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  paint_table(Shape{}, pattern, table);
  cairo_pattern_destroy(pattern);
}

void PageCanvas::on_device_char(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 36) return;
  const std::int64_t left = i32_at(r, 8), top = i32_at(r, 12), right = i32_at(r, 16), bottom = i32_at(r, 20);
  if (u8_at(r, 2) != 1 || r.size() < 40) return box(left, top, right, bottom);
  if (!Within(static_cast<double>(left)) || !Within(static_cast<double>(top)) || right <= left || bottom <= top) {
    note("character too large to draw");
    return;
  }
  if (right - left > 32767 || bottom - top > 32767 ||
      static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top) > kMaxGlyphPixels) {
    // A cell too large for a mask of its dots (a poster's headline): its
    // outline filled on the canvas as a path is.
    cairo_new_path(cr_);
    if (!AddFigures(cr_, r, 40, static_cast<double>(left), static_cast<double>(top), true)) {
      cairo_new_path(cr_);
      note("character too large to draw");
      return;
    }
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    return paint(Shape{}, Source::brush);
  }
  // The printer fills the outline at its dots, each dot whose centre lies
  // inside: a mask at page pixels, made once for each outline of a page
  // (its points lie from the cell's top left, so it serves every place).
  const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
  const std::string_view outline(reinterpret_cast<const char *>(r.data()) + 36, r.size() - 36);
  auto found = glyphs_->outlines.find(outline);
  if (found != glyphs_->outlines.end() && (cairo_image_surface_get_width(found->second.mask) != width ||
                                           cairo_image_surface_get_height(found->second.mask) != height)) {
    // The same outline in a cell of another size: made anew.
    glyphs_->drop_placed();
    cairo_surface_destroy(found->second.mask);
    glyphs_->outlines.erase(found);
    found = glyphs_->outlines.end();
  }
  if (found == glyphs_->outlines.end()) {
    // Bounded by the page's drawing, not by the cells records claim.
    if (glyphs_->outline_bytes > kMaxKeptGlyphBytes) {
      glyphs_->drop_placed();
      for (auto &[k, o] : glyphs_->outlines) cairo_surface_destroy(o.mask);
      glyphs_->outlines.clear();
      glyphs_->outline_bytes = 0;
    }
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t *cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!AddFigures(cr, r, 40, 0, 0, true)) cairo_new_path(cr);
    CairoDraw([&] { cairo_fill(cr); });
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask);
      ThrowIfNoMemory(status);
      note("character too large to draw");
      return;
    }
    found = glyphs_->outlines.emplace(std::string(outline), Outline{mask, {}}).first;
    glyphs_->outline_bytes += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  }
  glyph(found->second.mask, left, top, true, &found->second);
}

void PageCanvas::on_glyph_run(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 36) return;
  // The font is the printer's: the stream names it and carries no shape.
  // Each glyph is the box of its cell, a step of the run wide.
  const State &s = *state_;
  const bool per_glyph = u8_at(r, 2) & 0x80;
  const std::size_t glyphs = u16_at(r, 32), advances = per_glyph ? glyphs : 1;
  if (36 + 2 * (advances + glyphs) > r.size()) return;
  const bool vertical = u16_at(Bytes(reinterpret_cast<const std::uint8_t *>(s.font.data()), s.font.size()), 4) & 0x80;
  const std::int64_t across = s.em_width > 0 ? s.em_width : s.em_height, down = s.em_height > 0 ? s.em_height : i32_at(r, 20) - i32_at(r, 12);
  std::int64_t x = i32_at(r, 24), y = i32_at(r, 28);
  for (std::size_t k = 0; k < glyphs; ++k) {
    const std::int64_t step = i16_at(r, 36 + 2 * (per_glyph ? k : 0));
    const std::int64_t size = step != 0 ? std::abs(step) : across;
    if (vertical) box(x, y, x + down, y + size);
    else box(x, y, x + size, y + down);
    (vertical ? y : x) += step;
  }
}

namespace {

// The glyph bits of a glyph record, `count` data bytes at `at`, plain or
// compressed (code 2), as a mask; null when they cannot be read.
cairo_surface_t *GlyphRecordMask(Bytes r, std::size_t at, std::uint32_t count, std::uint32_t width,
                                 std::uint32_t height, std::uint8_t compression) {
  const std::uint64_t size = std::uint64_t{height} * ((std::uint64_t{width} + 7) / 8);
  if (std::uint64_t{width} * height > kMaxGlyphPixels || at > r.size() || count > r.size() - at) return nullptr;
  const Bytes data = r.subspan(at, count);
  if (compression == 0) return count == size ? GlyphMask(data.data(), width, height) : nullptr;
  std::vector<std::uint8_t> bits;
  if (compression != 2 || !decompress_glyph(data, size, &bits).ok) return nullptr;
  return GlyphMask(bits.data(), width, height);
}

}  // namespace

void PageCanvas::on_glyph_bitmap(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 64) return;
  const std::uint8_t flags = u8_at(r, 2);
  const std::int64_t left = i32_at(r, 36), top = i32_at(r, 40);
  const Glyphs::Key key{state_->font, flags & 0x0Cu, u16_at(r, 60)};
  if (!Within(static_cast<double>(left)) || !Within(static_cast<double>(top))) return;
  if (flags & 0x40) {
    // A glyph the printer keeps from earlier on the page.
    const auto kept = glyphs_->kept.find(key);
    if (kept != glyphs_->kept.end()) return glyph(kept->second, left, top);
    note("reference to a glyph not sent before");
    return;
  }
  const std::uint32_t width = u32_at(r, 44), height = u32_at(r, 48);
  cairo_surface_t *mask = GlyphRecordMask(r, 64, u32_at(r, 52), width, height, u8_at(r, 62));
  if (mask == nullptr) return;
  const bool kept = record.opcode == op::kGlyphKept;
  glyph(mask, left, top, kept);
  if (kept) keep(key, mask, std::uint64_t{width} * height);
  else cairo_surface_destroy(mask);
}

void PageCanvas::keep(const Glyphs::Key &key, cairo_surface_t *mask, std::uint64_t bytes) {
  auto [at, added] = glyphs_->kept.try_emplace(key, mask);
  if (!added) {
    glyphs_->drop_placed();
    cairo_surface_destroy(at->second);
    at->second = mask;
  }
  glyphs_->bytes += bytes;
  // The masks stay bounded by the page's drawing, not by the sizes glyph
  // records claim: past the bound the oldest are let go.
  if (glyphs_->bytes > kMaxKeptGlyphBytes) {
    glyphs_->drop_placed();
    for (auto &[k, m] : glyphs_->kept)
      if (m != mask) cairo_surface_destroy(m);
    glyphs_->kept.clear();
    glyphs_->kept.emplace(key, mask);
    glyphs_->bytes = bytes;
  }
}

void PageCanvas::on_glyph_data(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 28) return;
  const std::uint32_t width = u32_at(r, 12), height = u32_at(r, 16);
  cairo_surface_t *mask = GlyphRecordMask(r, 28, u32_at(r, 8), width, height, u8_at(r, 26));
  if (mask == nullptr) return;
  keep(Glyphs::Key{state_->font, u8_at(r, 2) & 0x0Cu, u16_at(r, 24)}, mask, std::uint64_t{width} * height);
}

void PageCanvas::on_glyph_string(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < 36) return;
  const unsigned kind = u8_at(r, 2) & 0x0Cu;
  const std::size_t glyphs = u16_at(r, 32);
  // Each glyph's bitmap has its top left at the last one's moved by dx, dy.
  std::int64_t x = i32_at(r, 24), y = i32_at(r, 28);
  for (std::size_t k = 0; k < glyphs && 36 + 6 * (k + 1) <= r.size(); ++k) {
    const std::size_t at = 36 + 6 * k;
    x += i16_at(r, at);
    y += i16_at(r, at + 2);
    const auto kept = glyphs_->kept.find(Glyphs::Key{state_->font, kind, u16_at(r, at + 4)});
    // A glyph without bits (a space) was never defined: nothing to draw.
    if (kept != glyphs_->kept.end() && Within(static_cast<double>(x)) && Within(static_cast<double>(y)))
      glyph(kept->second, x, y);
  }
}

}  // namespace melv::dump
