// Composing a stream's pages from their image records (see pictures.hpp).
#include "pictures.hpp"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "model.hpp"
#include "tool_convention.hpp"

namespace melv::dump {

namespace {

constexpr std::uint8_t kOpImage = 32, kOpRop = 49, kOpPageStart = 96;
constexpr std::uint8_t kRopCopy = 0xCC;
constexpr std::uint64_t kImageHeader = 56;

// Where the composed pixels go: rows of a page in page pixels, clipped to
// the page already.
class Target {
 public:
  virtual ~Target() = default;
  // A new page of `width` x `height` pixels at `resolution` dpi.
  virtual void begin(int page, std::int64_t width, std::int64_t height, std::int64_t resolution) = 0;
  // Pixels x0 .. x0 + count of row y, R, G, B each.
  virtual void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) = 0;
  virtual void end(int page, std::vector<std::string> not_drawn) = 0;
  // The rows and columns it takes; others are never decoded.
  virtual bool wants_row(std::int64_t) const { return true; }
  virtual void columns(std::int64_t &first, std::int64_t &last) const {
    first = INT32_MIN;
    last = INT64_C(1) << 40;  // past any page: positions are 32-bit
  }
};

// The record bytes of a page: its 0xF5 payloads in order, each with the file
// offset of its first byte; a record may run across payloads.
class PageBytes {
 public:
  void clear() {
    segments_.clear();
    size_ = 0;
  }
  void add(std::uint64_t offset, Bytes payload) {
    segments_.push_back({offset, payload});
    size_ += payload.size();
  }
  // All the page's record bytes.
  std::uint64_t size() const { return size_; }
  // Copies `n` bytes from `at` bytes past the record at file offset
  // `record`; false when the page's bytes end first.
  bool read(std::uint64_t record, std::uint64_t at, std::uint8_t *out, std::size_t n) const {
    std::size_t i = 0;
    while (i < segments_.size() &&
           !(record >= segments_[i].offset && record < segments_[i].offset + segments_[i].bytes.size()))
      ++i;
    if (i == segments_.size()) return false;
    std::uint64_t skip = record - segments_[i].offset + at;
    for (; i < segments_.size() && n > 0; ++i) {
      const Bytes b = segments_[i].bytes;
      if (skip >= b.size()) {
        skip -= b.size();
        continue;
      }
      const std::size_t take = std::min<std::uint64_t>(n, b.size() - skip);
      std::copy_n(b.data() + skip, take, out);
      out += take;
      n -= take;
      skip = 0;
    }
    return n == 0;
  }

 private:
  struct Segment {
    std::uint64_t offset;
    Bytes bytes;
  };
  std::vector<Segment> segments_;
  std::uint64_t size_ = 0;
};

const char *UndrawnKind(std::uint8_t opcode) {
  switch (opcode) {
    case 16: return "rectangle";
    case 17:
    case 18: return "path";
    case 81: return "device-font character";
    case 82:
    case 85: return "glyph run";
    case 83:
    case 87: return "glyph bitmap";
    default: return nullptr;
  }
}

class Composer : public Sink {
 public:
  explicit Composer(Target &target) : target_(target) {}

  void on_block(const Block &block) override {
    if (block.kind == BlockKind::page_start) {
      finish();
      bytes_.clear();
    }
    if (block.kind == BlockKind::records) bytes_.add(block.offset + 8, block.payload);
    if (block.kind == BlockKind::page_end) finish();
  }

