// A page's picture at a chosen resolution: page pixels summed by how much
// darker than white they are into the picture pixels over them (white costs
// nothing; a one-bit row costs its black pixels), then each picture pixel
// the average of its page pixels, written as a PNG (grey when the page has
// no colour) with fast compression.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "page_composer.hpp"
#include "pictures.hpp"
#include "png_encoder.hpp"

namespace melv::dump {

// A picture pixel's darkness from the sum over its page pixels: min(255,
// sum / area), by a multiplication or a shift rather than a division.
class AreaDivisor {
 public:
  explicit AreaDivisor(std::uint64_t area);  // an area of 0 counts as 1
  std::uint64_t quotient(std::uint64_t sum) const {
    sum = std::min(sum, darkest_);  // 255 x area gives 255, whichever way
    if (factor_ != 0) {
      // The upper 64 bits of factor x sum, sum being below 2^32: exactly
      // sum / area, as ceil(2^64 / area) has the 32 bits more it needs.
      const std::uint64_t high = (factor_ >> 32) * sum, low = (factor_ & 0xFFFFFFFFu) * sum;
      return (high + (low >> 32)) >> 32;
    }
    if (shift_ >= 0) return sum >> shift_;
    return sum / area_;
  }

 private:
  std::uint64_t area_, darkest_;  // darkest_: 255 x area, where 255 is reached
  std::uint64_t factor_ = 0;      // ceil(2^64 / area), when that is exact
  int shift_ = -1;                // log2(area), for a power of two
};

class PictureScaler : public PageTarget {
 public:
  // Pictures go to `folder` (none written when empty) at `dpi`, at most
  // `max_side` pixels a side when that is not 0.
  PictureScaler(std::string folder, int dpi, std::int64_t max_side = 0)
      : folder_(std::move(folder)), dpi_(dpi), max_side_(max_side) {}
  ~PictureScaler() override;
  PictureScaler(const PictureScaler &) = delete;
  PictureScaler &operator=(const PictureScaler &) = delete;

