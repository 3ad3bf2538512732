// A grey image painted onto the page's grey plane a band of rows at a time
// (see page_canvas.hpp). Each band is painted by cairo on a surface of the
// page's size whose memory is only the band's rows, clipped to them: the
// image's pattern across as on the page's surface, and down a source of
// the rows cairo samples for those rows there (which depend on the whole
// drawing's extent, so are read once by painting a column of them).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "cairo_memory.hpp"
#include "canvas_state.hpp"
#include "page_canvas.hpp"

namespace melv::dump {

namespace {

// Rows painted at a time: a band's memory stays in the processor's cache.
constexpr int kBandRows = 64;

// A surface of `height` rows whose row `first` on is the memory at `rows`
// (those the memory does not hold are clipped away: never drawn on nor
// read).
cairo_surface_t *RowsOf(std::uint8_t *rows, std::int64_t first, int width, int height, int stride) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(rows) - static_cast<std::uintptr_t>(first * stride);
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(at), CAIRO_FORMAT_RGB24, width, height,
                                             stride);
}

// A surface made and destroyed with its owner.
struct Surface {
  cairo_surface_t *surface;
  Surface(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
  ~Surface() { cairo_surface_destroy(surface); }
  Surface(const Surface &) = delete;
  Surface &operator=(const Surface &) = delete;
};

// Fills `cr`'s path with `surface` seen through `to_source`, padded past
// its edges and filtered as the canvas paints an image; the context's
// status, the context destroyed.
cairo_status_t FillWithImage(cairo_t *cr, cairo_surface_t *surface, const cairo_matrix_t &to_source,
                             cairo_filter_t filter) {
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
  cairo_pattern_set_matrix(pattern, &to_source);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, filter);
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  CairoDraw([&] { cairo_fill(cr); });
  cairo_pattern_destroy(pattern);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  return status;
}

}  // namespace

