// Printing blocks, records and problems.
#include "print.hpp"

#include <cinttypes>
#include <cstdio>

#include "pjl.hpp"
#include "tool_convention.hpp"

namespace melv::dump {

namespace {

// Items (path elements, spans, palette entries...) shown per record.
constexpr std::size_t kMaxItemsShown = 256;
// Glyph bitmaps up to this size are drawn.
constexpr std::uint32_t kMaxDrawnGlyph = 128;

// Labels a block's code byte for the listing; any code outside these six shows as "?".
const char *code_name(std::uint8_t code) {
  switch (code) {
    case 0xF3: return "job text";
    case 0xF7: return "device mode";
    case 0xF4: return "page-start text";
    case 0xF0: return "marker";
    case 0xF5: return "records";
    case 0xF1: return "page-end text";
    default: return "?";
  }
}

// Writes a value in sixteenths of a pixel as exact decimal text, trailing zeros dropped: -37 has
// magnitude 37, so 37 / 16 = 2 and 37 % 16 = 5, 5 * 625 = 3125, giving "-2.3125"; 8 gives 5000,
// trimmed to "0.5". The magnitude is negated as unsigned, so the most negative value does not
// overflow.
std::string pixels(std::int64_t sixteenths) {
  const std::uint64_t magnitude = sixteenths < 0 ? 0 - static_cast<std::uint64_t>(sixteenths) : static_cast<std::uint64_t>(sixteenths);
  std::string text = (sixteenths < 0 ? "-" : "") + std::to_string(magnitude / 16);
  if (const std::uint64_t part = magnitude % 16) {
    std::string fraction = std::to_string(part * 625);  // ten-thousandths
    // Pads to four places so a fraction of 1 (625) reads "0625", i.e. 0.0625, not 0.625.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

// The kind's description, with the device-mode summary fields that are present, followed by the
// page.
std::string meaning(const Block &b) {
  std::string text;
  switch (b.kind) {
    case BlockKind::job_start: text = b.device_reset ? "job-start text (device reset)" : "job-start text"; break;
    case BlockKind::job_name: text = "job name"; break;
    case BlockKind::notification: text = "notification"; break;
    case BlockKind::device_mode: {
      const DevmodeSummary &d = b.devmode;
      text = "device mode";
      if (d.dm_size) text += ": dmSize " + std::to_string(*d.dm_size) + ", dmDriverExtra " + std::to_string(*d.dm_driver_extra);
      if (d.signature_ok) text += *d.signature_ok ? ", signature \"MELV\"" : ", no \"MELV\" signature";
      // A private version such as 312 is also shown split as hundreds and remainder, "(3.12)".
      if (d.private_version)
        text += ", private version " + std::to_string(*d.private_version) + " (" +
                std::to_string(*d.private_version / 100) + "." + std::to_string(*d.private_version % 100) + ")";
      break;
    }
    case BlockKind::page_start: text = "page-start text"; break;
    case BlockKind::marker: text = "marker"; break;
    case BlockKind::records: text = "display-list records"; break;
    case BlockKind::page_end: text = "page-end text"; break;
  }
  return text + ", page " + std::to_string(b.page);
}

}  // namespace

// Formats one field as its name and value; hex, and any format that leaves the switch, falls
// through to the shared code and flag form below it.
std::string format_field(const Field &f) {
  char text[64];
  switch (f.format) {
    case FieldFormat::dec: return std::string(f.name) + " " + std::to_string(f.value);
    case FieldFormat::sixteenths: return std::string(f.name) + " " + pixels(f.value);
    case FieldFormat::colour:
      // Only the low 24 bits are shown, as six hex digits.
      std::snprintf(text, sizeof text, "0x%06" PRIX64, static_cast<std::uint64_t>(f.value) & 0xFFFFFF);
      return std::string(f.name) + " " + text;
    case FieldFormat::text: {
      std::string shown;
      // Text fields are escaped as PJL text, with secrets shown, and the display lines are joined
      // into one quoted string.
      for (const std::string &line : pjl_display_lines(Bytes(reinterpret_cast<const std::uint8_t *>(f.text.data()), f.text.size()), true))
        shown += line;
      return std::string(f.name) + " \"" + shown + "\"";
    }
    case FieldFormat::hex: break;
  }
  // Codes and flags: decimal, then hexadecimal with the names of the bits set.
  std::snprintf(text, sizeof text, "0x%02" PRIX64, static_cast<std::uint64_t>(f.value));
  std::string names;
  // The flag-name table ends at the entry with a null name; each named bit set in the value is
  // listed, so two named bits set give "(0x05: first, second)".
  if (f.flag_names)
    for (const FlagName *n = f.flag_names; n->name; ++n)
      if (static_cast<std::uint64_t>(f.value) & n->bit) names += (names.empty() ? ": " : ", ") + std::string(n->name);
  return std::string(f.name) + " " + std::to_string(f.value) + " (" + text + names + ")";
}

// Builds "FILE: offset N: page P, block at B, record R: message", leaving out an absent offset, a
// zero page or record, and a block offset equal to the offset.
std::string format_problem(const std::string &file, const Problem &p) {
  std::string text = file + ":";
  if (p.offset) text += " offset " + std::to_string(*p.offset) + ":";
  std::string where;
  if (p.page) where += "page " + std::to_string(p.page);
  if (p.block_offset && p.block_offset != p.offset) where += (where.empty() ? "" : ", ") + std::string("block at ") + std::to_string(*p.block_offset);
  if (p.record) where += (where.empty() ? "" : ", ") + std::string("record ") + std::to_string(p.record);
  if (!where.empty()) text += " " + where + ":";
  text += p.severity == Severity::truncated ? " truncated: " : " ";
  // A message may quote the stream's bytes.
  return text + tool::escaped(p.message);
}

// False when a page filter is set and names another page; otherwise it records that the selected
// page was seen, even when nothing is then printed.
bool TextSink::shown(int page) {
  if (options_.page && *options_.page != page) return false;
  page_seen_ = true;
  return true;
}

void TextSink::on_block(const Block &b) {
  // Device-mode, record and marker blocks carry no PJL text; every other kind does.
  const bool text = b.kind != BlockKind::device_mode && b.kind != BlockKind::records && b.kind != BlockKind::marker;
  // Every text block reaches the masker, shown or not: a value may run on
  // into the next one.
  std::vector<std::string> lines;
  // The masker is fed only when PJL display is on, so its carried line never sees blocks while it
  // is off.
  if (options_.pjl && text) lines = pjl_.display_lines(b.payload);
  if (!shown(b.page) || !options_.blocks) return;
  char line[160];
  // Fixed-width columns: offset, code byte, code label, declared length.
  std::snprintf(line, sizeof line, "%10" PRIu64 "  0x%02X %-15s %8" PRIu32 " bytes  ", b.offset, b.code, code_name(b.code), b.length);
  out_ << line << meaning(b) << '\n';
  for (const std::string &l : lines) out_ << "            | " << l << '\n';
}

void TextSink::on_raw(const RawData &r) {
  if (!shown(r.page) || !options_.blocks) return;
  char line[128];
  std::snprintf(line, sizeof line, "%10" PRIu64 "  raw data %" PRIu64 " bytes, page %d\n", r.offset, r.length, r.page);
  out_ << line;
}

void TextSink::on_record(const Record &r) {
  if (!shown(r.page) || !options_.records) return;
  char line[160];
  std::snprintf(line, sizeof line, "            record %d at %" PRIu64 ": %u %s, %" PRIu32 " bytes", r.index, r.offset, r.opcode, r.name, r.length);
  out_ << line << '\n';
  if (!r.fields.empty()) {
    out_ << "                ";
    for (std::size_t i = 0; i < r.fields.size(); ++i) out_ << (i ? ", " : "") << format_field(r.fields[i]);
    out_ << '\n';
  }
  // At most kMaxItemsShown items are printed; the remainder is counted on one line after them.
  for (std::size_t i = 0; i < r.items.size() && i < kMaxItemsShown; ++i) {
    out_ << "                  " << r.items[i].label << ':';
    for (std::size_t j = 0; j < r.items[i].fields.size(); ++j) out_ << (j ? ", " : " ") << format_field(r.items[i].fields[j]);
    out_ << '\n';
  }
  if (r.items.size() > kMaxItemsShown) out_ << "                  ... " << r.items.size() - kMaxItemsShown << " more\n";
  if (!r.bitmap.empty() && r.bitmap_width <= kMaxDrawnGlyph && r.bitmap_height <= kMaxDrawnGlyph) {
    // Bitmap rows are padded to whole bytes with the leftmost pixel in the high bit: width 10
    // gives 2 bytes a row, and pixel 9 is byte 1, mask 0x40.
    const std::size_t row_bytes = (r.bitmap_width + 7) / 8;
    for (std::uint32_t y = 0; y < r.bitmap_height; ++y) {
      std::string row;
      for (std::uint32_t x = 0; x < r.bitmap_width; ++x)
        row += (r.bitmap[y * row_bytes + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
      out_ << "                  |" << row << "|\n";
    }
  }
}

// Problems go to the error stream, not the dump, prefixed by the tool name when one is given.
void TextSink::on_problem(const Problem &p) {
  if (!tool_.empty()) err_ << tool_ << ": ";
  err_ << format_problem(file_, p) << '\n';
}

}  // namespace melv::dump
