// Small UTF-16 text helpers of the context code.
#pragma once

#include <cstddef>

namespace melv::core {

// Characters before the terminator; 0 for null.
inline size_t TextLength(const char16_t *text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// Copies at most capacity - 1 characters and ends the text; null copies
// as empty.
inline void CopyCut(char16_t *destination, size_t capacity, const char16_t *source) {
  size_t n = 0;
  for (; source && source[n] && n + 1 < capacity; ++n) destination[n] = source[n];
  destination[n] = 0;
}

}  // namespace melv::core
