// Image records (32) and clip-span records (19).
#include <string>

#include "record_cursor.hpp"

namespace melv::dump {

namespace {

// Tables that name flag bits for the dump; each one ends with a {0, nullptr} entry.
constexpr FlagName kImageByte1[] = {{0x02, "reduced on the host"}, {0, nullptr}};
constexpr FlagName kImageFlags[] = {{0x10, "grey"}, {0x20, "no palette"}, {0x80, "bit-block copy"}, {0, nullptr}};
constexpr FlagName kImageByte3[] = {{0x04, "raster page"}, {0x08, "host-matched"}, {0, nullptr}};
constexpr FlagName kSpanFlags[] = {{0x02, "first"}, {0x04, "following"}, {0x08, "last"}, {0x10, "32-bit"}, {0, nullptr}};

// Caps the spans in one record; every record of a set except the last must hold exactly this many.
constexpr std::uint64_t kMaxSpans = 2000;

// Codes 0, 1 and 2 give 1, 4 and 8 bits; every other code, 3 to 15 included, is taken as 24-bit.
unsigned bits_per_pixel(std::uint8_t pixel_format) {
  switch (pixel_format) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    default: return 24;
  }
}

}  // namespace

void decode_image(RecordCursor &c) {
  const std::uint8_t byte1 = c.u8(1), byte2 = c.u8(2), byte3 = c.u8(3);
  // Byte 2 carries two values: the low nibble is the pixel format and the high nibble holds the
  // flags checked below.
  const std::uint8_t pixel_format = byte2 & 0x0F;
  const unsigned bpp = bits_per_pixel(pixel_format);
  c.field("byte 1 flags", byte1, FieldFormat::hex, kImageByte1);
  c.field("pixel format", pixel_format);
  c.field("flags", byte2 & 0xF0, FieldFormat::hex, kImageFlags);
  c.field("byte 3 flags", byte3, FieldFormat::hex, kImageByte3);
  c.field("bits per pixel", bpp);
  c.known_flags("image byte 1", byte1, 0x02);
  c.known_flags("image flags", byte2 & 0xF0, 0x10 | 0x20 | 0x80);
  c.known_flags("image byte 3", byte3, 0x04 | 0x08);
  // Grey conversion always gives 8-bit rows without a palette.
  if ((byte2 & 0x10) && (pixel_format != 2 || !(byte2 & 0x20)))
    c.fault("grey flag 0x10 without pixel format 2 and the no-palette flag 0x20");

  c.rect_fields(kDestinationRect, 8);
  c.field("source x", c.i32(24));
  c.field("source y", c.i32(28));
  const std::uint32_t pixels = c.u32(32), rows = c.u32(36);
  c.field("pixels", pixels);
  c.field("rows", rows);
  const std::int64_t left = c.i32(40), top = c.i32(44), width = c.i32(48), height = c.i32(52);
  c.field("left", left);
  c.field("top", top);
  c.field("width", width);
  c.field("height", height);
  if (width <= 0 || height <= 0)
    c.fault("destination size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive");
  // The rectangle at 8 must equal left, top, left + width and top + height, e.g. left 10 and width
  // 5 give right 15; the sums are taken in int64, so they cannot overflow.
  if (c.i32(8) != left || c.i32(12) != top || c.i32(16) != left + width || c.i32(20) != top + height)
    c.fault("destination rectangle does not match left, top, width and height");

  // A 24-bit image, or one with flag 0x20, has no palette; otherwise there are 2^bpp entries of 3
  // bytes, e.g. 8 bits give 256 entries and a 768-byte palette after the 56-byte header.
  const std::uint64_t entries = bpp == 24 || (byte2 & 0x20) ? 0 : std::uint64_t{1} << bpp;
  const std::uint64_t palette = 3 * entries;
  // Palette items are added only when the whole palette fits in the record.
  if (c.size() >= 56 + palette) {
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::size_t at = static_cast<std::size_t>(56 + 3 * i);
      c.item("palette");
      c.item_field("index", static_cast<std::int64_t>(i));
      c.item_field("colour", c.u8(at) | (c.u8(at + 1) << 8) | (c.u8(at + 2) << 16), FieldFormat::colour);
    }
  }
  // Each row is padded to whole 32-bit words: 10 pixels at 8 bits are 80 bits, (80 + 31) / 32 = 3
  // words, so 12 bytes; 4 rows after a 768-byte palette use 56 + 768 + 48 = 872 bytes.
  const std::uint64_t row_bytes = (std::uint64_t{pixels} * bpp + 31) / 32 * 4;
  const std::uint64_t data = mul_saturated(rows, row_bytes);
  const std::uint64_t used = add_saturated(56 + palette, data);
  c.field("row bytes", static_cast<std::int64_t>(row_bytes));
  // UINT64_MAX marks a size that saturated, which no record length can match.
  if (round4(used) != c.size() || used == UINT64_MAX) {
    c.fault("length " + num(c.size()) + ", but " + counted(rows, "row", "rows") + " of " +
            counted(row_bytes, "byte", "bytes") + " after a " + num(palette) + "-byte palette " +
            (rows == 1 ? "takes " : "take ") + (used == UINT64_MAX ? std::string("more") : num(round4(used))));
  } else {
    // A 1-bit image with a palette is shifted by 2 bytes and ends in 2 zero bytes.
    c.padding_from(static_cast<std::size_t>(used));
  }
}

