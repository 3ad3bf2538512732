// Pictures and pixels of a stream's pages (see pictures.hpp).
#include "pictures.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cairo_memory.hpp"
#include "page_composer.hpp"
#include "picture_scaler.hpp"

namespace melv::dump {

namespace {

// A rectangle of one page at full resolution.
class Cutout : public PageTarget {
 public:
  // Negative sizes become 0; an empty rectangle then wants no rows and gives no canvas, but
  // `result` still reports a page that exists.
  Cutout(int page, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) : page_(page), x_(x), y_(y) {
    pixels_.width = std::max<std::int64_t>(w, 0);
    pixels_.height = std::max<std::int64_t>(h, 0);
  }
  void begin(int page, std::int64_t, std::int64_t, std::int64_t) override {
    // Only the chosen page is captured; `found_` is what lets `result` tell "no such page" from a
    // page where nothing painted.
    active_ = page == page_;
    if (!active_) return;
    found_ = true;
    // A canvas left from an earlier `begin` of the same page is dropped and the pixels are
    // refilled white, so every capture starts from a blank rectangle.
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pixels_.rgb.assign(static_cast<std::size_t>(pixels_.width * pixels_.height * 3), 0xFF);
  }
  void row(std::int64_t y, std::int64_t x0, const std::uint8_t *rgb, std::int64_t count) override {
    if (!active_ || y < y_ || y >= y_ + pixels_.height) return;
    // The row is clipped to the rectangle. For example, with x_ = 10 and width 5, a row at x0 = 8
    // with count 4 gives from = 10 and to = 12, so 2 pixels are copied from rgb offset 2 x 3 into
    // column 0.
    const std::int64_t from = std::max(x0, x_), to = std::min(x0 + count, x_ + pixels_.width);
    if (from < to)
      std::copy_n(rgb + (from - x0) * 3, (to - from) * 3, pixels_.rgb.data() + ((y - y_) * pixels_.width + from - x_) * 3);
  }
  CanvasFrame canvas() override {
    if (!active_ || pixels_.width == 0 || pixels_.height == 0) return {};
    if (surface_ == nullptr) {
      // The canvas is made on first request for the page, then seeded with the rows captured so
      // far so drawing lands on top of them.
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pixels_.width),
                                            static_cast<int>(pixels_.height));
      if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
        // Running out of memory throws; any other failure just gives no canvas.
        ThrowIfNoMemory(status);
        return {};
      }
      copy(true);
    }
    return {surface_, 1, 1, static_cast<double>(x_), static_cast<double>(y_)};
  }
  void end(int, std::vector<std::string>, std::int64_t) override {
    // Whatever was drawn on the canvas is copied back, so `result` holds both rows and canvas
    // drawing.
    if (active_ && surface_ != nullptr) copy(false);
    active_ = false;
  }
  ~Cutout() override {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }
  Cutout(const Cutout &) = delete;
  Cutout &operator=(const Cutout &) = delete;
  bool wants_row(std::int64_t y) const override { return active_ && y >= y_ && y < y_ + pixels_.height; }
  void columns(std::int64_t &first, std::int64_t &last) const override {
    first = x_;
    last = x_ + pixels_.width;
  }
  // Moves the pixels out, so it gives them only once.
  std::optional<Pixels> result() { return found_ ? std::optional<Pixels>(std::move(pixels_)) : std::nullopt; }

 private:
  // The pixels onto the canvas, or back from it.
  void copy(bool onto) {
    // The surface is flushed before its raw memory is read or written, and marked dirty afterwards
    // (below), so cairo's view and the bytes agree.
    cairo_surface_flush(surface_);
    std::uint8_t *data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (std::int64_t y = 0; y < pixels_.height; ++y) {
      auto *row = reinterpret_cast<std::uint32_t *>(data + y * stride);
      for (std::int64_t x = 0; x < pixels_.width; ++x) {
        std::uint8_t *p = pixels_.rgb.data() + (y * pixels_.width + x) * 3;
        if (onto) {
          // An RGB24 pixel is one 32-bit word with R in bits 16 to 23, G in 8 to 15 and B in 0 to
          // 7. For example, (0x12, 0x34, 0x56) becomes 0x00123456.
          row[x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        } else {
          p[0] = static_cast<std::uint8_t>(row[x] >> 16);
          p[1] = static_cast<std::uint8_t>(row[x] >> 8);
          p[2] = static_cast<std::uint8_t>(row[x]);
        }
      }
    }
    if (onto) cairo_surface_mark_dirty(surface_);
  }

  cairo_surface_t *surface_ = nullptr;
  int page_;
  std::int64_t x_, y_;
  bool active_ = false, found_ = false;
  Pixels pixels_;
};