std::vector<std::int64_t> PageCanvas::rows_sampled(const ShownImage &image, std::int64_t r0, std::int64_t r1) const {
  const State &s = *state_;
  // The rows the drawing reaches (its extents, as cairo rounds them out of
  // its 1/256-pixel coordinates): cairo fits its sampling to their centre.
  const auto on_grid = [](double v) { return std::nearbyint(v * 256) / 256; };
  const auto rows_of = [&](double top, double bottom, std::int64_t &from, std::int64_t &to) {
    from = std::max(from, static_cast<std::int64_t>(std::floor(on_grid((top - frame_.origin_y) * frame_.scale_y))));
    to = std::min(to, static_cast<std::int64_t>(std::ceil(on_grid((bottom - frame_.origin_y) * frame_.scale_y))));
  };
  std::int64_t from = r0, to = r1;
  rows_of(image.top, image.top + image.shown_h, from, to);
  rows_of(0, static_cast<double>(height_), from, to);
  if (s.clip_path != nullptr) rows_of(s.clip_rect[1], s.clip_rect[3], from, to);
  std::vector<std::int64_t> rows(static_cast<std::size_t>(r1 - r0), -1);
  if (from >= to) return rows;
  // A column of the page's height whose every row is wholly covered, with
  // the image's pattern over a source whose row k holds k: cairo writes
  // into each row the source row it samples for it there.
  Surface probe(1, static_cast<int>(surface_height_)), source(1, image.sh);
  if (cairo_surface_status(probe.surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(source.surface) != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
  std::uint8_t *numbers = cairo_image_surface_get_data(source.surface);
  const int number_stride = cairo_image_surface_get_stride(source.surface);
  for (int k = 0; k < image.sh; ++k)
    *reinterpret_cast<std::uint32_t *>(numbers + static_cast<std::ptrdiff_t>(k) * number_stride) = static_cast<std::uint32_t>(k);
  cairo_surface_mark_dirty(source.surface);
  cairo_t *cr = cairo_create(probe.surface);
  cairo_rectangle(cr, 0, static_cast<double>(from), 1, static_cast<double>(to - from));
  CairoDraw([&] { cairo_clip(cr); });
  cairo_rectangle(cr, 0, static_cast<double>(from), 1, static_cast<double>(to - from));
  cairo_scale(cr, frame_.scale_x, frame_.scale_y);
  cairo_translate(cr, -frame_.origin_x, -frame_.origin_y);
  cairo_matrix_t to_source;
  cairo_matrix_init_scale(&to_source, image.sw / image.shown_w, image.sh / image.shown_h);
  cairo_matrix_translate(&to_source, -image.left, -image.top);
  ThrowIfNoMemory(FillWithImage(cr, source.surface, to_source, image.filter));
  cairo_surface_flush(probe.surface);
  const std::uint8_t *column = cairo_image_surface_get_data(probe.surface);
  const int stride = cairo_image_surface_get_stride(probe.surface);
  for (std::int64_t y = from; y < to; ++y)
    rows[static_cast<std::size_t>(y - r0)] =
        *reinterpret_cast<const std::uint32_t *>(column + y * stride) & 0xFFFFFFu;
  // Rows outside the drawing's own are clipped away: any row of the
  // source serves.
  for (std::int64_t y = r0; y < r1; ++y)
    if (rows[static_cast<std::size_t>(y - r0)] < 0) rows[static_cast<std::size_t>(y - r0)] = y < from ? 0 : image.sh - 1;
  return rows;
}

bool PageCanvas::image_on_plane(const ShownImage &image, const ImageFill &fill) {
  GreyPlane *plane = frame_.grey;
  const State &s = *state_;
  // Sampled nearest only (a source row a surface row at most): each band's
  // rows are then rows of the source.
  if (plane == nullptr || !plane->active || (s.clip_path != nullptr && !s.clip_is_rect) ||
      image.filter != CAIRO_FILTER_NEAREST || image.sh >= (1 << 24))
    return false;
  const double first = std::floor((image.top - frame_.origin_y) * frame_.scale_y);
  const double last = std::ceil((image.top + image.shown_h - frame_.origin_y) * frame_.scale_y);
  const std::int64_t r0 = static_cast<std::int64_t>(std::max(0.0, first));
  const std::int64_t r1 = static_cast<std::int64_t>(std::min(static_cast<double>(surface_height_), last));
  if (r0 >= r1) return true;
  const std::vector<std::int64_t> sampled = rows_sampled(image, r0, r1);
  const int width = static_cast<int>(surface_width_), height = static_cast<int>(surface_height_);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  const int source_stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, image.sw);
  std::vector<std::uint8_t> band(static_cast<std::size_t>(stride) * kBandRows),
      source(static_cast<std::size_t>(source_stride) * kBandRows);
  const bool none = plane->first_row >= plane->last_row;
  plane->first_row = none ? r0 : std::min(plane->first_row, r0);
  plane->last_row = none ? r1 : std::max(plane->last_row, r1);
  for (std::int64_t top = r0; top < r1; top += kBandRows) {
    const int rows = static_cast<int>(std::min<std::int64_t>(kBandRows, r1 - top));
    // The band's source: row j the source row surface row top + j samples,
    // each run of rows that follow one another read at once.
    for (int j = 0; j < rows;) {
      const std::int64_t row = sampled[static_cast<std::size_t>(top - r0 + j)];
      std::uint8_t *at = source.data() + static_cast<std::ptrdiff_t>(j) * source_stride;
      if (j > 0 && row == sampled[static_cast<std::size_t>(top - r0 + j - 1)]) {
        std::memcpy(at, at - source_stride, static_cast<std::size_t>(source_stride));
        ++j;
        continue;
      }
      int run = 1;
      while (j + run < rows && sampled[static_cast<std::size_t>(top - r0 + j + run)] == row + run) ++run;
      fill(static_cast<int>(row), run, at, source_stride);
      j += run;
    }
    for (int y = 0; y < rows; ++y) {
      auto *out = reinterpret_cast<std::uint32_t *>(band.data() + static_cast<std::ptrdiff_t>(y) * stride);
      const std::uint8_t *levels = plane->pixels + (top + y) * plane->stride;
      for (int x = 0; x < width; ++x) out[x] = levels[x] * 0x010101u;
    }
    cairo_surface_t *page = RowsOf(band.data(), top, width, height, stride);
    cairo_surface_t *shown = cairo_image_surface_create_for_data(source.data(), CAIRO_FORMAT_RGB24, image.sw, rows,
                                                                 source_stride);
    cairo_t *cr = cairo_create(page);
    // The band's rows, then the page's user space and clips as the canvas
    // sets them, and the image's pattern as on_image sets it across (down,
    // surface row top + j on the band's source row j).
    cairo_rectangle(cr, 0, static_cast<double>(top), width, rows);
    CairoDraw([&] { cairo_clip(cr); });
    cairo_scale(cr, frame_.scale_x, frame_.scale_y);
    cairo_translate(cr, -frame_.origin_x, -frame_.origin_y);
    cairo_rectangle(cr, 0, 0, static_cast<double>(width_), static_cast<double>(height_));
    CairoDraw([&] { cairo_clip(cr); });
    if (s.clip_path != nullptr) {
      cairo_append_path(cr, s.clip_path);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      CairoDraw([&] { cairo_clip(cr); });
    }
    cairo_matrix_t to_source;
    const double across = image.sw / image.shown_w;
    cairo_matrix_init(&to_source, across, 0, 0, frame_.scale_y, across * -image.left,
                      -frame_.scale_y * frame_.origin_y - static_cast<double>(top));
    cairo_rectangle(cr, image.left, image.top, image.shown_w, image.shown_h);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const cairo_status_t status = FillWithImage(cr, shown, to_source, image.filter);
    cairo_surface_finish(page);
    cairo_surface_destroy(page);
    cairo_surface_destroy(shown);
    ThrowIfNoMemory(status);
    for (int y = 0; y < rows; ++y) {
      const auto *in = reinterpret_cast<const std::uint32_t *>(band.data() + static_cast<std::ptrdiff_t>(y) * stride);
      std::uint8_t *levels = plane->pixels + (top + y) * plane->stride;
      for (int x = 0; x < width; ++x) levels[x] = static_cast<std::uint8_t>(in[x]);
    }
  }
  return true;
}

}  // namespace melv::dump