void decode_clip_spans(RecordCursor &c) {
  // Exactly one of first (0x02) and following (0x04) must be set; last (0x08) may be added to
  // either, and 0x10 picks the span width.
  const std::uint8_t flags = c.flags_in_byte2("span flags", 0x02 | 0x04 | 0x08 | 0x10, kSpanFlags);
  if (((flags & 0x02) != 0) == ((flags & 0x04) != 0))
    c.fault("span flags " + hex(flags) + " mark neither or both of first (0x02) and following (0x04)");
  c.rect_fields(kBoundsRect, 8);
  const bool wide = flags & 0x10;
  // A span is three values, y, x0 and x1, each an i16 (6 bytes) or an i32 (12 bytes).
  const std::size_t span = wide ? 12 : 6;
  // The record holds no count: it follows from the length.
  const std::uint64_t count = (c.size() - 24) / span;
  // E.g. a 36-byte record of 6-byte spans gives (36 - 24) / 6 = 2 spans; 2000 narrow spans end
  // exactly at 12024, a multiple of 4.
  c.field("spans", static_cast<std::int64_t>(count));
  if (round4(24 + count * span) != c.size())
    c.fault("length " + num(c.size()) + " is not 24 + " + num(span) + " per span, rounded up to 4");
  if (count > kMaxSpans) c.fault(num(count) + " spans, more than the 2000 of one record");
  // Only the last record of a set, the one with 0x08, may hold fewer than 2000 spans.
  if (!(flags & 0x08) && count != kMaxSpans)
    c.fault("a span record that is not the last of its set holds " + counted(count, "span", "spans") + ", not 2000");
  bool beyond_16_bits = false;
  // Wide spans are required exactly when some bound is above 32767; only bounds above that value
  // count.
  for (std::size_t i = 0; i < 4; ++i) beyond_16_bits |= c.i32(8 + 4 * i) > 0x7FFF;
  if (wide != beyond_16_bits)
    c.fault(wide ? "32-bit spans, but no bound exceeds 32767" : "16-bit spans, but a bound exceeds 32767");
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(24 + i * span);
    c.item("span");
    c.item_field("y", wide ? c.i32(at) : c.i16(at));
    c.item_field("x0", wide ? c.i32(at + 4) : c.i16(at + 2));
    c.item_field("x1", wide ? c.i32(at + 8) : c.i16(at + 4));
  }
  // The padding starts after the last whole span, so a count that left bytes over faults them
  // unless they are zero.
  c.padding_from(static_cast<std::size_t>(24 + count * span));
}

}  // namespace melv::dump
