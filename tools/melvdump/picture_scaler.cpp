// Pictures of pages at a chosen resolution (see picture_scaler.hpp).
#include "picture_scaler.hpp"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace melv::dump {

namespace {

// 1,234,567
std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::int64_t PictureSide(std::int64_t page, double scale) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(page) * scale));
}

// Writes rows of `channels` bytes a pixel as a PNG; false with `why`.
bool WritePng(const std::string &path, std::int64_t width, std::int64_t height, int channels,
              const std::vector<std::uint8_t> &pixels, std::string &why) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    why = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A picture to look at, written once: the fastest compression.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (std::int64_t y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * stride));
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (std::fclose(file) != 0 && written) {
    why = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  if (!written) why = path + ": cannot write the picture";
  return written;
}

}  // namespace

void PictureScaler::Axis::build(std::int64_t pagePixels, std::int64_t picturePixels) {
  const auto n = static_cast<std::size_t>(pagePixels);
  const auto pic = static_cast<std::uint64_t>(picturePixels), page = static_cast<std::uint64_t>(pagePixels);
  first.assign(n, 0);
  last.assign(n, 0);
  area.assign(static_cast<std::size_t>(picturePixels), 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (pic <= page) {
      // Down: each page pixel falls in one picture pixel.
      first[i] = static_cast<std::uint32_t>(i * pic / page);
      last[i] = first[i] + 1;
    } else {
      // Up: each picture pixel shows the page pixel under its left or top edge.
      first[i] = static_cast<std::uint32_t>((i * pic + page - 1) / page);
      last[i] = static_cast<std::uint32_t>(((i + 1) * pic + page - 1) / page);
    }
    for (std::uint32_t p = first[i]; p < last[i]; ++p) ++area[p];
  }
}

void PictureScaler::begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) {
  page_ = 0;
  if (result_ != PicturesResult::written) return;
  const double scale = static_cast<double>(dpi_) / static_cast<double>(resolution);
  pw_ = PictureSide(width, scale);
  ph_ = PictureSide(height, scale);
  if (width <= 0 || height <= 0) return;
  if (pw_ > kMaxPicturePixels / ph_) {
    // The largest resolution whose picture fits.
    int fits = static_cast<int>(dpi_ * std::sqrt(static_cast<double>(kMaxPicturePixels) / static_cast<double>(pw_) /
                                                 static_cast<double>(ph_)));
    while (fits > 1 && PictureSide(width, fits / static_cast<double>(resolution)) >
                           kMaxPicturePixels / PictureSide(height, fits / static_cast<double>(resolution)))
      --fits;
    result_ = PicturesResult::refused;
    why_ = "page " + std::to_string(page) + ": a picture at " + std::to_string(dpi_) + " dpi would be " +
           Grouped(static_cast<std::uint64_t>(pw_)) + " x " + Grouped(static_cast<std::uint64_t>(ph_)) +
           " pixels, more than " + Grouped(kMaxPicturePixels) + "; " + std::to_string(fits) +
           " dpi is the most this page's picture can have";
    return;
  }
  page_ = page;
  columns_.build(width, pw_);
  rows_.build(height, ph_);
  const std::uint64_t most = std::uint64_t{*std::max_element(columns_.area.begin(), columns_.area.end())} *
                             *std::max_element(rows_.area.begin(), rows_.area.end());
  wide_ = most * 255 > UINT16_MAX;
  const auto sums = static_cast<std::size_t>(pw_ * ph_ * 3);
  if (wide_) dark32_.assign(sums, 0);
  else dark16_.assign(sums, 0);
}

template <typename Sum>
void PictureScaler::add(std::vector<Sum> &dark, std::int64_t y, std::int64_t x, const std::uint8_t darkness[3]) {
  const auto row = static_cast<std::size_t>(y), column = static_cast<std::size_t>(x);
  for (std::uint32_t py = rows_.first[row]; py < rows_.last[row]; ++py) {
    Sum *line = dark.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(pw_) * 3;
    for (std::uint32_t px = columns_.first[column]; px < columns_.last[column]; ++px) {
      Sum *d = line + static_cast<std::size_t>(px) * 3;
      d[0] = static_cast<Sum>(d[0] + darkness[0]);
      d[1] = static_cast<Sum>(d[1] + darkness[1]);
      d[2] = static_cast<Sum>(d[2] + darkness[2]);
    }
  }
}