  void on_record(const Record &record) override {
    if (record.opcode == kOpPageStart) {
      finish();
      const Field *w = record.field("width"), *h = record.field("height"), *res = record.field("y resolution");
      if (w == nullptr || h == nullptr || res == nullptr) return;
      page_ = record.page;
      rop_ = kRopCopy;
      target_.begin(page_, w->value, h->value, std::max<std::int64_t>(res->value, 1));
      width_ = w->value;
      height_ = h->value;
      return;
    }
    if (page_ == 0 || record.page != page_) return;
    if (record.opcode == kOpRop) {
      if (const Field *rop = record.field("rop3")) rop_ = static_cast<std::uint8_t>(rop->value);
      return;
    }
    if (record.opcode == kOpImage && rop_ == kRopCopy) {
      draw_image(record);
      return;
    }
    if (record.opcode == kOpImage) {
      char name[40];
      std::snprintf(name, sizeof name, "image under ROP 0x%02X", rop_);
      ++undrawn_[name];
    } else if (const char *kind = UndrawnKind(record.opcode)) {
      ++undrawn_[kind];
    }
  }

  void finish() {
    if (page_ != 0) {
      std::vector<std::string> listed;
      for (const auto &[kind, count] : undrawn_) listed.push_back(std::to_string(count) + " x " + kind);
      target_.end(page_, std::move(listed));
    }
    page_ = 0;
    undrawn_.clear();
  }

 private:
  std::int64_t Field64(const Record &r, const char *name) const {
    const Field *f = r.field(name);
    return f != nullptr ? f->value : 0;
  }

  void draw_image(const Record &record) {
    std::uint8_t head[kImageHeader];
    if (!bytes_.read(record.offset, 0, head, sizeof head)) return;
    const Bytes h(head, sizeof head);
    const unsigned format = u8_at(h, 2) & 0x0F;
    const bool no_palette = (u8_at(h, 2) & 0x20) != 0;
    const unsigned bpp = format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
    const std::int64_t sx = i32_at(h, 24), sy = i32_at(h, 28);
    const std::int64_t pixels = u32_at(h, 32), rows = u32_at(h, 36);
    const std::int64_t left = i32_at(h, 40), top = i32_at(h, 44), w = i32_at(h, 48), ht = i32_at(h, 52);
    // The palette: R, G, B per entry.
    std::vector<std::uint8_t> palette;
    if (bpp < 24 && !no_palette) {
      palette.resize(std::size_t{3} << bpp);
      if (!bytes_.read(record.offset, kImageHeader, palette.data(), palette.size())) return;
    }
    const std::uint64_t row_bytes = (static_cast<std::uint64_t>(pixels) * bpp + 31) / 32 * 4;
    const std::uint64_t data_at = kImageHeader + palette.size();
    // Clipped to the page, the source and what the target takes.
    std::int64_t want_first = 0, want_last = 0;
    target_.columns(want_first, want_last);
    const std::int64_t first_x = std::max<std::int64_t>({0, -left, -sx, want_first - left});
    const std::int64_t last_x = std::min<std::int64_t>({w, width_ - left, pixels - sx, want_last - left});
    if (first_x >= last_x || sy < 0) return;
    const std::uint64_t first_bit = static_cast<std::uint64_t>(sx + first_x) * bpp;
    const std::uint64_t last_bit = static_cast<std::uint64_t>(sx + last_x) * bpp;
    const std::uint64_t raw_bytes = (last_bit + 7) / 8 - first_bit / 8;
    // A row longer than the page's bytes cannot be read: the buffers stay
    // bounded by the stream, not by the sizes it claims.
    if (raw_bytes > bytes_.size()) return;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(raw_bytes));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(last_x - first_x) * 3);
    const bool plain_bits = bpp == 1 && palette.empty();
    for (std::int64_t y = std::max<std::int64_t>(0, -top); y < ht && top + y < height_ && sy + y < rows; ++y) {
      if (!target_.wants_row(top + y)) continue;
      const std::uint64_t at = data_at + static_cast<std::uint64_t>(sy + y) * row_bytes + first_bit / 8;
      if (!bytes_.read(record.offset, at, raw.data(), raw.size())) return;
      if (plain_bits) {
        // Mostly white: whole bytes of 1 bits cost one test.
        std::fill(rgb.begin(), rgb.end(), std::uint8_t{0xFF});
        for (std::int64_t x = 0; x < last_x - first_x; ++x) {
          const std::uint64_t bit = first_bit % 8 + static_cast<std::uint64_t>(x);
          if (bit % 8 == 0 && raw[bit / 8] == 0xFF && x + 8 <= last_x - first_x) {
            x += 7;
            continue;
          }
          if (((raw[bit / 8] >> (7 - bit % 8)) & 1) == 0) std::fill_n(rgb.data() + x * 3, 3, std::uint8_t{0});
        }
        target_.row(top + y, left + first_x, rgb.data(), last_x - first_x);
        continue;
      }
      for (std::int64_t x = 0; x < last_x - first_x; ++x) {
        std::uint8_t *out = rgb.data() + x * 3;
        const std::uint64_t bit = first_bit % 8 + static_cast<std::uint64_t>(x) * bpp;
        if (bpp == 24) {
          const std::uint8_t *p = raw.data() + bit / 8;  // B, G, R
          out[0] = p[2], out[1] = p[1], out[2] = p[0];
          continue;
        }
        const unsigned value = (raw[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (!palette.empty()) {
          std::copy_n(palette.data() + value * 3, 3, out);
        } else {
          const auto grey = static_cast<std::uint8_t>(value * 255 / ((1u << bpp) - 1));
          out[0] = out[1] = out[2] = grey;
        }
      }
      target_.row(top + y, left + first_x, rgb.data(), last_x - first_x);
    }
  }

  Target &target_;
  PageBytes bytes_;
  int page_ = 0;
  std::int64_t width_ = 0, height_ = 0;
  std::uint8_t rop_ = kRopCopy;
  std::map<std::string, int> undrawn_;
};

// Area averaging onto a picture at `dpi`: each picture pixel sums how much
// darker than white the page pixels under it are, so white costs nothing.
class Downscaler : public Target {
 public:
  Downscaler(std::string folder, int dpi, std::int64_t max_side, std::vector<PagePicture> &pictures)
      : folder_(std::move(folder)), dpi_(dpi), max_side_(std::clamp<std::int64_t>(max_side, 1, kMaxPictureSide)),
        pictures_(pictures) {}

