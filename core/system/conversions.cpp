// Code-page conversions with a bounded output.
#include "core/conversions.hpp"

#include <cstring>

#include "plat/text.h"

int RulAnsiToWide(char16_t *out, const char *text, int n) {
  if (!out) return 0;
  // A count below 1 is replaced by the input's length plus one for the terminator.
  if (n < 1) n = (text ? static_cast<int>(std::strlen(text)) : 0) + 1;
  // The output is zeroed first, so every slot the conversion does not reach reads as a terminator.
  std::memset(out, 0, static_cast<size_t>(n) * sizeof(char16_t));
  const int length = text ? static_cast<int>(std::strlen(text)) : 0;
  if (length > 0 && n > 1) {
    // Too small an output keeps the whole characters that fit.
    MultiByteToWideChar(CP_ACP, 0, text, length, out, n - 1);
  }
  // The last slot is forced to a terminator, and the count of characters before the first null is
  // returned.
  out[n - 1] = u'\0';
  int written = 0;
  while (written < n - 1 && out[written]) ++written;
  return written;
}

int RulWideToAnsi(char *out, const char16_t *text, int n) {
  if (!out) return 0;
  const int length = text ? lstrlenW(text) : 0;
  if (n <= 0) n = length + 1;
  // Unlike the wide conversion, all n bytes may be filled with no terminator; the count loop then
  // stops at n.
  std::memset(out, 0, static_cast<size_t>(n));
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, text, length, out, n, nullptr, nullptr);
  int written = 0;
  while (written < n && out[written]) ++written;
  return written;
}

int RulWideToAnsiZ(char *out, const char16_t *text, size_t size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  // One byte is kept back for the terminator and the count is capped to fit an int: with size 10
  // the conversion gets 9 bytes and out[9] is set to 0.
  const int n = size - 1 > 0x7ffffffe ? 0x7ffffffe : static_cast<int>(size - 1);
  const int written = RulWideToAnsi(out, text, n);
  out[n] = '\0';
  return written;
}
