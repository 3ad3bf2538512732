// Path records (17, 18) and the device-font character (81), whose outline
// form carries the same figures.
#include <string>

#include "record_cursor.hpp"

namespace melv::dump {

namespace {

constexpr FlagName kPathFlags[] = {{0x08, "closed figure"}, {0x10, "several figures"}, {0, nullptr}};

// The size hint the writer derives from the figures: 3 per line point, 7 per
// Bézier segment, 3 per figure boundary plus 3, and 1 more when there is a
// boundary (a boundary is the end of a figure that more figures follow).
std::uint64_t expected_hint(const FigureCounts &n) {
  const std::uint64_t boundaries = n.figures > 0 ? n.figures - 1 : 0;
  return 3 * n.line_points + 7 * n.bezier_segments + 3 * (boundaries + 1) + (boundaries > 0 ? 1 : 0);
}

void point(RecordCursor &c, const char *x, const char *y, std::size_t at) {
  if (!c.items()) return;
  c.item_field(x, c.i32(at), FieldFormat::sixteenths);
  c.item_field(y, c.i32(at + 4), FieldFormat::sixteenths);
}

// The figures from `at` to the record's end. Instantiated with and without
// the record's items: a check that keeps none walks the elements with no
// more than the bounds and the element type to look at.
template <bool kItems>
FigureCounts walk_figures(RecordCursor &c, std::size_t at) {
  FigureCounts counts;
  // Outlines run to megabytes a page: the element words are read straight,
  // each after the check that it lies inside the record.
  const std::uint8_t *bytes = c.bytes().data();
  const std::size_t size = c.size();
  while (at < size) {
    if (size - at < 12) {
      c.fault("figure at byte " + num(at) + ": its count and start point run past the record's end");
      return counts;
    }
    const std::uint32_t elements = u32_le(bytes + at);
    ++counts.figures;
    if constexpr (kItems) {
      c.item("figure");
      c.item_field("elements", elements);
      point(c, "x", "y", at + 4);
    }
    at += 12;
    for (std::uint32_t i = 0; i < elements; ++i) {
      const std::uint32_t type = at + 4 <= size ? u32_le(bytes + at) : 0;
      const std::size_t need = type == 1 ? 28 : 12;
      if (size - at < need) {
        c.fault("figure " + num(counts.figures) + ": element " + num(i + 1) + " of " + num(elements) +
                " runs past the record's end");
        return counts;
      }
      if (type == 0) {
        if constexpr (kItems) {
          c.item("line");
          point(c, "x", "y", at + 4);
        }
        ++counts.line_points;
      } else if (type == 1) {
        if constexpr (kItems) {
          c.item("bezier");
          point(c, "x1", "y1", at + 4);
          point(c, "x2", "y2", at + 12);
          point(c, "x3", "y3", at + 20);
        }
        ++counts.bezier_segments;
      } else {
        c.fault("figure " + num(counts.figures) + ": element type " + num(type) + " at byte " + num(at) +
                " is neither 0 (line) nor 1 (Bezier)");
        return counts;
      }
      at += need;
    }
  }
  return counts;
}

}  // namespace

FigureCounts decode_figures(RecordCursor &c, std::size_t hint_at, std::size_t first) {
  const std::uint32_t hint = c.u32(hint_at);
  c.field("size hint", hint);
  const std::size_t faults = c.faults().size();
  const FigureCounts counts = c.items() ? walk_figures<true>(c, first) : walk_figures<false>(c, first);
  if (c.faults().size() == faults && hint != expected_hint(counts))
    c.fault("size hint " + num(hint) + ", but the figures give " + num(expected_hint(counts)));
  return counts;
}

void decode_path(RecordCursor &c) {
  const std::uint8_t byte2 = c.u8(2);
  c.reserved(1, 1);
  c.reserved(3, 1);
  c.field("mode", byte2 & 0x07);
  c.field("flags", byte2 & 0xF8, FieldFormat::hex, kPathFlags);
  if ((byte2 & 0x07) > 5) c.fault("path mode " + num(byte2 & 0x07) + " is not one of 0 to 5");
  c.known_flags("path flags", byte2 & 0xF8, 0x08 | 0x10);
  c.rect_fields(kBoundsRect, 8);
  const FigureCounts counts = decode_figures(c, 24, 28);
  if (c.u8(0) == 18 && counts.bezier_segments > 0) c.fault("a path of lines (18) holds Bezier segments");
  if (((byte2 & 0x10) != 0) != (counts.figures > 1))
    c.fault("flag 0x10 (several figures) does not match the " + num(counts.figures) + " figures held");
}

void decode_text_char(RecordCursor &c) {
  const std::uint8_t outline = c.u8(2);
  c.reserved(1, 1);
  c.reserved(3, 1);
  c.field("outline", outline);
  c.rect_fields(kCellRect, 8);
  c.field("x", c.i32(24));
  c.field("y", c.i32(28));
  c.field("character", c.u16(32), FieldFormat::hex);
  c.reserved(34, 2);
  if (outline == 0) {
    if (c.size() != 36) c.fault("length " + num(c.size()) + ", but a character without outline has 36 bytes");
  } else if (outline == 1) {
    if (c.size() < 40) c.fault("an outline character of " + num(c.size()) + " bytes has no room for its size hint");
    else decode_figures(c, 36, 40);
  } else {
    c.fault("byte 2 is " + num(outline) + ", neither 0 nor 1 (outline)");
  }
}

}  // namespace melv::dump
