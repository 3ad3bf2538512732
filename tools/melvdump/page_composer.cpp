// Composing a stream's pages from their image records (see page_composer.hpp).
#include "page_composer.hpp"

#include <algorithm>
#include <cstdio>

#include "cairo_memory.hpp"

namespace melv::dump {

namespace {

// Opcodes the composer handles itself when no canvas is open; every other record either goes to
// the canvas or is counted through UndrawnKind.
constexpr std::uint8_t kOpImage = 32, kOpRop = 49, kOpClipReset = 55, kOpTextChar = 81, kOpPageStart = 96,
                        kOpPageEnd = 97;
// Each page starts under this ROP, and only images under it can be decoded row by row.
constexpr std::uint8_t kRopCopy = 0xCC;
// Fixed bytes ahead of an image's palette and rows; shorter image records are neither decoded nor
// judged one to one.
constexpr std::uint64_t kImageHeader = 56;
// A character record shorter than this gets no box and is not counted.
constexpr std::size_t kTextCharHeader = 36;

// A drawing record's kind, for a target that has no canvas to paint it on.
const char *UndrawnKind(std::uint8_t opcode) {
  // Opcodes not listed here (state records, for example) return null and are not counted when a
  // target has no canvas.
  switch (opcode) {
    case 16: return "rectangle";
    case 17:
    case 18: return "path";
    case 19: return "span set";
    case 81: return "device-font character";
    case 82:
    case 85: return "glyph run";
    case 83:
    case 87: return "glyph bitmap";
    default: return nullptr;
  }
}

}  // namespace

// The row starts white, and each 0 bit turns its pixel black; bits are read most significant
// first, so first_bit 3 with x 6 reads bit 9: byte 1, shift 6.
void PageTarget::bits(std::int64_t y, std::int64_t x0, const std::uint8_t *bits, std::uint64_t first_bit,
                      std::int64_t count) {
  rgb_.assign(static_cast<std::size_t>(count) * 3, 0xFF);
  for (std::int64_t x = 0; x < count; ++x) {
    const std::uint64_t bit = first_bit + static_cast<std::uint64_t>(x);
    if (((bits[bit / 8] >> (7 - bit % 8)) & 1) == 0) std::fill_n(rgb_.data() + x * 3, 3, std::uint8_t{0});
  }
  row(y, x0, rgb_.data(), count);
}

// Each level is copied into R, G and B alike.
void PageTarget::grey(std::int64_t y, std::int64_t x0, const std::uint8_t *levels, std::int64_t count) {
  rgb_.resize(static_cast<std::size_t>(count) * 3);
  for (std::int64_t x = 0; x < count; ++x) std::fill_n(rgb_.data() + x * 3, 3, levels[x]);
  row(y, x0, rgb_.data(), count);
}

// black_ only ever holds zeros, so it grows when a wider run needs it and a longer buffer serves
// any shorter run.
void PageTarget::black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (black_.size() < static_cast<std::size_t>(x1 - x0) * 3) black_.assign(static_cast<std::size_t>(x1 - x0) * 3, 0);
  for (std::int64_t y = y0; y < y1; ++y)
    if (wants_row(y)) row(y, x0, black_.data(), x1 - x0);
}

// One glyph store for the composer's lifetime, handed to every page's canvas.
PageComposer::PageComposer(PageTarget &target) : target_(target), glyphs_(PageCanvas::MakeGlyphs()) {}
PageComposer::~PageComposer() = default;

// A page start or end block closes the page being composed, even when its records never reached a
// page end.
void PageComposer::on_block(const Block &block) {
  if (block.kind == BlockKind::page_start || block.kind == BlockKind::page_end) finish();
}

void PageComposer::on_record(const Record &record) {
  if (record.opcode == kOpPageStart) {
    finish();
    const Field *w = record.field("width"), *h = record.field("height"), *res = record.field("y resolution");
    // With a size field missing, page_ stays 0 and every record of this page is ignored.
    if (w == nullptr || h == nullptr || res == nullptr) return;
    page_ = record.page;
    DrawingPicture(page_);
    // Every page starts under the copy ROP and may ask the target for a canvas again.
    rop_ = kRopCopy;
    no_canvas_ = false;
    // Resolution is clamped to at least 1, so BoxLine and the canvas never see 0 dpi.
    target_.begin(page_, w->value, h->value, std::max<std::int64_t>(res->value, 1));
    width_ = w->value;
    height_ = h->value;
    resolution_ = std::max<std::int64_t>(res->value, 1);
    return;
  }
  // Records of another page, records before any page start, and the page end record are skipped;
  // the page is closed by the next page start or by a block.
  if (page_ == 0 || record.page != page_ || record.opcode == kOpPageEnd) return;
  // Once a canvas is open, every record goes to it, so later ROP and clip records change the
  // canvas's state instead.
  if (canvas_ == nullptr && by_rows(record)) {
    if (record.opcode == kOpRop) {
      if (const Field *rop = record.field("rop3")) rop_ = static_cast<std::uint8_t>(rop->value);
    } else if (record.opcode == kOpClipReset) {
      // Nothing is clipped before the canvas opens: nothing to reset.
    } else if (record.opcode == kOpImage) {
      draw_image(record);
    } else {
      // The only other record by_rows accepts is a character with no outline.
      draw_cell_box(record);
    }
    return;
  }
  // The first record that needs a canvas opens it, and that same record is drawn there.
  if (canvas_ != nullptr || open_canvas()) {
    canvas_->draw(record);
    return;
  }
  // Without a canvas, images are counted under their ROP, so ROP 0x5A gives "image under ROP
  // 0x5A".
  if (record.opcode == kOpImage) {
    char name[40];
    std::snprintf(name, sizeof name, "image under ROP 0x%02X", rop_);
    ++undrawn_.kinds[name];
  } else if (const char *kind = UndrawnKind(record.opcode)) {
    ++undrawn_.kinds[kind];
  }
}