  void begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) override;
  void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) override;
  void bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
            std::int64_t count) override;
  void grey(std::int64_t y, std::int64_t x0, const std::uint8_t *levels, std::int64_t count) override;
  // Summed at once: each picture pixel gains the darkness of the page
  // pixels of the rectangle under it, as row by row.
  void black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override;
  // A surface of the picture's size holding the picture summed so far.
  CanvasFrame canvas() override;
  void end(int page, std::vector<std::string> not_drawn, std::int64_t font_boxes) override;
  // Once refused or failed, no later page is drawn.
  bool wants_row(std::int64_t) const override { return result_ == PicturesResult::written && page_ != 0; }

  // The job's PJL asked for grey (RENDERMODE = GRAYSCALE): the printer
  // prints every colour the records carry as its grey, so the pictures of
  // the pages after it are grey too.
  void set_grey_job(bool grey) { grey_job_ = grey; }

  PicturesResult result() const { return result_; }
  const std::string &why() const { return why_; }
  std::vector<PagePicture> &pictures() { return pictures_; }
  // Removes the pictures written and the folders made for them, asking for
  // no memory (it may be called where memory ran out, or from a signal's
  // handler): a run that ends short leaves none of its pictures.
  void discard();

 private:
  // Picture pixels [first[i], last[i]) lie over page pixel i; `area`
  // counts the page pixels under each picture pixel; going down, the page
  // pixels under picture pixel p start at start[p].
  struct Axis {
    std::vector<std::uint32_t> first, last;
    std::vector<std::uint32_t> area;
    std::vector<std::int64_t> start;
    bool down = true;  // no more picture pixels than page pixels
    // Page pixels per picture pixel when that is 1, 2, 4 or 8 exactly (a
    // byte of one-bit pixels then covers whole picture pixels), else 0.
    int whole = 0;
    std::int64_t built_page = -1, built_picture = -1, built_num = 0, built_den = 0;  // what the tables are of
    // Page pixel i under picture pixel floor(i x num / den).
    void build(std::int64_t pagePixels, std::int64_t picturePixels, std::int64_t num, std::int64_t den);
  };
  // Darkness summed under each picture pixel: once for R, G and B alike
  // (grey pixels, one-bit rows), and R, G, B apart for colour pixels, a
  // plane made at a page's first colour pixel. Every sum is 0 between
  // pages: writing a picture sets its sums back.
  template <typename Sum>
  struct Darkness {
    std::vector<Sum> grey;
    std::vector<Sum> colour;
  };
  template <typename Sum>
  void prepare(Darkness<Sum> &dark);
  // The page's sums, made (all 0) at its first; the page summed.
  template <typename Sum>
  Darkness<Sum> &sums(Darkness<Sum> &dark);
  template <typename Sum>
  void add_row(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count);
  template <typename Sum>
  void add_grey(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *levels,
                std::int64_t count);
  template <typename Sum>
  void add_black(Darkness<Sum> &dark, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
  // The picture pixels over page pixels [from, to) of an axis, each with
  // the number of those page pixels under it, into `spans`.
  static void covered(const Axis &axis, std::int64_t from, std::int64_t to,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>> &spans);
  template <typename Sum>
  void add_bits(Darkness<Sum> &dark, std::int64_t y, std::int64_t x0, const std::uint8_t *bits,
                std::uint64_t first_bit, std::int64_t count);
  // Picture row y into `out` (`channels` bytes a pixel), its sums set to 0.
  template <typename Sum>
  void picture_row(Darkness<Sum> &dark, std::int64_t y, int channels, std::uint8_t *out);
  bool write(PagePicture &picture);
  // The canvas's rows into the PNG, grey unless a pixel has colour.
  void write_canvas();
  // The grey plane of the picture's size, white, each row after its PNG
  // filter byte.
  void prepare_plane();
  // The plane's rows a page painted, white again.
  void whiten_plane();
  // Picture row py may have sums over page columns [x0, x1).
  void touched(std::uint32_t py, std::int64_t x0, std::int64_t x1);

  std::string folder_;
  int dpi_;
  std::int64_t max_side_;
  std::vector<PagePicture> pictures_;
  PicturesResult result_ = PicturesResult::written;
  std::string why_;
  bool folder_made_ = false;
  std::vector<std::string> made_;  // the folders made for the pictures, outermost first

  int page_ = 0;
  std::int64_t pw_ = 0, ph_ = 0;
  std::int64_t page_width_ = 0, page_height_ = 0;
  // Picture pixels per page pixels, across and down, as ratios.
  std::int64_t across_ = 1, page_across_ = 1, down_ = 1, page_down_ = 1;
  // The canvas (kept for pages of its size), and whether this page's
  // picture is on it.
  cairo_surface_t *surface_ = nullptr;
  bool on_canvas_ = false;
  bool summed_ = false;  // a row or rectangle was summed on this page
  bool canvas_colour_ = false;  // the canvas painted a colour
  // The canvas's grey plane: rows of a filter byte and the picture's
  // pixels, as the PNG stream takes them.
  std::vector<std::uint8_t> plane_rows_;
  GreyPlane plane_;
  Axis columns_, rows_;
  // 16-bit sums while no picture pixel covers more than 257 page pixels,
  // else 32-bit.
  Darkness<std::uint16_t> narrow_;
  Darkness<std::uint32_t> wide_sums_;
  bool wide_ = false;
  bool clean_ = false;   // every sum of the planes of this size 0
  bool colour_ = false;  // the page has a colour pixel
  bool grey_job_ = false;  // colours are written as their grey
  // Per picture row, the columns [first, last) outside which every sum is
  // 0: text pages have white margins and gaps between lines.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dirty_;
  PngEncoder png_;
  // The divisors of the last two counts of page rows (0: none yet), one
  // per picture column; `shift` is log2 of their area when they share one
  // that is a power of two, else -1.
  struct DivisorRow {
    std::uint32_t rows = 0;
    std::vector<AreaDivisor> columns;
    int shift = -1;
  };
  // The divisors of a picture row over `rows` page rows.
  const DivisorRow &divisors(std::uint32_t rows);
  DivisorRow divisor_rows_[2];
  int next_divisor_row_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> black_columns_, black_rows_;
};

}  // namespace melv::dump
