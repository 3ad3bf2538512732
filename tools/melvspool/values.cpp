// Parsing and showing printer-data values.
#include "values.hpp"

#include <cstdio>
#include <optional>

#include "melv/parse_number.hpp"
#include "plat/text.h"
#include "tool_convention.hpp"

namespace melv::spool {

namespace {

// The registry's value type numbers: REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD and
// REG_MULTI_SZ.
constexpr uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (const char b : bytes) {
    // The cast through unsigned char keeps a byte such as 0xab from sign-extending into
    // "ffffffab".
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(b)));
    out += pair;
  }
  return out;
}

// UTF-16 units from stored bytes (an odd last byte is dropped).
std::u16string units_of(std::string_view bytes) {
  // Pairs bytes low first: 41 00 42 00 gives u"AB". The halved size drops an odd last byte.
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return out;
}

std::string quoted(std::u16string_view text) {
  std::string out = "\"";
  for (const char c : to_utf8(text)) {
    const auto u = static_cast<unsigned char>(c);
    // Quotes and backslashes get a backslash, and control bytes and DEL become \xNN (a tab is
    // \x09). Bytes from 0x80 up pass through, so UTF-8 text stays whole.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(u));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

bool parse_value(std::string_view argument, DataValue &out, std::string &error) {
  // Reset first, so nothing of an earlier value carries into this one.
  out = DataValue{};
  if (argument.starts_with("dword:")) {
    const std::optional<uint32_t> number = melv::parse_number<uint32_t>(argument.substr(6));
    if (!number) {
      error = "bad value '" + melv::tool::escaped(argument) + "': dword: takes a 32-bit number (decimal or 0x hex)";
      return false;
    }
    out.type = kDword;
    // Low byte first: 2048 (0x800) is stored as 00 08 00 00.
    for (int i = 0; i < 4; ++i) out.bytes += static_cast<char>((*number >> (8 * i)) & 0xFF);
    return true;
  }
  if (argument.starts_with("binary:")) {
    const std::string_view digits = argument.substr(7);
    // "binary:" with no digits passes both checks and yields an empty binary value.
    if (digits.size() % 2 != 0) {
      error = "bad value '" + melv::tool::escaped(argument) + "': binary: takes pairs of hex digits";
      return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2) {
      const int hi = hex_digit(digits[i]), lo = hex_digit(digits[i + 1]);
      if (hi < 0 || lo < 0) {
        error = "bad value '" + melv::tool::escaped(argument) + "': binary: takes pairs of hex digits";
        return false;
      }
      out.bytes += static_cast<char>(hi << 4 | lo);
    }
    out.type = kBinary;
    return true;
  }
  if (argument.starts_with("sz:")) argument.remove_prefix(3);
  const std::u16string text = to_utf16(argument);
  out.type = kSz;
  // Copies the terminating null unit too: "ab" becomes 6 bytes.
  out.bytes.assign(reinterpret_cast<const char *>(text.c_str()), (text.size() + 1) * 2);
  return true;
}

std::string format_value(uint32_t type, std::string_view bytes) {
  // Text types of odd length, like a dword not four bytes long, fall through to the generic line
  // at the end.
  const bool even = bytes.size() % 2 == 0;
  if ((type == kSz || type == kExpandSz) && even) {
    std::u16string text = units_of(bytes);
    // One trailing null unit, the terminator, is dropped; an unterminated text shows whole.
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    return (type == kSz ? "sz " : "expand_sz ") + quoted(text);
  }
  if (type == kDword && bytes.size() == 4) {
    uint32_t n = 0;
    // Read back low byte first, the reverse of parse_value.
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    char text[48];
    std::snprintf(text, sizeof text, "dword %u (0x%08x)", static_cast<unsigned>(n), static_cast<unsigned>(n));
    return text;
  }
  if (type == kMultiSz && even) {
    std::string out = "multi_sz";
    const std::u16string units = units_of(bytes);
    // The listing stops at the first empty text, so "a", "", "b" shows only "a".
    for (size_t start = 0; start < units.size();) {
      // A text without its closing null ends at the block's end, since find gives npos and min
      // clamps it.
      const size_t end = std::min(units.find(u'\0', start), units.size());
      if (end == start) break;  // the closing empty string
      out += ' ' + quoted(std::u16string_view(units).substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  if (type == kBinary) return "binary " + hex(bytes);
  return "type " + std::to_string(type) + " binary " + hex(bytes);
}

std::u16string to_utf16(std::string_view text) {
  // An empty text returns at once. Otherwise one call measures and a second fills, and a failed
  // measure (n of 0) gives an empty result.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

std::string to_utf8(std::u16string_view text) {
  // The same two calls as to_utf16, in the other direction.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace melv::spool
