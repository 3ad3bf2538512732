// Records of the drawing state and the page frame: rectangle (16), colour
// (48), ROP (49), background mode (50), line attributes (51-54), clip reset
// (55), pattern brush (64), page start (96) and page end (97).
#include <string>

#include "record_cursor.hpp"

namespace melv::dump {

namespace {

// Names of the colour flag bits; 0x01 must always be set, and 0x08 and 0x10 each add one colour.
constexpr FlagName kColourFlags[] = {{0x01, "always"},      {0x08, "second colour"}, {0x10, "extra colour"},
                                     {0x40, "text"},        {0x80, "host-matched"},  {0, nullptr}};
constexpr FlagName kPatternFlags[] = {{0x01, "24 bits"}, {0x40, "host-matched"}, {0x80, "pattern"}, {0, nullptr}};

// Packs three bytes into one value, the byte at `at` in bits 0-7, the next in bits 8-15 and the
// third in bits 16-23.
std::uint32_t colour_at(const RecordCursor &c, std::size_t at) {
  return static_cast<std::uint32_t>(c.u8(at) | (c.u8(at + 1) << 8) | (c.u8(at + 2) << 16));
}

// A one-byte value at byte 1 that must be at most `max`, reserved bytes 2-3.
void small_choice(RecordCursor &c, const char *name, std::uint8_t max) {
  const std::uint8_t value = c.u8(1);
  c.field(name, value);
  if (value > max) c.fault(std::string(name) + " " + num(value) + " is not one of 0 to " + num(max));
  c.reserved(2, 2);
}

}  // namespace

void decode_rect(RecordCursor &c) {
  const std::uint8_t kind = c.u8(2);
  c.reserved(1, 1);
  c.reserved(3, 1);
  c.field("kind", kind);
  // Kind 6 is a rectangle of the clip's form that the driver's own clip
  // emitter never writes; it is still a valid record.
  if (kind != 1 && kind != 5 && kind != 6)
    c.fault("rectangle kind " + num(kind) + " is none of 1 (fill), 5 (clip) and 6");
  // Kinds 5 and 6 are the 8-byte header and one rectangle (24 bytes); kind 1, and any unknown
  // kind, adds a second rectangle at 24 (40 bytes).
  const std::size_t expected = kind == 5 || kind == 6 ? 24 : 40;
  if (c.size() != expected)
    c.fault("length " + num(c.size()) + ", but a kind " + num(kind) + " rectangle has " + num(expected) + " bytes");
  c.rect_fields(kRectRect, 8);
  // The fill rectangle is read only when its bytes are present, so a short record still lists the
  // first rectangle.
  if (expected == 40 && c.size() >= 40) c.rect_fields(kFillRect, 24);
}

void decode_colour(RecordCursor &c) {
  const std::uint8_t flags = c.u8(2);
  c.field("flags", flags, FieldFormat::hex, kColourFlags);
  c.known_flags("colour flags", flags, 0x01 | 0x08 | 0x10 | 0x40 | 0x80);
  if ((flags & 0x01) == 0) c.fault("colour flags lack 0x01");
  c.reserved(3, 1);
  // One colour plus one for each of 0x08 and 0x10; the length is 4 + 3 per colour rounded up to 4:
  // one colour 7 to 8, two 10 to 12, three 13 to 16.
  const std::size_t colours = 1 + ((flags & 0x08) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
  const std::size_t expected = (3 * colours + 4 + 3) & ~std::size_t{3};
  if (c.size() != expected)
    c.fault("length " + num(c.size()) + ", but " + counted(colours, "colour", "colours") +
            (colours == 1 ? " takes " : " take ") + num(expected) + " bytes");
  // Colours are packed at 3 bytes each from byte 4, in a fixed order, and an absent colour takes
  // no space.
  std::size_t at = 4;
  c.field("first colour", colour_at(c, at), FieldFormat::colour);
  at += 3;
  if (flags & 0x08) {
    c.field("second colour", colour_at(c, at), FieldFormat::colour);
    at += 3;
  }
  if (flags & 0x10) {
    c.field("extra colour", colour_at(c, at), FieldFormat::colour);
    at += 3;
  }
  // The bytes after the last colour, up to the rounded length, must be zero.
  c.padding_from(at);
}

void decode_rop(RecordCursor &c) {
  const std::uint8_t rop = c.u8(1);
  c.field("rop3", rop, FieldFormat::hex);
  // 0xF0 is named here as a value that is sent as 0xCC and is faulted when it shows up.
  if (rop == 0xF0) c.fault("ROP 0xF0 is sent as 0xCC");
  c.reserved(2, 2);
}

void decode_background_mode(RecordCursor &c) {
  const std::uint8_t mode = c.u8(1);
  c.field("mode", mode);
  if (mode != 1 && mode != 2) c.fault("background mode " + num(mode) + " is neither 1 (transparent) nor 2 (opaque)");
  c.reserved(2, 2);
}

// Bytes 1 to 7 are all data here, so this record has no reserved byte to check.
void decode_line_width(RecordCursor &c) {
  c.field("dash unit", c.u8(1));
  c.field("width", c.u16(2));
  c.field("dash mask", c.u32(4), FieldFormat::hex);
}

void decode_dash_phase(RecordCursor &c) {
  c.field("phase", c.u8(1));
  c.reserved(2, 2);
}

void decode_line_cap(RecordCursor &c) { small_choice(c, "cap", 2); }

void decode_line_join(RecordCursor &c) {
  small_choice(c, "join", 2);
  const std::uint32_t miter = c.u32(4);
  c.field("miter limit in 256ths", miter);
  // The limit is clamped to 1..0x7FFF before it is scaled by 256.
  if (miter < 256 || miter > 0x7FFF * 256u) c.fault("miter limit " + num(miter) + " is outside 256 to 8388352");
}

void decode_clip_reset(RecordCursor &c) { c.reserved(1, 3); }

// Pattern bytes follow the 6-byte header; without flag 0x80 the brush is solid and carries none.
void decode_pattern(RecordCursor &c) {
  const std::uint8_t flags = c.u8(1);
  const std::uint8_t size = c.u8(2);
  const std::uint16_t count = c.u16(4);
  c.field("flags", flags, FieldFormat::hex, kPatternFlags);
  c.field("size", size);
  c.field("byte 3", c.u8(3));
  c.field("pattern bytes", count);
  c.known_flags("pattern flags", flags, 0x01 | 0x40 | 0x80);
  if (c.u8(3) != 1) c.fault("byte 3 is " + num(c.u8(3)) + ", not 1");
  if (size != 0 && size != 16 && size != 32 && size != 64) c.fault("pattern size " + num(size) + " is not 0, 16, 32 or 64");
  if ((flags & 0x80) == 0) {
    if (count != 0) c.fault("a solid brush carries " + num(count) + " pattern bytes");
  } else if (size != 0) {
    // A 24-bit pattern takes 3 bytes per cell and a 1-bit pattern one bit per cell, e.g. size 16
    // gives 768 or 32 bytes and size 64 gives 12288 or 512; size 0 skips this check.
    const std::uint32_t expected = (flags & 0x01) ? size * size * 3u : size * size / 8u;
    if (count != expected)
      c.fault(num(count) + " pattern bytes, but a " + num(size) + " x " + num(size) +
              ((flags & 0x01) ? " 24-bit" : " 1-bit") + " pattern has " + num(expected));
  }
  // Padding starts after the count given in the header, whether or not that count matched the
  // size.
  c.padding_from(6 + std::size_t{count});
}

// Bytes 1 to 3 are reserved, then a u32 width and height and u16 x and y resolutions.
void decode_page_start(RecordCursor &c) {
  c.reserved(1, 3);
  c.field("width", c.u32(4));
  c.field("height", c.u32(8));
  c.field("x resolution", c.u16(12));
  c.field("y resolution", c.u16(14));
}

void decode_page_end(RecordCursor &c) { c.reserved(1, 3); }

}  // namespace melv::dump
