// Character steps through 8-bit text.
#include "narrow_text.hpp"

#include <cstring>

#include "plat/text.h"

size_t PatCharLength(UINT code_page, const char *text, size_t available) {
  // With zero or one byte left the answer is that count, so an empty text gives 0 and a lead byte
  // at the very end gives 1.
  if (available <= 1) return available;
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  // In UTF-8 a lead of 0xE3 gives 3 and 0xF3 gives 4, while trail bytes 0x80 to 0xBF and bytes
  // from 0xF8 up each count as one.
  if (code_page == CP_UTF8) {
    // The sequence length its lead byte announces; stray bytes stand alone.
    if (lead >= 0xF0 && lead < 0xF8)
      length = 4;
    else if (lead >= 0xE0)
      length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
      length = 2;
  } else if (IsDBCSLeadByteEx(code_page, lead)) {
    length = 2;
  }
  // A sequence cut short by the end of the text is taken as the bytes that remain.
  return length < available ? length : available;
}

size_t PatAppendWhole(UINT code_page, char *out, size_t size, size_t used, const char *text, size_t length) {
  size_t at = 0;
  while (at < length) {
    const size_t step = PatCharLength(code_page, text + at, length - at);
    // Leaves room for the terminator. With size 8 and used 6, a 2-byte character gives 8 >= 8, so
    // the loop stops before copying it.
    if (used + step >= size) break;
    std::memcpy(out + used, text + at, step);
    used += step;
    at += step;
  }
  out[used] = '\0';
  return used;
}

const char *PatFindLastAscii(UINT code_page, const char *text, size_t length, const char *needle) {
  const size_t needle_length = std::strlen(needle);
  const char *found = nullptr;
  for (size_t at = 0; at < length;) {
    // Tested only where a character starts. A later match replaces an earlier one, so the last
    // match is kept.
    if (length - at >= needle_length && std::memcmp(text + at, needle, needle_length) == 0) found = text + at;
    at += PatCharLength(code_page, text + at, length - at);
  }
  return found;
}
