// The page composer behind the pictures. A page of band images (a raster
// job's) goes to its target row by row: images shown one to one under ROP
// 0xCC decoded row by row, clipped to the page and to what the target
// takes; device-font characters without their outline drawn as the boxes
// of their cells. The first record that needs more (a state or drawing
// record of a vector job, an image scaled or under another ROP) opens the
// target's canvas, which holds what was drawn so far, and the rest of the
// page is painted on it (page_canvas.hpp); a clip reset before it changes
// nothing drawn, so a vector page of bands stays row by row. A target
// without a canvas counts such records by kind.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model.hpp"
#include "page_canvas.hpp"

namespace melv::dump {

// Where the composed pixels go: rows of a page in page pixels, clipped to
// the page already.
class PageTarget {
 public:
  virtual ~PageTarget() = default;
  // A new page of `width` x `height` pixels at `resolution` dpi.
  virtual void begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) = 0;
  // Pixels x0 .. x0 + count of row y, R, G, B each.
  virtual void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) = 0;
  // The same of a one-bit row read without a palette (0 black, 1 white):
  // `count` bits from bit `first_bit` of `bits`, the most significant first.
  virtual void bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
                    std::int64_t count);
  // The same of an 8-bit grey row read without a palette: `count` levels,
  // 0 black, 255 white.
  virtual void grey(std::int64_t y, std::int64_t x0, const std::uint8_t *levels, std::int64_t count);
  // Page pixels [x0, x1) x [y0, y1) black, within the page and the columns
  // the target takes; row by row unless the target sums them at once.
  virtual void black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
  // The surface the rest of the page is painted on, holding what the
  // target was handed so far (rows are then handed no more), and how it
  // lies over the page; no surface when the target has none.
  virtual CanvasFrame canvas() { return {}; }
  // `font_boxes` characters were drawn as boxes; the canvas, if one was
  // opened, holds the page.
  virtual void end(int page, std::vector<std::string> not_drawn, std::int64_t font_boxes) = 0;
  // The rows and columns it takes; others are never decoded.
  virtual bool wants_row(std::int64_t) const { return true; }
  virtual void columns(std::int64_t &first, std::int64_t &last) const {
    first = INT32_MIN;
    last = std::int64_t{1} << 40;  // past any page: positions are 32-bit
  }

 private:
  std::vector<std::uint8_t> rgb_;  // bits() and grey() as a row
  std::vector<std::uint8_t> black_;  // black() as a row
};

class PageComposer : public Sink {
 public:
  explicit PageComposer(PageTarget &target);
  ~PageComposer() override;

  void on_block(const Block &block) override;
  void on_record(const Record &record) override;
  // Ends the page being composed, if any.
  void finish();

 private:
  // Whether the record is drawn row by row (no canvas needed).
  bool by_rows(const Record &record) const;
  // Opens the target's canvas; false when it has none.
  bool open_canvas();
  void draw_image(const Record &record);
  void draw_cell_box(const Record &record);
  // Page pixels [x0, x1) x [y0, y1) black, clipped to the page and the target.
  void fill_black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);

  PageTarget &target_;
  int page_ = 0;
  std::int64_t width_ = 0, height_ = 0, resolution_ = 0;
  std::uint8_t rop_ = 0xCC;
  Undrawn undrawn_;
  std::unique_ptr<PageCanvas> canvas_;
  std::unique_ptr<PageCanvas::Glyphs, void (*)(PageCanvas::Glyphs *)> glyphs_;
  bool no_canvas_ = false;  // the target has none
  std::vector<std::uint8_t> rgb_;
};

}  // namespace melv::dump