  void begin(int, std::int64_t width, std::int64_t height, std::int64_t resolution) override {
    double scale = static_cast<double>(dpi_) / static_cast<double>(resolution);
    scale = std::min({scale, static_cast<double>(max_side_) / std::max<std::int64_t>(width, 1),
                      static_cast<double>(max_side_) / std::max<std::int64_t>(height, 1)});
    pw_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(width) * scale));
    ph_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(height) * scale));
    width_ = width;
    height_ = height;
    dark_.assign(static_cast<std::size_t>(pw_ * ph_ * 3), 0);
  }

  void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) override {
    const std::int64_t py = y * ph_ / height_;
    std::uint32_t *line = dark_.data() + py * pw_ * 3;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::uint8_t *p = rgb + i * 3;
      if ((p[0] & p[1] & p[2]) == 0xFF) continue;
      std::uint32_t *d = line + (x0 + i) * pw_ / width_ * 3;
      d[0] += 255u - p[0], d[1] += 255u - p[1], d[2] += 255u - p[2];
    }
  }

  void end(int page, std::vector<std::string> not_drawn) override {
    PagePicture picture{page, {}, pw_, ph_, std::move(not_drawn)};
    if (!failed_ && !folder_.empty()) write(picture);
    pictures_.push_back(std::move(picture));
    dark_.clear();
  }

  bool failed() const { return failed_; }
  const std::string &why() const { return why_; }

 private:
  void write(PagePicture &picture) {
    // Page pixels under each picture column and row.
    const auto span = [](std::int64_t p, std::int64_t n, std::int64_t of) {
      return (((p + 1) * of + n - 1) / n) - ((p * of + n - 1) / n);
    };
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pw_), static_cast<int>(ph_));
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::int64_t y = 0; data != nullptr && y < ph_; ++y) {
      const std::int64_t rows = std::max<std::int64_t>(1, span(y, ph_, height_));
      auto *out = reinterpret_cast<std::uint32_t *>(data + y * stride);
      for (std::int64_t x = 0; x < pw_; ++x) {
        const std::uint64_t area = static_cast<std::uint64_t>(rows * std::max<std::int64_t>(1, span(x, pw_, width_)));
        const std::uint32_t *d = dark_.data() + (y * pw_ + x) * 3;
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) c[k] = 255u - static_cast<std::uint32_t>(std::min<std::uint64_t>(255, d[k] / area));
        out[x] = c[0] << 16 | c[1] << 8 | c[2];
      }
    }
    cairo_surface_mark_dirty(surface);
    const std::string path = folder_ + "/page-" + std::to_string(picture.page) + ".png";
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, Gather, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      failed_ = true;
      why_ = path + ": cannot draw the picture: " + cairo_status_to_string(status);
      return;
    }
    if (const int error = tool::write_whole_file(path, png)) {
      failed_ = true;
      why_ = path + ": cannot write: " + std::strerror(error);
      return;
    }
    picture.path = path;
  }

  // cairo hands the PNG over in pieces; it is written whole once complete.
  static cairo_status_t Gather(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  std::string folder_;
  int dpi_;
  std::int64_t max_side_;
  std::vector<PagePicture> &pictures_;
  std::int64_t pw_ = 0, ph_ = 0, width_ = 1, height_ = 1;
  std::vector<std::uint32_t> dark_;
  bool failed_ = false;
  std::string why_;
};

