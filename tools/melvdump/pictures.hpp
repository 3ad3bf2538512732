// Pictures of a stream's pages: each page's image records composed onto a
// white page of its page-start size, as a person compares them with the
// document. Only images under ROP 0xCC (a plain copy) are drawn; other
// drawing records are listed once per page. The stream is outside data:
// records whose sizes or positions pass the page are clipped, and memory is
// bounded by the picture (at most kMaxPictureSide pixels a side), never by
// sizes the stream claims.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"

namespace melv::dump {

inline constexpr std::int64_t kMaxPictureSide = 4000;

struct PagePicture {
  int page = 0;
  std::string path;                  // empty when none was written
  std::int64_t width = 0, height = 0;  // of the picture
  std::vector<std::string> not_drawn;  // "3 glyph runs", "1 image under ROP 0x88"
};

// Writes page-N.png into `folder` (made when missing) at `dpi`, by area
// averaging, each whole or not at all; false with `why` when a picture
// cannot be written. An empty folder composes the pictures and writes none
// (their paths stay empty). `max_side` narrows the pictures' bound (a
// harness that wants them small whatever resolution a page claims).
bool WritePictures(Bytes stream, const std::string &folder, int dpi, std::vector<PagePicture> &pictures,
                   std::string &why, std::int64_t max_side = kMaxPictureSide);

// The full-resolution pixels of a rectangle of page `page` (1-based), three
// bytes R, G, B per pixel, rows of width x 3 bytes, white where no image
// paints; nothing when the stream has no such page.
struct Pixels {
  std::int64_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t *at(std::int64_t x, std::int64_t y) const {
    return rgb.data() + static_cast<std::size_t>((y * width + x) * 3);
  }
};
std::optional<Pixels> PagePixels(Bytes stream, int page, std::int64_t x, std::int64_t y, std::int64_t width,
                                 std::int64_t height);

}  // namespace melv::dump
