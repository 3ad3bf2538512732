// Parsing the byte notation of the melvdump tests.
#include "notation.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace melv::test {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes the low `bytes` bytes of the value, least significant first; a negative value goes
// through its two's complement, so i32:-5 gives FB FF FF FF.
void little_endian(std::vector<std::uint8_t> &out, std::int64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Base 0 lets the number be written as decimal, 0x hex or leading-0 octal; text that is not a
// number throws from std::stoll.
std::int64_t number(const std::string &text) { return std::stoll(text, nullptr, 0); }

void quoted(std::string_view s, std::size_t &at, std::vector<std::uint8_t> &out) {
  for (++at; at < s.size() && s[at] != '"'; ++at) {
    char c = s[at];
    if (c == '\\' && at + 1 < s.size()) {
      c = s[++at];
      if (c == 'r') c = '\r';
      else if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
      else if (c == 'x' && at + 2 < s.size()) {
        c = static_cast<char>(hex_digit(s[at + 1]) * 16 + hex_digit(s[at + 2]));
        at += 2;
      }
    }
    out.push_back(static_cast<std::uint8_t>(c));
  }
  if (at >= s.size()) throw std::invalid_argument("unterminated text in byte notation");
  ++at;
}

}  // namespace

// Whitespace separates tokens; a token is a quoted text, an even run of hex digits or a kind:value
// pair, and anything else throws std::invalid_argument.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < s.size()) {
    const char c = s[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (c == '#') {
      while (at < s.size() && s[at] != '\n') ++at;
    } else if (c == '"') {
      quoted(s, at, out);
    } else {
      // A token runs to the next whitespace, so a '#' or '"' inside it is part of the token, not a
      // comment or text.
      std::size_t end = at;
      while (end < s.size() && s[end] != ' ' && s[end] != '\t' && s[end] != '\n' && s[end] != '\r') ++end;
      const std::string token(s.substr(at, end - at));
      at = end;
      const std::size_t colon = token.find(':');
      if (colon == std::string::npos) {
        // Each pair of digits is one byte, so "000000" is three zero bytes and "F3" one.
        if (token.size() % 2) throw std::invalid_argument("odd hex run '" + token + "'");
        for (std::size_t i = 0; i < token.size(); i += 2) {
          const int hi = hex_digit(token[i]), lo = hex_digit(token[i + 1]);
          if (hi < 0 || lo < 0) throw std::invalid_argument("bad hex '" + token + "'");
          out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        continue;
      }
      const std::string kind = token.substr(0, colon), value = token.substr(colon + 1);
      if (kind == "u8") little_endian(out, number(value), 1);
      else if (kind == "u16" || kind == "i16") little_endian(out, number(value), 2);
      else if (kind == "u32" || kind == "i32") little_endian(out, number(value), 4);
      else if (kind == "zero") out.insert(out.end(), static_cast<std::size_t>(number(value)), 0);
      else if (kind == "fill") {
        // fill:N:XX takes the count like any number and the byte as hex, so fill:10000:80 appends
        // 10000 bytes of 0x80.
        const std::size_t second = value.find(':');
        out.insert(out.end(), static_cast<std::size_t>(number(value.substr(0, second))),
                   static_cast<std::uint8_t>(std::stoi(value.substr(second + 1), nullptr, 16)));
      } else {
        throw std::invalid_argument("unknown token '" + token + "'");
      }
    }
  }
  return out;
}

std::filesystem::path fixture_dir() { return std::filesystem::path(MELV_SOURCE_DIR) / "tests/melvdump/fixtures"; }
std::filesystem::path corpus_dir() { return std::filesystem::path(MELV_SOURCE_DIR) / "fuzz/corpus/melvdump"; }

// The fixture file holds notation text, not raw bytes, and is parsed whole.
std::vector<std::uint8_t> fixture(const char *name) {
  std::ifstream in(fixture_dir() / name);
  if (!in) throw std::runtime_error(std::string("no fixture ") + name);
  std::stringstream text;
  text << in.rdbuf();
  return bytes_of(text.str());
}

}  // namespace melv::test