void PictureScaler::add_pixel(std::int64_t y, std::int64_t x, const std::uint8_t darkness[3]) {
  if (wide_) add(dark32_, y, x, darkness);
  else add(dark16_, y, x, darkness);
}

void PictureScaler::row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) {
  if (page_ == 0) return;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t *p = rgb + i * 3;
    if ((p[0] & p[1] & p[2]) == 0xFF) continue;
    const std::uint8_t darkness[3] = {static_cast<std::uint8_t>(255 - p[0]), static_cast<std::uint8_t>(255 - p[1]),
                                      static_cast<std::uint8_t>(255 - p[2])};
    add_pixel(y, x0 + i, darkness);
  }
}

void PictureScaler::bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
                         std::int64_t count) {
  if (page_ == 0) return;
  static constexpr std::uint8_t kBlack[3] = {255, 255, 255};
  const std::uint64_t end = first_bit + static_cast<std::uint64_t>(count);
  for (std::uint64_t byte = first_bit / 8; byte * 8 < end; ++byte) {
    // The black pixels of the byte within the row: its 0 bits.
    unsigned black = ~static_cast<unsigned>(bits[byte]) & 0xFFu;
    if (byte * 8 < first_bit) black &= 0xFFu >> (first_bit - byte * 8);
    if (byte * 8 + 8 > end) black &= 0xFFu << (byte * 8 + 8 - end);
    while (black != 0) {
      const int at = std::countl_zero(static_cast<std::uint8_t>(black));
      black &= ~(0x80u >> at);
      add_pixel(y, x0 + static_cast<std::int64_t>(byte * 8 + static_cast<std::uint64_t>(at) - first_bit), kBlack);
    }
  }
}

void PictureScaler::end(int page, std::vector<std::string> not_drawn) {
  if (page_ == 0) return;
  PagePicture picture{page, {}, pw_, ph_, std::move(not_drawn)};
  if (!folder_.empty() && !write(picture)) result_ = PicturesResult::failed;
  pictures_.push_back(std::move(picture));
  page_ = 0;
  dark16_ = {};
  dark32_ = {};
}

bool PictureScaler::write(PagePicture &picture) {
  if (!folder_made_) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
      why_ = folder_ + ": cannot make the folder: " + ec.message();
      return false;
    }
    folder_made_ = true;
  }
  // Each picture pixel: white less the average darkness under it.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pw_ * ph_ * 3));
  bool grey = true;
  for (std::int64_t y = 0; y < ph_; ++y) {
    const std::uint64_t rows = rows_.area[static_cast<std::size_t>(y)];
    for (std::int64_t x = 0; x < pw_; ++x) {
      const std::uint64_t area = std::max<std::uint64_t>(1, rows * columns_.area[static_cast<std::size_t>(x)]);
      const std::size_t at = static_cast<std::size_t>((y * pw_ + x) * 3);
      for (int k = 0; k < 3; ++k) {
        const std::uint64_t dark = wide_ ? dark32_[at + static_cast<std::size_t>(k)] : dark16_[at + static_cast<std::size_t>(k)];
        pixels[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(255 - std::min<std::uint64_t>(255, dark / area));
      }
      grey = grey && pixels[at] == pixels[at + 1] && pixels[at] == pixels[at + 2];
    }
  }
  if (grey)
    for (std::size_t i = 0; i < pixels.size() / 3; ++i) pixels[i] = pixels[i * 3];
  const std::string path = folder_ + "/page-" + std::to_string(picture.page) + ".png";
  if (!WritePng(path, pw_, ph_, grey ? 1 : 3, pixels, why_)) return false;
  picture.path = path;
  return true;
}

}  // namespace melv::dump