bool PageComposer::by_rows(const Record &record) const {
  const Bytes r = record.bytes;
  switch (record.opcode) {
    case kOpRop: return true;
    // A vector page sent as images of its raster drawing starts with one;
    // its bands then go row by row as a raster page's, without seams.
    case kOpClipReset: return true;
    case kOpTextChar: return u8_at(r, 2) != 1;  // no outline: a box
    case kOpImage: {
      // Only copies under the copy ROP with a full header can go row by row.
      if (rop_ != kRopCopy || r.size() < kImageHeader) return false;
      // One to one: a bit-block copy, or rows as many as the destination's.
      const std::int64_t sx = i32_at(r, 24), sy = i32_at(r, 28);
      const std::int64_t pixels = u32_at(r, 32), rows = u32_at(r, 36), w = i32_at(r, 48), ht = i32_at(r, 52);
      // One to one, e.g. 100 source pixels from sx 0 into a destination 100 wide and 50 rows from
      // sy 10 into 40 rows; otherwise the image is scaled and needs the canvas.
      return (u8_at(r, 2) & 0x80) != 0 || (pixels - sx == w && rows - sy == ht);
    }
    default: return false;
  }
}

bool PageComposer::open_canvas() {
  // no_canvas_ spares asking the target again for each record of the page.
  if (no_canvas_) return false;
  const CanvasFrame frame = target_.canvas();
  if (frame.surface == nullptr) {
    no_canvas_ = true;
    return false;
  }
  canvas_ = std::make_unique<PageCanvas>(frame, width_, height_, resolution_, undrawn_, *glyphs_);
  // Hands on the ROP set before the canvas existed.
  canvas_->set_rop(rop_);
  return true;
}

void PageComposer::finish() {
  // The canvas finishes before end() is called, so the surface holds the page when the target is
  // told.
  if (canvas_ != nullptr) canvas_->finish();
  canvas_.reset();
  if (page_ != 0) {
    std::vector<std::string> listed;
    // Kinds are listed in the map's sorted order, as "count x kind".
    for (const auto &[kind, count] : undrawn_.kinds) listed.push_back(std::to_string(count) + " x " + kind);
    target_.end(page_, std::move(listed), undrawn_.font_boxes);
  }
  page_ = 0;
  DrawingPicture(0);
  // The counts start empty for the next page, even when no page was open.
  undrawn_ = Undrawn{};
}

void PageComposer::draw_cell_box(const Record &record) {
  const Bytes r = record.bytes;
  // A short record is the checker's to report.
  if (r.size() < kTextCharHeader) return;
  const std::int64_t left = i32_at(r, 8), top = i32_at(r, 12), right = i32_at(r, 16), bottom = i32_at(r, 20);
  // An empty or inverted cell draws nothing and is not counted.
  if (right <= left || bottom <= top) return;
  ++undrawn_.font_boxes;
  const std::int64_t line = BoxLine(right - left, bottom - top, resolution_);
  fill_black(left, top, right, top + line);
  fill_black(left, bottom - line, right, bottom);
  fill_black(left, top + line, left + line, bottom - line);
  fill_black(right - line, top + line, right, bottom - line);
}

void PageComposer::fill_black(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  std::int64_t want_first = 0, want_last = 0;
  target_.columns(want_first, want_last);
  // Cut to the page and to the target's columns; nothing is sent when the rectangle is empty after
  // that.
  x0 = std::max<std::int64_t>({x0, 0, want_first});
  x1 = std::min<std::int64_t>({x1, width_, want_last});
  y0 = std::max<std::int64_t>(y0, 0);
  y1 = std::min<std::int64_t>(y1, height_);
  if (x0 >= x1 || y0 >= y1) return;
  target_.black(x0, y0, x1, y1);
}

