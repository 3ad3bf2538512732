// A page's picture at a chosen resolution: page pixels summed by how much
// darker than white they are into the picture pixels over them (white costs
// nothing; a one-bit row costs its black pixels), then each picture pixel
// the average of its page pixels, written as a PNG (grey when the page has
// no colour) with fast compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "page_composer.hpp"
#include "pictures.hpp"

namespace melv::dump {

class PictureScaler : public PageTarget {
 public:
  // Pictures go to `folder` (none written when empty) at `dpi`.
  PictureScaler(std::string folder, int dpi) : folder_(std::move(folder)), dpi_(dpi) {}

  void begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) override;
  void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) override;
  void bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
            std::int64_t count) override;
  void end(int page, std::vector<std::string> not_drawn) override;
  // Once refused or failed, no later page is drawn.
  bool wants_row(std::int64_t) const override { return result_ == PicturesResult::written && page_ != 0; }

  PicturesResult result() const { return result_; }
  const std::string &why() const { return why_; }
  std::vector<PagePicture> &pictures() { return pictures_; }

 private:
  // Picture pixels [first[i], last[i]) lie over page pixel i; `area`
  // counts the page pixels under each picture pixel.
  struct Axis {
    std::vector<std::uint32_t> first, last;
    std::vector<std::uint32_t> area;
    void build(std::int64_t pagePixels, std::int64_t picturePixels);
  };
  template <typename Sum>
  void add(std::vector<Sum> &dark, std::int64_t y, std::int64_t x, const std::uint8_t darkness[3]);
  void add_pixel(std::int64_t y, std::int64_t x, const std::uint8_t darkness[3]);
  bool write(PagePicture &picture);

  std::string folder_;
  int dpi_;
  std::vector<PagePicture> pictures_;
  PicturesResult result_ = PicturesResult::written;
  std::string why_;
  bool folder_made_ = false;

  int page_ = 0;
  std::int64_t pw_ = 0, ph_ = 0;
  Axis columns_, rows_;
  // Darkness sums, R, G, B per picture pixel: 16 bits while no picture
  // pixel covers more than 257 page pixels, else 32.
  std::vector<std::uint16_t> dark16_;
  std::vector<std::uint32_t> dark32_;
  bool wide_ = false;
};

}  // namespace melv::dump
