// Text records: font selection (80) and downloaded-font definition (86),
// glyph run (82), glyph bitmaps (83, 87), glyph definition (84) and glyph
// string (85). The device-font character (81) lives with the paths.
#include <string>

#include "glyph.hpp"
#include "record_cursor.hpp"

namespace melv::dump {

namespace {

// Font flags are a u16, so bits 0x200 and 0x2000 have names here too.
constexpr FlagName kFontFlags[] = {{0x01, "italic"},        {0x02, "bold"},          {0x04, "kind 1"},
                                   {0x08, "kind 2"},        {0x10, "kind 3 or glyph index"},
                                   {0x20, "bold copy"},     {0x40, "style 5"},       {0x80, "vertical"},
                                   {0x200, "kind 4"},       {0x2000, "not kind 2"},  {0, nullptr}};
constexpr FlagName kRunFlags[] = {{0x80, "advance per glyph"}, {0, nullptr}};
// Bit 0x40 marks a glyph held earlier; the bitmap record faults one that also carries data.
constexpr FlagName kGlyphFlags[] = {{0x04, "glyph index"}, {0x08, "character"}, {0x40, "reference"}, {0, nullptr}};

// Bitmaps up to this size are kept in the record for the dump.
constexpr std::uint64_t kKeptBitmapBytes = 1 << 16;

// Appends one UTF-16 unit sequence as UTF-8 (lone surrogates as U+FFFD).
std::string utf8_from_utf16(const std::vector<std::uint16_t> &units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate of either kind becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (cp >= 0xD800 && cp < 0xE000)
      cp = 0xFFFD;
    // Standard UTF-8 lengths: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise
    // four.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Bytes 1-3 of the glyph records; glyph text is either glyph-index text
// (0x04) or character text (0x08).
std::uint8_t glyph_flags(RecordCursor &c, std::uint32_t known) {
  // The flag byte's undefined bits are faulted by flags_in_byte2; this adds the rule that exactly
  // one text kind is marked.
  const std::uint8_t flags = c.flags_in_byte2("glyph flags", known, kGlyphFlags);
  if (((flags & 0x04) != 0) == ((flags & 0x08) != 0))
    c.fault("glyph flags " + hex(flags) + " mark neither or both of glyph index (0x04) and character (0x08)");
  return flags;
}

// Checks (and keeps, when small) the bits of a glyph record: `count` data
// bytes at `at`, plain rows of ceil(width / 8) bytes or compressed (code 2).
void glyph_bits(RecordCursor &c, std::size_t at, std::uint32_t count, std::uint32_t width, std::uint32_t height,
                std::uint8_t compression) {
  // The plain size is height rows of ceil(width / 8) bytes, e.g. width 10 and height 12 give 2 *
  // 12 = 24; saturating, so huge sizes cannot wrap.
  const std::uint64_t size = mul_saturated(height, (std::uint64_t{width} + 7) / 8);
  if (compression != 0 && compression != 2) {
    c.fault("compression " + num(compression) + " is neither 0 nor 2");
    return;
  }
  // Returns without a fault when there is no data or it does not fit the record; the caller's
  // length check reports that case.
  if (count == 0 || at > c.size() || count > c.size() - at) return;  // the length fault says it
  const Bytes data = c.bytes().subspan(at, count);
  Record &rec = c.record();
  // Only bitmaps of at most 65536 bytes are kept; larger ones are still checked but not stored.
  const bool keep = size <= kKeptBitmapBytes;
  if (compression == 0) {
    if (count != size) c.fault(num(count) + " plain data bytes, but a " + num(width) + " x " + num(height) +
                               " glyph has " + num(size));
    else if (keep) rec.bitmap.assign(data.begin(), data.end());
  } else {
    // Decompression is checked against the plain size and writes into the record's bitmap only
    // when it is kept.
    const GlyphDecompression result = decompress_glyph(data, size, keep ? &rec.bitmap : nullptr);
    if (!result.ok) {
      c.fault("compressed glyph data: " + result.error);
      // Clearing on failure keeps a partial bitmap out of the dump and also skips setting its size
      // below.
      rec.bitmap.clear();
    }
  }
  // Width and height are set only with a kept bitmap, so a record without one keeps its defaults.
  if (!rec.bitmap.empty()) {
    rec.bitmap_width = width;
    rec.bitmap_height = height;
  }
}

// Bytes 8-35 of the glyph run and glyph string: background rectangle, start
// point, glyph count and 2 reserved bytes. Returns the glyph count.
std::uint16_t run_header(RecordCursor &c) {
  // Shared by the glyph run (82) and the glyph string (85), whose headers agree up to byte 35.
  c.rect_fields(kBackgroundRect, 8);
  c.field("x", c.i32(24));
  c.field("y", c.i32(28));
  const std::uint16_t glyphs = c.u16(32);
  c.field("glyphs", glyphs);
  c.reserved(34, 2);
  return glyphs;
}

// The u16 character code at `at`, the compression byte after it and a
// reserved byte: the end of a glyph record's header. Returns the compression.
std::uint8_t character_and_compression(RecordCursor &c, std::size_t at) {
  c.field("character", c.u16(at), FieldFormat::hex);
  const std::uint8_t compression = c.u8(at + 2);
  c.field("compression", compression);
  c.reserved(at + 3, 1);
  return compression;
}

// The data part of a glyph record after its `header` bytes: its length,
// its bits and the padding after them.
void glyph_data(RecordCursor &c, std::size_t header, std::uint32_t count, std::uint32_t width, std::uint32_t height,
                std::uint8_t compression) {
  // Summed in 64 bits, so a data count near 2^32 cannot wrap past the record length.
  const std::uint64_t used = header + std::uint64_t{count};
  if (round4(used) != c.size())
    c.fault("length " + num(c.size()) + ", but " + num(header) + " + " + num(count) +
            " data bytes rounded up to 4 is " + num(round4(used)));
  glyph_bits(c, header, count, width, height, compression);
  // Padding is checked only when the data ends inside the record.
  if (used <= c.size()) c.padding_from(static_cast<std::size_t>(used));
}

}  // namespace

void decode_font(RecordCursor &c) {
  // Record 86 keeps character set and pitch in bytes 1-2 and adds 8 reserved bytes at 24, so its
  // face name starts at 32; record 80 has them in bytes 2-3 and its name at 24.
  const bool download = c.u8(0) == 86;
  const std::size_t name_at = download ? 32 : 24;
  if (download) {
    c.field("character set", c.u8(1));
    c.field("pitch and family", c.u8(2), FieldFormat::hex);
    c.reserved(3, 1);
  } else {
    c.reserved(1, 1);
    c.field("character set", c.u8(2));
    c.field("pitch and family", c.u8(3), FieldFormat::hex);
  }
  const std::uint16_t flags = c.u16(4);
  c.field("flags", flags, FieldFormat::hex, kFontFlags);
  c.field("weight", c.u16(6));
  c.field("escapement", c.u16(8));
  c.field("em width", c.u16(10));
  c.field("em height", c.u16(12));
  c.reserved(16, 4);
  c.field("internal leading", c.u16(20));
  c.field("default character", c.u16(22));
  if (download) c.reserved(24, 8);
  c.known_flags("font flags", flags, 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x2000);
  // Kind 2 sets 0x08; every other kind sets 0x2000.
  if (((flags & 0x08) != 0) == ((flags & 0x2000) != 0))
    c.fault("font flags " + hex(flags) + " set neither or both of kind 2 (0x08) and not kind 2 (0x2000)");
  // The escapement is read again from byte 8 and must be 0 to 359.
  if (c.u16(8) > 359) c.fault("escapement " + num(c.u16(8)) + " is not one of 0 to 359 degrees");
  // The face name has no count: it runs to the first zero unit.
  std::vector<std::uint16_t> face;
  // The name stops at the first zero unit or at the record's end, whichever comes first.
  for (std::size_t at = name_at; at + 2 <= c.size() && c.u16(at) != 0; at += 2) face.push_back(c.u16(at));
  c.text_field("face name", utf8_from_utf16(face));
  // Name units plus a 2-byte zero terminator, rounded up to 4: a 5-character name at 24 ends at
  // 34, the terminator brings it to 36, already a multiple of 4.
  const std::size_t expected = (name_at + 2 * face.size() + 4) & ~std::size_t{3};
  if (c.size() != expected)
    c.fault("length " + num(c.size()) + ", but a face name of " + counted(face.size(), "character", "characters") +
            " gives " + num(expected));
  // The scan starts at the terminator, which must itself be zero, and continues to the record's
  // end.
  c.padding_from(name_at + 2 * face.size());
}

void decode_glyph_run(RecordCursor &c) {
  const std::uint8_t flags = c.flags_in_byte2("glyph run flags", 0x80, kRunFlags);
  const std::uint16_t glyphs = run_header(c);
  // One shared advance unless 0x80 asks for one per glyph; each advance and each code takes 2
  // bytes.
  const std::size_t advances = (flags & 0x80) ? glyphs : 1;
  // E.g. 3 glyphs with per-glyph advances use 36 + 2 * 6 = 48 bytes, and without them 36 + 2 * 4 =
  // 44.
  const std::size_t used = 36 + 2 * (advances + glyphs);
  if (round4(used) != c.size())
    c.fault("length " + num(c.size()) + ", but " + counted(advances, "advance", "advances") + " and " +
            counted(glyphs, "glyph", "glyphs") + " take " +
            num(round4(used)));
  // Items are listed only when all advances and codes lie inside the record.
  if (used > c.size()) return;
  for (std::size_t i = 0; i < advances; ++i) {
    c.item("advance");
    c.item_field("dx", c.i16(36 + 2 * i));
  }
  for (std::size_t i = 0; i < glyphs; ++i) {
    c.item("glyph");
    c.item_field("code", c.u16(36 + 2 * (advances + i)), FieldFormat::hex);
  }
  // With per-glyph advances, the entry for the last glyph must be 0.
  if ((flags & 0x80) && glyphs > 0 && c.i16(36 + 2 * (advances - 1)) != 0)
    c.fault("the last of the per-glyph advances is not 0");
  c.padding_from(used);
}

void decode_glyph_bitmap(RecordCursor &c) {
  const std::uint8_t flags = glyph_flags(c, 0x04 | 0x08 | 0x40);
  c.rect_fields(kGlyphRect, 8);
  c.field("reference x", c.i32(24));
  c.field("reference y", c.i32(28));
  const std::uint32_t bits_at = c.u32(32);
  c.field("bits offset", bits_at);
  c.field("left", c.i32(36));
  c.field("top", c.i32(40));
  const std::uint32_t width = c.u32(44), height = c.u32(48), count = c.u32(52);
  c.field("width", width);
  c.field("height", height);
  c.field("data bytes", count);
  c.reserved(56, 4);
  const std::uint8_t compression = character_and_compression(c, 60);
  // The bits must start at 64, right after the header, when there is data, and the offset must be
  // 0 when there is none.
  if (bits_at != (count > 0 ? 64u : 0u))
    c.fault("bits offset " + num(bits_at) + " with " + num(count) + " data bytes (64 with bits, 0 without)");
  if ((flags & 0x40) && count > 0) c.fault("a reference to a held glyph (0x40) carries " + num(count) + " data bytes");
  glyph_data(c, 64, count, width, height, compression);
}

void decode_glyph_data(RecordCursor &c) {
  const std::uint8_t flags = glyph_flags(c, 0x04 | 0x08 | 0x40);
  if (flags & 0x40) c.fault("a glyph definition is marked as a reference (0x40)");
  // The definition has a 28-byte header: counts at 8 to 19, reserved 20 to 23, then the character
  // code and compression.
  const std::uint32_t count = c.u32(8), width = c.u32(12), height = c.u32(16);
  c.field("data bytes", count);
  c.field("width", width);
  c.field("height", height);
  c.reserved(20, 4);
  const std::uint8_t compression = character_and_compression(c, 24);
  // Empty counts are faulted, but glyph_data still runs and checks the length.
  if (count == 0 || width == 0 || height == 0) c.fault("an empty glyph definition (no bits, width or height)");
  glyph_data(c, 28, count, width, height, compression);
}

void decode_glyph_string(RecordCursor &c) {
  glyph_flags(c, 0x04 | 0x08);
  const std::uint16_t glyphs = run_header(c);
  // Each glyph takes 6 bytes, dx, dy and code, e.g. 3 glyphs use 36 + 18 = 54, which rounds up to
  // 56.
  const std::size_t used = 36 + 6 * std::size_t{glyphs};
  if (round4(used) != c.size())
    c.fault("length " + num(c.size()) + ", but " + counted(glyphs, "glyph", "glyphs") + (glyphs == 1 ? " takes " : " take ") +
            num(round4(used)));
  if (used > c.size()) return;
  for (std::size_t i = 0; i < glyphs; ++i) {
    const std::size_t at = 36 + 6 * i;
    c.item("glyph");
    c.item_field("dx", c.i16(at));
    c.item_field("dy", c.i16(at + 2));
    c.item_field("code", c.u16(at + 4), FieldFormat::hex);
  }
  // The first glyph is drawn at the start point, so its dx and dy must be 0.
  if (glyphs > 0 && (c.i16(36) != 0 || c.i16(38) != 0)) c.fault("the first glyph's dx and dy are not 0");
  c.padding_from(used);
}

}  // namespace melv::dump
