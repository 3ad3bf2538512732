// The view one record decoder works on: bounded reads of the record's bytes,
// the fields it collects and the faults it finds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.hpp"
#include "report.hpp"

namespace melv::dump {

inline std::string num(std::uint64_t n) { return std::to_string(n); }
// "0x0A": a byte or word in hexadecimal, at least two digits.
std::string hex(std::uint32_t n);

// The field names of a rectangle's left, top, right and bottom.
struct RectNames {
  const char *sides[4];
};
inline constexpr RectNames kBackgroundRect{{"background left", "background top", "background right", "background bottom"}};
inline constexpr RectNames kBoundsRect{{"bounds left", "bounds top", "bounds right", "bounds bottom"}};
inline constexpr RectNames kCellRect{{"cell left", "cell top", "cell right", "cell bottom"}};
inline constexpr RectNames kDestinationRect{
    {"destination left", "destination top", "destination right", "destination bottom"}};
inline constexpr RectNames kFillRect{{"fill left", "fill top", "fill right", "fill bottom"}};
inline constexpr RectNames kGlyphRect{{"glyph left", "glyph top", "glyph right", "glyph bottom"}};
inline constexpr RectNames kRectRect{{"rect left", "rect top", "rect right", "rect bottom"}};

class RecordCursor {
 public:
  // `bytes`: the record's, or its head when the record has a body.
  RecordCursor(Bytes bytes, Record &record, bool items = true)
      : bytes_(bytes), body_(record.body), record_(record), items_(items) {}

  Bytes bytes() const { return bytes_; }
  std::size_t size() const { return body_ != nullptr ? static_cast<std::size_t>(body_->size()) : bytes_.size(); }
  Record &record() { return record_; }
  const std::vector<std::string> &faults() const { return faults_; }

  std::uint8_t u8(std::size_t at) const { return u8_at(bytes_, at); }
  std::uint16_t u16(std::size_t at) const { return u16_at(bytes_, at); }
  std::uint32_t u32(std::size_t at) const { return u32_at(bytes_, at); }
  std::int16_t i16(std::size_t at) const { return i16_at(bytes_, at); }
  std::int32_t i32(std::size_t at) const { return i32_at(bytes_, at); }

  void fault(std::string message) { faults_.push_back(std::move(message)); }

  // Adds a header field of the record (made in place: a record has a dozen
  // and a page a hundred thousand records).
  void field(const char *name, std::int64_t value, FieldFormat format = FieldFormat::dec,
             const FlagName *flags = nullptr) {
    add_field(record_.fields, name, value, format, flags);
  }
  void text_field(const char *name, std::string text) {
    record_.fields.push_back(Field{name, 0, FieldFormat::text, nullptr, std::move(text)});
  }
  // Reads and adds the four i32 of a rectangle at `at` under `names`.
  void rect_fields(const RectNames &names, std::size_t at);

  // Whether the record carries its repeated elements.
  bool items() const { return items_; }
  // Starts a repeated element; `item_field` adds to the last one started
  // (neither keeps anything when the record carries no items).
  void item(const char *label) {
    if (items_) record_.items.push_back(Item{label, {}});
  }
  void item_field(const char *name, std::int64_t value, FieldFormat format = FieldFormat::dec) {
    if (items_) add_field(record_.items.back().fields, name, value, format, nullptr);
  }

  // Faults every non-zero byte of [at, at + count) as reserved (looked at
  // here, a few bytes of nearly every record; told in the source file).
  void reserved(std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count && i < bytes_.size(); ++i)
      if (bytes_[i] != 0) reserved_fault(i);
  }
  // Faults non-zero padding from `at` to the record's end.
  void padding_from(std::size_t at);
  // Faults flag bits outside `known`.
  void known_flags(const char *what, std::uint32_t flags, std::uint32_t known);
  // The common start of many records: byte 1 reserved, flags in byte 2
  // (bits outside `known` faulted), byte 3 reserved. Returns the flags.
  std::uint8_t flags_in_byte2(const char *what, std::uint32_t known, const FlagName *names);

 private:
  void reserved_fault(std::size_t at);
  static void add_field(std::vector<Field> &fields, const char *name, std::int64_t value, FieldFormat format,
                        const FlagName *flags) {
    Field &f = fields.emplace_back();
    f.name = name;
    f.value = value;
    f.format = format;
    f.flag_names = flags;
  }

  Bytes bytes_;
  RecordBody *body_;
  Record &record_;
  bool items_;
  std::vector<std::string> faults_;
};

// Decoders of the record kinds, grouped by file; each reads the record
// through the cursor, adds every field and faults what breaks its layout.
void decode_rect(RecordCursor &);             // 16
void decode_path(RecordCursor &);             // 17, 18
void decode_clip_spans(RecordCursor &);       // 19
void decode_image(RecordCursor &);            // 32
void decode_colour(RecordCursor &);           // 48
void decode_rop(RecordCursor &);              // 49
void decode_background_mode(RecordCursor &);  // 50
void decode_line_width(RecordCursor &);       // 51
void decode_dash_phase(RecordCursor &);       // 52
void decode_line_cap(RecordCursor &);         // 53
void decode_line_join(RecordCursor &);        // 54
void decode_clip_reset(RecordCursor &);       // 55
void decode_pattern(RecordCursor &);          // 64
void decode_font(RecordCursor &);             // 80, 86
void decode_text_char(RecordCursor &);        // 81
void decode_glyph_run(RecordCursor &);        // 82
void decode_glyph_bitmap(RecordCursor &);     // 83, 87
void decode_glyph_data(RecordCursor &);       // 84
void decode_glyph_string(RecordCursor &);     // 85
void decode_page_start(RecordCursor &);       // 96
void decode_page_end(RecordCursor &);         // 97

struct FigureCounts {
  std::uint64_t figures = 0;
  std::uint64_t line_points = 0;
  std::uint64_t bezier_segments = 0;
};

// Shared by the path records and the outline form of record 81: decodes the
// size hint at `hint_at` and the figures from `first` to the record's end
// (the figures have no count of their own: they fill the record).
FigureCounts decode_figures(RecordCursor &, std::size_t hint_at, std::size_t first);

}  // namespace melv::dump
