// The speed benchmark's pages (see speed_pages.hpp).
#include "speed_pages.hpp"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "sample_layout.hpp"

namespace melv::sample {

const char *const kSpeedPageNames =
    "line-plot-1m   one stroked path of 1,000,000 points\n"
    "line-plot-3m   the same of 3,000,000 points\n"
    "scatter        300,000 small squares, each filled on its own\n"
    "photo          a full-page RGB photo of 2480 x 3508 pixels\n"
    "photo-jpeg     the same photo as a JPEG\n"
    "grey-photo     the photo in grey\n"
    "watermark      a page of text under a 30 % red mark\n"
    "grey-strokes   three pages of 60,000 grey strokes each\n";

namespace {

constexpr double kMm = kPointsPerMm;
// A4 at 300 pixels an inch.
constexpr int kPhotoWidth = 2480, kPhotoHeight = 3508;

// A fixed sequence of numbers in [0, 1).
struct Sequence {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

void LinePlot(cairo_t *cr, int points) {
  Sequence random{7};
  const double left = 20 * kMm, width = 170 * kMm, middle = 150 * kMm, reach = 60 * kMm;
  double walk = 0;
  for (int i = 0; i < points; ++i) {
    const double t = double(i) / (points - 1);
    walk = 0.995 * walk + (random.next() - 0.5) * 0.2;
    const double y = middle - reach * (0.5 * std::sin(t * 40) + 0.3 * std::sin(t * 513) + 0.2 * walk);
    if (i == 0) cairo_move_to(cr, left + width * t, y);
    else cairo_line_to(cr, left + width * t, y);
  }
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.7);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
}

void Scatter(cairo_t *cr) {
  Sequence random{11};
  cairo_set_source_rgb(cr, 0.8, 0.3, 0.1);
  const double side = 0.6 * kMm;
  for (int i = 0; i < 300000; ++i) {
    const double x = random.next(), y = random.next();
    // Clustered along a curve, as measurements are.
    const double lift = 0.5 - 0.35 * std::sin(x * 6) + 0.25 * (random.next() - 0.5);
    cairo_rectangle(cr, (20 + 170 * x) * kMm, (40 + 220 * (1 - lift) * y) * kMm, side, side);
    cairo_fill(cr);
  }
}

// A photo's pixels: smooth shapes of light and colour with grain.
std::vector<uint8_t> PhotoPixels(bool grey) {
  std::vector<uint8_t> rgb(size_t(kPhotoWidth) * kPhotoHeight * 3);
  Sequence grain{3};
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const double u = double(x) / kPhotoWidth, v = double(y) / kPhotoHeight;
      const double light = 0.5 + 0.25 * std::sin(u * 9 + v * 4) + 0.2 * std::cos(v * 13 - u * 3);
      const double noise = (grain.next() - 0.5) * 0.08;
      double c[3] = {light + 0.2 * std::sin(v * 7), light * (0.7 + 0.3 * u), light * (1.1 - v * 0.6)};
      uint8_t *p = &rgb[(size_t(y) * kPhotoWidth + size_t(x)) * 3];
      for (int k = 0; k < 3; ++k) {
        const double level = std::clamp((grey ? light : c[k]) + noise, 0.0, 1.0);
        p[k] = uint8_t(std::lround(level * 255));
      }
    }
  return rgb;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t> &rgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kPhotoWidth;
  info.image_height = kPhotoHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto *row = const_cast<uint8_t *>(&rgb[size_t(info.next_scanline) * kPhotoWidth * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

void FreeBytes(void *bytes) { delete static_cast<std::vector<uint8_t> *>(bytes); }

void Photo(cairo_t *cr, bool grey, bool jpeg) {
  const std::vector<uint8_t> rgb = PhotoPixels(grey);
  cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPhotoWidth, kPhotoHeight);
  cairo_surface_flush(image);
  unsigned char *data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < kPhotoHeight; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(data + ptrdiff_t{y} * stride);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const uint8_t *p = &rgb[(size_t(y) * kPhotoWidth + size_t(x)) * 3];
      row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(image);
  if (jpeg) {
    auto *bytes = new std::vector<uint8_t>(Jpeg(rgb));
    cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(), FreeBytes, bytes);
  }
  cairo_save(cr);
  cairo_scale(cr, kPageWidthMm * kMm / kPhotoWidth, kPageHeightMm * kMm / kPhotoHeight);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void Watermark(cairo_t *cr) {
  Sequence random{5};
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  static constexpr std::string_view kWords[] = {"draft", "of", "the", "report", "figures", "page", "as", "measured"};
  for (int line = 0; line < 60; ++line) {
    std::string words;
    while (words.size() < 95) {
      words += kWords[size_t(random.next() * std::size(kWords))];
      words += ' ';
    }
    cairo_move_to(cr, 25 * kMm, (25 + line * 4.2) * kMm);
    cairo_show_text(cr, words.c_str());
  }
  cairo_save(cr);
  cairo_set_source_rgba(cr, 1, 0, 0, 0.3);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 150);
  cairo_translate(cr, 35 * kMm, 230 * kMm);
  cairo_rotate(cr, -M_PI / 4);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, "DRAFT");
  cairo_restore(cr);
}

void GreyStrokes(cairo_t *cr, int page) {
  Sequence random{uint32_t(100 + page)};
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_set_line_width(cr, 0.4);
  for (int i = 0; i < 60000; ++i) {
    const double x = (15 + 180 * random.next()) * kMm, y = (15 + 267 * random.next()) * kMm;
    const double angle = random.next() * 2 * M_PI, length = (1 + 6 * random.next()) * kMm;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + length * std::cos(angle), y + length * std::sin(angle));
    cairo_stroke(cr);
  }
}

}  // namespace

bool DrawSpeedPages(cairo_t *cr, const std::string &name) {
  if (name == "line-plot-1m" || name == "line-plot-3m") LinePlot(cr, name == "line-plot-1m" ? 1000000 : 3000000);
  else if (name == "scatter") Scatter(cr);
  else if (name == "photo" || name == "photo-jpeg" || name == "grey-photo")
    Photo(cr, name == "grey-photo", name == "photo-jpeg");
  else if (name == "watermark") Watermark(cr);
  else if (name == "grey-strokes") {
    for (int page = 1; page <= 3; ++page) {
      GreyStrokes(cr, page);
      if (page < 3) cairo_show_page(cr);
    }
  } else {
    return false;
  }
  cairo_show_page(cr);
  return true;
}

}  // namespace melv::sample
