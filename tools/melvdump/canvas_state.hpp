// The drawing state a page's state records set, and the glyphs its glyph
// records leave with the printer, as the canvas keeps them (see
// page_canvas.hpp).
#pragma once

#include <cairo.h>
#include <xxhash.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "page_canvas.hpp"

namespace melv::dump {

// The display-list opcodes the canvas reads.
namespace op {
inline constexpr std::uint8_t kRectangle = 16, kBezierPath = 17, kLinePath = 18, kSpans = 19, kImage = 32,
                              kColour = 48, kRop = 49, kBackground = 50, kLineWidth = 51, kDashPhase = 52,
                              kLineCap = 53, kLineJoin = 54, kClipReset = 55, kPattern = 64, kFont = 80,
                              kDeviceChar = 81, kGlyphRun = 82, kGlyphKept = 83, kGlyphData = 84,
                              kGlyphString = 85, kDownloadFont = 86, kGlyphBitmap = 87;
}  // namespace op

struct PageCanvas::State {
  std::uint8_t rop = 0xCC;
  bool opaque = false;  // background mode 2: a pattern's 0 bits take the second colour
  // 0xRRGGBB: the colour record's bytes run red, green, blue.
  std::uint32_t first = 0x000000, second = 0xFFFFFF, extra = 0x000000;
  // The brush: solid (the first colour) unless a pattern record gave bits.
  int pattern_size = 0;  // 0: solid
  bool pattern_colour = false;  // 24-bit pixels B, G, R; else 1 bit, 1 the first colour
  std::vector<std::uint8_t> pattern;
  // The pen, in page pixels.
  double width = 1;
  double dash_unit = 1;
  std::uint32_t dash_mask = 0xFFFFFFFFu;  // bit 31 first, 1 a dash
  unsigned dash_phase = 0;                // in bits of the mask
  cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
  cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
  double miter_limit = 10;
  // The clip's path in page pixels (owned), or null for none; when it is a
  // rectangle, that rectangle [left, right) x [top, bottom).
  cairo_path_t *clip_path = nullptr;
  bool clip_is_rect = false;
  double clip_rect[4] = {0, 0, 0, 0};
  std::string clip_bytes;  // the clip path record's bytes from its bounds on
  std::unique_ptr<ClipEdges> clip_edges;  // the clip path's, while there is one
  // The font the glyph records refer to: its record's bytes, and the em
  // square of a font the printer holds.
  std::string font;
  std::int64_t em_width = 0, em_height = 0;
};

// A glyph's mask averaged into a picture's pixels at one place within a
// picture pixel (A8, owned).
struct PageCanvas::Averaged {
  explicit Averaged(cairo_surface_t *averaged)
      : mask(averaged), width(cairo_image_surface_get_width(averaged)), height(cairo_image_surface_get_height(averaged)),
        rows(static_cast<std::size_t>(2 * width * height)) {
    const std::uint8_t *data = cairo_image_surface_get_data(averaged);
    const int stride = cairo_image_surface_get_stride(averaged);
    for (std::int64_t y = 0; y < height; ++y)
      std::copy_n(data + y * stride, width, rows.data() + 2 * width * y);
  }
  cairo_surface_t *mask;
  std::int64_t width, height;
  // Each row's coverage, then what it makes on white in the grey level
  // blended last (-1: none yet): a glyph's bytes together, held apart from
  // cairo's calls for them.
  std::vector<std::uint8_t> rows;
  int level = -1;
};

// A device-font character's outline filled at page pixels (A8, owned), and
// its masks averaged at each place within a picture pixel it was drawn at
// (x, y): a character's few places are looked through faster than a map.
struct PageCanvas::Outline {
  cairo_surface_t *mask = nullptr;
  std::vector<std::tuple<std::int64_t, std::int64_t, Averaged>> placed;
};

struct PageCanvas::Glyphs {
  // By font, text kind (glyph index or character) and code: an A8 mask.
  using Key = GlyphKey;
  std::map<Key, cairo_surface_t *> kept;
  // Device-font characters' outlines filled at page pixels, by the
  // outline's bytes (looked up without a copy of them). The hash reads an
  // outline's length, first and last 64 bytes: outlines that differ there
  // are nearly all that do, and the lookup compares the whole anyway, so a
  // text page's megabytes of outlines are read once, not twice.
  struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view outline) const {
      constexpr std::size_t kEnd = 64;
      if (outline.size() <= 2 * kEnd) return static_cast<std::size_t>(XXH3_64bits(outline.data(), outline.size()));
      char ends[2 * kEnd];
      std::memcpy(ends, outline.data(), kEnd);
      std::memcpy(ends + kEnd, outline.data() + outline.size() - kEnd, kEnd);
      return static_cast<std::size_t>(XXH3_64bits_withSeed(ends, sizeof ends, outline.size()));
    }
  };
  std::unordered_map<std::string, Outline, BytesHash, std::equal_to<>> outlines;
  std::uint64_t bytes = 0, outline_bytes = 0;  // of the masks kept
  // The glyph bitmaps' masks averaged into a picture's pixels, by mask and
  // its place within a picture pixel; dropped, with the outlines' own,
  // whenever a mask is.
  using Placed = std::tuple<cairo_surface_t *, std::int64_t, std::int64_t>;
  struct PlacedHash {
    std::size_t operator()(const Placed &key) const {
      const std::uint64_t parts[3] = {reinterpret_cast<std::uintptr_t>(std::get<0>(key)),
                                      static_cast<std::uint64_t>(std::get<1>(key)),
                                      static_cast<std::uint64_t>(std::get<2>(key))};
      return static_cast<std::size_t>(XXH3_64bits(parts, sizeof parts));
    }
  };
  std::unordered_map<Placed, Averaged, PlacedHash> placed;
  // The scale they were averaged at (across, page across, down, page
  // down): the next page's at the same scale uses them again.
  std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> placed_scale{};
  void drop_placed() {
    for (auto &[key, averaged] : placed) cairo_surface_destroy(averaged.mask);
    placed.clear();
    for (auto &[shape, outline] : outlines) {
      for (auto &[x, y, averaged] : outline.placed) cairo_surface_destroy(averaged.mask);
      outline.placed.clear();
    }
  }
  // Drops those of the masks about to go (the page's glyph cache).
  void drop_placed_of_kept() {
    for (auto at = placed.begin(); at != placed.end();) {
      const bool of_kept = std::any_of(kept.begin(), kept.end(),
                                       [&](const auto &entry) { return entry.second == std::get<0>(at->first); });
      if (!of_kept) {
        ++at;
        continue;
      }
      cairo_surface_destroy(at->second.mask);
      at = placed.erase(at);
    }
  }
  Glyphs() = default;
  Glyphs(const Glyphs &) = delete;
  Glyphs &operator=(const Glyphs &) = delete;
  ~Glyphs() {
    drop_placed();
    for (auto &[key, mask] : kept) cairo_surface_destroy(mask);
    for (auto &[key, outline] : outlines) cairo_surface_destroy(outline.mask);
  }
};

// An A8 mask of a glyph bitmap (rows of ceil(width / 8) bytes, the most
// significant bit leftmost, 1 the glyph), or null when it cannot be made.
cairo_surface_t *GlyphMask(const std::uint8_t *bits, std::uint32_t width, std::uint32_t height);

}  // namespace melv::dump