void PageComposer::draw_image(const Record &record) {
  const Bytes r = record.bytes;
  if (r.size() < kImageHeader) return;
  // Low nibble of byte 2: 0 is 1 bit, 1 is 4 bits, 2 is 8 bits, anything else 24.
  const unsigned format = u8_at(r, 2) & 0x0F;
  const bool no_palette = (u8_at(r, 2) & 0x20) != 0;
  const unsigned bpp = format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
  const std::int64_t sx = i32_at(r, 24), sy = i32_at(r, 28);
  const std::int64_t pixels = u32_at(r, 32), rows = u32_at(r, 36);
  const std::int64_t left = i32_at(r, 40), top = i32_at(r, 44), w = i32_at(r, 48), ht = i32_at(r, 52);
  // The palette: R, G, B per entry.
  Bytes palette;
  if (bpp < 24 && !no_palette) {
    // Three bytes for each of 2^bpp entries, so 4 bpp takes 48 bytes.
    const std::size_t size = std::size_t{3} << bpp;
    if (r.size() < kImageHeader + size) return;
    palette = r.subspan(kImageHeader, size);
  }
  // Rows are padded to 32 bits: 10 pixels at 4 bpp is 40 bits, which makes 8 bytes.
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(pixels) * bpp + 31) / 32 * 4;
  const std::uint64_t data_at = kImageHeader + palette.size();
  // Clipped to the page, the source and what the target takes.
  std::int64_t want_first = 0, want_last = 0;
  target_.columns(want_first, want_last);
  // Destination columns kept: inside the page, inside the source row and inside the target's
  // columns; left -5 with sx 0 starts at column 5.
  const std::int64_t first_x = std::max<std::int64_t>({0, -left, -sx, want_first - left});
  const std::int64_t last_x = std::min<std::int64_t>({w, width_ - left, pixels - sx, want_last - left});
  if (first_x >= last_x || sy < 0) return;
  const std::int64_t count = last_x - first_x;
  const std::uint64_t first_bit = static_cast<std::uint64_t>(sx + first_x) * bpp;
  const std::uint64_t last_bit = static_cast<std::uint64_t>(sx + last_x) * bpp;
  // Bytes covering the bits read: first_bit 3 and last_bit 20 give 3 - 0 = 3 bytes.
  const std::uint64_t span = (last_bit + 7) / 8 - first_bit / 8;
  // A row longer than the record's bytes cannot be read: none is decoded,
  // and the buffer stays bounded by the stream, not by the sizes it claims.
  const std::uint64_t size = record.size();
  if (data_at > size || span > size - data_at) return;
  rgb_.resize(static_cast<std::size_t>(count) * 3);
  // Rows start where the page starts and stop at the destination's height, the page's bottom or
  // the source's last row, whichever comes first.
  for (std::int64_t y = std::max<std::int64_t>(0, -top); y < ht && top + y < height_ && sy + y < rows; ++y) {
    if (!target_.wants_row(top + y)) continue;
    const std::uint64_t at = data_at + static_cast<std::uint64_t>(sy + y) * row_bytes + first_bit / 8;
    // A row past the record's end stops the image; rows already handed to the target stay drawn.
    if (at > size || span > size - at) return;
    const std::uint8_t *raw = record.read(at, static_cast<std::size_t>(span)).data();
    // Palette-free 1-bit and 8-bit rows go to the target as raw bytes, with the bit offset inside
    // the first byte.
    if (bpp == 1 && palette.empty()) {
      target_.bits(top + y, left + first_x, raw, first_bit % 8, count);
      continue;
    }
    if (bpp == 8 && palette.empty()) {
      target_.grey(top + y, left + first_x, raw, count);
      continue;
    }
    for (std::int64_t x = 0; x < count; ++x) {
      std::uint8_t *out = rgb_.data() + x * 3;
      const std::uint64_t bit = first_bit % 8 + static_cast<std::uint64_t>(x) * bpp;
      if (bpp == 24) {
        const std::uint8_t *p = raw + bit / 8;  // B, G, R
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        continue;
      }
      // Pixels are packed most significant first: at 4 bpp with bit offset 4, the shift is 8 - 4 -
      // 4 = 0, which gives the low nibble.
      const unsigned value = (raw[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      if (!palette.empty()) {
        std::copy_n(palette.data() + value * 3, 3, out);
      } else {
        // Without a palette, levels are stretched to 0..255: 4-bit value 5 gives 5 x 255 / 15 =
        // 85.
        const auto grey = static_cast<std::uint8_t>(value * 255 / ((1u << bpp) - 1));
        out[0] = out[1] = out[2] = grey;
      }
    }
    target_.row(top + y, left + first_x, rgb_.data(), count);
  }
}

}  // namespace melv::dump
