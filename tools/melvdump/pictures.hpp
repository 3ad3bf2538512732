// Pictures of a stream's pages: each page's records drawn onto a white page
// of its page-start size as the printer prints them, as a person compares
// them with the document: a raster job's band images, and every drawing
// record of a vector job under the state its records set (page_canvas.hpp).
// Only a character whose shape the stream does not carry (a device-font
// character without its outline, a glyph run naming a font the printer
// holds) is drawn as the box of its cell, counted; what cannot be drawn is
// listed once per page. The stream is outside data:
// records whose sizes or positions pass the page are clipped, and memory is
// bounded by the picture (at most kMaxPicturePixels, else the picture is
// refused with the resolution that fits) and by the page (at most
// kMaxPageSide pixels a side, else no picture is drawn of it), never by
// sizes the stream claims. Memory that runs out while a picture is drawn
// throws std::bad_alloc (cairo_memory.hpp): no picture is left short of what
// its page shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "model.hpp"

namespace melv::dump {

// An A4 page at 600 dpi and a little more.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;
// The pictures' tables hold a few bytes per page pixel of each side: 44 m
// at 600 dpi.
inline constexpr std::int64_t kMaxPageSide = 1'048'576;

struct PagePicture {
  int page = 0;
  std::string path;                  // empty when none was written
  std::int64_t width = 0, height = 0;  // of the picture
  std::vector<std::string> not_drawn;  // "1 x image under ROP 0xB8"
  std::int64_t font_boxes = 0;         // characters without a shape drawn as boxes
};

// The line that says a page's characters without a shape are drawn as
// boxes, without the page: "63 characters drawn as boxes: the stream names
// a font the printer holds and carries no shape of them"; empty when there
// were none.
std::string FontBoxesNote(const PagePicture &picture);

enum class PicturesResult {
  written,  // every page's picture
  refused,  // a page's picture would pass kMaxPicturePixels (`why` names the resolution that fits), or
            // the page passes kMaxPageSide pixels a side (no resolution fits)
  failed,   // a picture or the folder could not be written
};

// Pictures drawn while a stream is decoded: a sink for one decode_stream
// (alone or beside others), finished once the decoding ends. Each page is
// drawn at `dpi` by area averaging (each picture pixel the average of the
// page pixels under it; above the page's resolution, page pixels grow) and
// written whole or not at all as `folder`/page-N.png (the folder made when
// missing) with fast compression; an empty folder composes the pictures and
// writes none. `max_side` (0: none) narrows the pictures to at most that
// many pixels a side, drawn smaller than asked: a harness that wants them
// small whatever resolution a page claims.
class PictureWriter : public Sink {
 public:
  PictureWriter(std::string folder, int dpi, std::int64_t max_side = 0);
  ~PictureWriter() override;
  PictureWriter(const PictureWriter &) = delete;
  PictureWriter &operator=(const PictureWriter &) = delete;

  void on_block(const Block &block) override;
  void on_record(const Record &record) override;
  // Ends the last page; the pages' pictures, and what went wrong.
  PicturesResult finish(std::vector<PagePicture> &pictures, std::string &why);
  // Removes the pictures written so far and the folders made for them,
  // asking for no memory (from a signal's handler too).
  void discard();
  // Ends without the page being drawn, whose picture is left out: the
  // pictures of the pages before it, and what went wrong.
  PicturesResult finish_before_page(std::vector<PagePicture> &pictures, std::string &why);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The pictures of a whole stream (a decoding of its own).
PicturesResult WritePictures(Bytes stream, const std::string &folder, int dpi, std::vector<PagePicture> &pictures,
                             std::string &why, std::int64_t max_side = 0);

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
