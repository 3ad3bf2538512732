// The page composer behind the pictures: each page's image records under
// ROP 0xCC decoded row by row, clipped to the page and to what the target
// takes, and handed to a target; device-font characters drawn as the boxes
// of their cells (their glyphs live in the printer); other drawing records
// are counted by kind.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model.hpp"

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
  // `font_boxes` device-font characters were drawn as boxes.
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
  explicit PageComposer(PageTarget &target) : target_(target) {}

  void on_block(const Block &block) override;
  void on_record(const Record &record) override;
  // Ends the page being composed, if any.
  void finish();

 private:
  void draw_image(const Record &record);
  void draw_cell_box(const Record &record);
  // Page pixels [x0, x1) x [y0, y1) black, clipped to the page and the target.
  void fill_black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);

  PageTarget &target_;
  int page_ = 0;
  std::int64_t width_ = 0, height_ = 0, resolution_ = 0;
  std::int64_t font_boxes_ = 0;
  std::uint8_t rop_ = 0xCC;
  std::map<std::string, int> undrawn_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace melv::dump
