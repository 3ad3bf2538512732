// The opcode table and the length rules of the records.
#include "opcodes.hpp"

#include <array>
#include <string>

namespace melv::dump {

namespace {

// One row per opcode; adding a record kind is adding a row.
constexpr OpcodeInfo kOpcodes[] = {
    {16, "rectangle", LengthRule::u32_at_4, 24, decode_rect},
    {17, "path with Bezier segments", LengthRule::u32_at_4, 28, decode_path},
    {18, "path of lines", LengthRule::u32_at_4, 28, decode_path},
    {19, "clip spans", LengthRule::u32_at_4, 24, decode_clip_spans},
    {32, "image", LengthRule::u32_at_4, 56, decode_image},
    {48, "colour", LengthRule::byte1, 8, decode_colour},
    {49, "ROP", LengthRule::fixed, 4, decode_rop},
    {50, "background mode", LengthRule::fixed, 4, decode_background_mode},
    {51, "line width and dash", LengthRule::fixed, 8, decode_line_width},
    {52, "dash phase", LengthRule::fixed, 4, decode_dash_phase},
    {53, "line cap", LengthRule::fixed, 4, decode_line_cap},
    {54, "line join", LengthRule::fixed, 8, decode_line_join},
    {55, "clip reset", LengthRule::fixed, 4, decode_clip_reset},
    {64, "pattern brush", LengthRule::pattern, 8, decode_pattern},
    {80, "font selection", LengthRule::u16_at_14, 28, decode_font},
    {81, "device-font character", LengthRule::u32_at_4, 36, decode_text_char},
    {82, "glyph run", LengthRule::u32_at_4, 36, decode_glyph_run},
    {83, "glyph bitmap (cached)", LengthRule::u32_at_4, 64, decode_glyph_bitmap},
    {84, "glyph definition", LengthRule::u32_at_4, 28, decode_glyph_data},
    {85, "glyph string", LengthRule::u32_at_4, 36, decode_glyph_string},
    {86, "downloaded-font definition", LengthRule::u16_at_14, 36, decode_font},
    {87, "glyph bitmap (not cached)", LengthRule::u32_at_4, 64, decode_glyph_bitmap},
    {96, "page start", LengthRule::fixed, 16, decode_page_start},
    {97, "page end", LengthRule::fixed, 4, decode_page_end},
};

// The row of each opcode by its value: looked up once per record.
constexpr std::array<const OpcodeInfo *, 256> kByOpcode = [] {
  // Built at compile time. Opcodes that have no row stay null, which is what find_opcode returns
  // for an unknown opcode. If two rows shared an opcode, the later row would win.
  std::array<const OpcodeInfo *, 256> rows{};
  for (const OpcodeInfo &row : kOpcodes) rows[row.opcode] = &row;
  return rows;
}();

}  // namespace

// A uint8_t index is always within the 256 entries, so no bounds check is needed.
const OpcodeInfo *find_opcode(std::uint8_t opcode) { return kByOpcode[opcode]; }

// The count of leading bytes that must be read before the length field can be read. The pattern
// rule needs 6 because its u16 lies at 4 to 5. The final return is reached only by a value outside
// the enum.
std::size_t length_header_bytes(LengthRule rule) {
  switch (rule) {
    case LengthRule::fixed: return 1;
    case LengthRule::byte1: return 2;
    case LengthRule::pattern: return 6;
    case LengthRule::u16_at_14: return 16;
    case LengthRule::u32_at_4: return 8;
  }
  return 8;
}

// For the pattern rule, a count of 9 gives 6 + 9 = 15, padded to 16. For byte1, the length is at
// most 255. For fixed, the length comes from the table, not from the bytes.
std::uint64_t record_length(const OpcodeInfo &info, Bytes head) {
  switch (info.rule) {
    case LengthRule::fixed: return info.min_length;
    case LengthRule::byte1: return u8_at(head, 1);
    case LengthRule::pattern: return round4(6 + std::uint64_t{u16_at(head, 4)});
    case LengthRule::u16_at_14: return u16_at(head, 14);
    case LengthRule::u32_at_4: return u32_at(head, 4);
  }
  return 0;
}

// Alignment is tested before the minimum. A colour record of length 6 is therefore reported as not
// a multiple of 4, while length 0 passes that test and is reported as below the layout.
std::optional<std::string> unusable_length(const OpcodeInfo &info, std::uint64_t length) {
  if (length % 4 != 0) return "length " + std::to_string(length) + " is not a multiple of 4";
  if (length < info.min_length)
    return "length " + std::to_string(length) + " is below the " + std::to_string(info.min_length) +
           " bytes of its layout";
  return std::nullopt;
}

}  // namespace melv::dump