// What a job-start text's "@PJL SET RENDERMODE = ..." line asks: grey
// (GRAYSCALE) or colour (COLOR); nothing when the text has no such line.
std::optional<bool> RenderModeIsGrey(Bytes text) {
  const std::string_view all(reinterpret_cast<const char *>(text.data()), text.size());
  std::optional<bool> grey;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string line;
    // Spaces, tabs and CRs are dropped and letters uppercased, so "@pjl set rendermode =
    // grayscale" matches the same as the compact form.
    for (const char c : all.substr(at, end - at))
      if (c != ' ' && c != '\t' && c != '\r') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Steps past the newline; after the last line `at` passes the end and the loop stops.
    at = end + 1;
    const std::size_t command = line.find("@PJLSETRENDERMODE=");
    if (command == std::string::npos) continue;
    // 18 is the length of "@PJLSETRENDERMODE=". The value must match exactly, and a later matching
    // line overrides an earlier one, while an unknown value leaves the earlier answer.
    const std::string value = line.substr(command + 18);
    if (value == "GRAYSCALE") grey = true;
    else if (value == "COLOR") grey = false;
  }
  return grey;
}

}  // namespace

struct PictureWriter::Parts {
  // The scaler is declared first because the composer is built with a reference to it and draws
  // into it.
  PictureScaler scaler;
  PageComposer composer;
  Parts(std::string folder, int dpi, std::int64_t max_side)
      : scaler(std::move(folder), dpi, max_side), composer(scaler) {}
};

PictureWriter::PictureWriter(std::string folder, int dpi, std::int64_t max_side)
    : parts_(std::make_unique<Parts>(std::move(folder), dpi, max_side)) {}
PictureWriter::~PictureWriter() = default;

void PictureWriter::on_block(const Block &block) {
  // The grey mode is set before the composer sees the job-start block, so it holds for the pages
  // that follow.
  if (block.kind == BlockKind::job_start)
    if (const std::optional<bool> grey = RenderModeIsGrey(block.payload)) parts_->scaler.set_grey_job(*grey);
  parts_->composer.on_block(block);
}
void PictureWriter::on_record(const Record &record) { parts_->composer.on_record(record); }

PicturesResult PictureWriter::finish(std::vector<PagePicture> &pictures, std::string &why) {
  // Ending the composer draws and writes the last page before the pictures are moved out.
  parts_->composer.finish();
  pictures = std::move(parts_->scaler.pictures());
  why = parts_->scaler.why();
  return parts_->scaler.result();
}

void PictureWriter::discard() { parts_->scaler.discard(); }

PicturesResult PictureWriter::finish_before_page(std::vector<PagePicture> &pictures, std::string &why) {
  // The composer is not finished here, so the page in progress is never written.
  pictures = std::move(parts_->scaler.pictures());
  why = parts_->scaler.why();
  return parts_->scaler.result();
}

std::string FontBoxesNote(const PagePicture &picture) {
  if (picture.font_boxes == 0) return {};
  return std::to_string(picture.font_boxes) + (picture.font_boxes == 1 ? " character" : " characters") +
         " drawn as boxes: the stream names a font the printer holds and carries no shape of them";
}

PicturesResult WritePictures(Bytes stream, const std::string &folder, int dpi, std::vector<PagePicture> &pictures,
                             std::string &why, std::int64_t max_side) {
  PictureWriter writer(folder, dpi, max_side);
  // Pictures draw from the records' bytes: no record's elements are made.
  Options options;
  options.items = false;
  decode_stream(stream, options, writer);
  return writer.finish(pictures, why);
}

std::optional<Pixels> PagePixels(Bytes stream, int page, std::int64_t x, std::int64_t y, std::int64_t width,
                                 std::int64_t height) {
  // The composer draws into the Cutout; `result` is empty when no page `page` was begun.
  Cutout target(page, x, y, width, height);
  PageComposer composer(target);
  Options options;
  options.items = false;
  decode_stream(stream, options, composer);
  composer.finish();
  return target.result();
}

}  // namespace melv::dump
