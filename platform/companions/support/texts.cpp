// Bounded reads of callers' texts and the conversions the companions use.
#include "texts.hpp"

#include <cstring>

#include "plat/text.h"

namespace melv::companion {

// The loop runs to max_units inclusive, so it reads at most max_units + 1 units. With max_units 3,
// "abc" and its terminator give a 3-unit text, while "abcd" fails after reading exactly four
// units.
bool bounded_text(LPCWSTR text, size_t max_units, std::u16string &out) {
  if (text == nullptr) return false;
  for (size_t i = 0; i <= max_units; ++i) {
    if (text[i] == u'\0') {
      out.assign(text, i);
      return true;
    }
  }
  return false;
}

bool bounded_ansi(LPCSTR text, size_t max_bytes, std::string &out) {
  if (text == nullptr) return false;
  for (size_t i = 0; i <= max_bytes; ++i) {
    if (text[i] == '\0') {
      out.assign(text, i);
      return true;
    }
  }
  return false;
}

bool sized_text(const void *buffer, DWORD bytes, std::u16string &out) {
  // A buffer too small for one unit, or of an odd size such as 5 bytes, is refused before anything
  // is read.
  if (buffer == nullptr || bytes < 2 || bytes % 2 != 0) return false;
  const auto *units = static_cast<const BYTE *>(buffer);
  for (DWORD i = 0; i < bytes / 2; ++i) {
    char16_t unit;
    std::memcpy(&unit, units + 2 * i, sizeof unit);  // the caller's buffer need not be aligned
    if (unit == u'\0') {
      // The text is copied as raw bytes into the resized string. A terminator in the first unit
      // gives an empty text and skips the copy.
      out.resize(i);
      if (i > 0) std::memcpy(out.data(), units, 2 * i);
      return true;
    }
  }
  return false;
}

namespace {

std::u16string widen(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  // The first call, with no output buffer, only asks for the number of units. A count of zero or
  // less gives an empty result, and the second call fills a string of exactly that size.
  const int units = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
  return out;
}

std::string narrow(UINT code_page, std::u16string_view text, BOOL *lossy) {
  if (text.empty()) return {};
  const int bytes =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  // Only this filling call gets the lossy flag; to_utf8 passes none.
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, lossy);
  return out;
}

}  // namespace

std::u16string from_utf8(std::string_view text) { return widen(CP_UTF8, text); }
std::string to_utf8(std::u16string_view text) { return narrow(CP_UTF8, text, nullptr); }
std::u16string from_ansi(std::string_view text) { return widen(CP_ACP, text); }

std::string to_ansi(std::u16string_view text, bool &lossless) {
  BOOL lossy = FALSE;
  std::string out = narrow(CP_ACP, text, &lossy);
  // A text is lossless only when the conversion flagged no missing character and a non-empty input
  // gave some output. An empty input gives an empty, lossless result.
  lossless = lossy == FALSE && (text.empty() || !out.empty());
  return out;
}

}  // namespace melv::companion