// A rectangle of one page at full resolution.
class Cutout : public Target {
 public:
  Cutout(int page, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) : page_(page), x_(x), y_(y) {
    pixels_.width = std::max<std::int64_t>(w, 0);
    pixels_.height = std::max<std::int64_t>(h, 0);
  }
  void begin(int page, std::int64_t, std::int64_t, std::int64_t) override {
    active_ = page == page_;
    if (!active_) return;
    found_ = true;
    pixels_.rgb.assign(static_cast<std::size_t>(pixels_.width * pixels_.height * 3), 0xFF);
  }
  void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) override {
    if (!active_ || y < y_ || y >= y_ + pixels_.height) return;
    const std::int64_t from = std::max(x0, x_), to = std::min(x0 + count, x_ + pixels_.width);
    if (from < to)
      std::copy_n(rgb + (from - x0) * 3, (to - from) * 3, pixels_.rgb.data() + ((y - y_) * pixels_.width + from - x_) * 3);
  }
  void end(int, std::vector<std::string>) override { active_ = false; }
  bool wants_row(std::int64_t y) const override { return active_ && y >= y_ && y < y_ + pixels_.height; }
  void columns(std::int64_t &first, std::int64_t &last) const override {
    first = x_;
    last = x_ + pixels_.width;
  }
  std::optional<Pixels> result() { return found_ ? std::optional<Pixels>(std::move(pixels_)) : std::nullopt; }

 private:
  int page_;
  std::int64_t x_, y_;
  bool active_ = false, found_ = false;
  Pixels pixels_;
};

}  // namespace

bool WritePictures(Bytes stream, const std::string &folder, int dpi, std::vector<PagePicture> &pictures,
                   std::string &why, std::int64_t max_side) {
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    why = folder + ": cannot make the folder: " + ec.message();
    return false;
  }
  Downscaler target(folder, dpi, max_side, pictures);
  Composer composer(target);
  decode_stream(stream, Options{}, composer);
  composer.finish();
  if (target.failed()) why = target.why();
  return !target.failed();
}

std::optional<Pixels> PagePixels(Bytes stream, int page, std::int64_t x, std::int64_t y, std::int64_t width,
                                 std::int64_t height) {
  Cutout target(page, x, y, width, height);
  Composer composer(target);
  decode_stream(stream, Options{}, composer);
  composer.finish();
  return target.result();
}

}  // namespace melv::dump
