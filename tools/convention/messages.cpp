// The tools' messages: escaped input bytes, file names and system reasons.
#include <cstring>

#include "tool_convention.hpp"

#ifndef MELV_DRIVER_VERSION_TEXT
#error "MELV_DRIVER_VERSION_TEXT comes from the model's driver constants (tools/convention/CMakeLists.txt)"
#endif

namespace melv::tool {

namespace {

// The length of the valid UTF-8 sequence at `at` (2 to 4) with its code
// point, or 0 when the bytes there are no such sequence.
std::size_t utf8_sequence(std::string_view bytes, std::size_t at, char32_t &code) {
  // Casting to unsigned char keeps the range tests below correct whether plain char is signed or
  // not.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  // Lead bytes 0xC0 and 0xC1 can only start overlong forms, and those above 0xF4 pass 0x10FFFF, so
  // they fall to the final else; `min` catches the remaining overlong 3- and 4-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, code = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, code = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, code = lead & 0x07, min = 0x10000;
  else
    return 0;
  // A sequence cut off by the end of the input counts as invalid, so its lead byte gets escaped.
  if (bytes.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Worked example: E0 80 80 decodes to 0, below min 0x800, so it is rejected as overlong; ED A0
  // 80 decodes to 0xD800, a surrogate, and is rejected too.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Two lowercase hex digits, so byte 0x1B becomes \x1b.
void append_hex(std::string &out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string out;
  // Each input byte yields at least one output character, so the input size is a lower bound.
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    char32_t code = 0;
    // Bytes below 0x80 that reach this point are 0x00-0x1F or 0x7F, so they are always escaped.
    const std::size_t length = byte >= 0x80 ? utf8_sequence(bytes, at, code) : 0;
    if (length != 0 && code >= 0xA0) {  // C1 controls (0x80-0x9F) stay escaped
      out.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    // For an invalid sequence, only its lead byte is escaped and the scan resumes at the next
    // byte: C3 followed by 'A' gives \xc3A.
    append_hex(out, byte);
    ++at;
  }
  return out;
}

std::string shortened(std::string_view value, std::size_t keep) {
  if (value.size() <= keep) return std::string(value);
  std::size_t cut = keep;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // a continuation byte
  // The count is the full input size, not the kept part.
  return std::string(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

std::string display_name(std::string_view path) { return path == "-" ? "(standard input)" : escaped(path); }

std::string display_output_name(std::string_view path) { return path == "-" ? "(standard output)" : escaped(path); }

std::string version_text(const Tool &tool) {
  return std::string(tool.name) + " (Kestro MELV driver) " + MELV_DRIVER_VERSION_TEXT;
}

// Writes one line and returns kExitFileError, so a caller can return the result as its exit
// status.
int file_error(const Tool &tool, std::ostream &err, std::string_view path, std::string_view action, int error) {
  err << tool.name << ": " << display_name(path) << ": cannot " << action << ": " << std::strerror(error) << '\n';
  return kExitFileError;
}

std::string no_such_printer(std::string_view printer) { return escaped(printer) + ": no such printer"; }

std::string not_this_drivers_printer(std::string_view printer) {
  return escaped(printer) + ": not a printer of this driver";
}

std::string damaged_printer_record(std::string_view printer, bool set_aside) {
  return escaped(printer) + ": the spooler's record of this printer is damaged" +
         (set_aside ? " (set aside; add the printer again)" : " and cannot be set aside");
}

std::string unreadable_driver_record(std::string_view printer, bool missing, bool set_aside, std::string_view repair) {
  // `missing` takes precedence, so `set_aside` is ignored when the driver is not installed.
  if (missing) return escaped(printer) + ": its driver is not installed; " + std::string(repair);
  return escaped(printer) + ": the spooler's record of its driver is damaged" +
         (set_aside ? " (set aside; " + std::string(repair) + ")" : " and cannot be set aside");
}

std::string root_not_a_folder(std::string_view root) { return escaped(root) + ": the state root is not a folder"; }

int output_error(const Tool &tool, std::ostream &err, std::string_view path, int error) {
  err << tool.name << ": " << display_output_name(path) << ": cannot write: " << std::strerror(error) << '\n';
  return kExitFileError;
}

}  // namespace melv::tool
