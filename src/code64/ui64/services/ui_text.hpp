// Small UTF-16 text helpers of the UI's services: lengths, cut copies and
// joins into fixed path buffers.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace melv::ui {

inline size_t TextLength(const char16_t *text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// At most capacity - 1 characters, ended; null copies as empty.
inline void CopyCut(char16_t *dst, size_t capacity, const char16_t *src) {
  if (!dst || capacity == 0) return;
  size_t n = 0;
  for (; src && src[n] && n + 1 < capacity; ++n) dst[n] = src[n];
  dst[n] = 0;
}

// The parts joined into dst → true; false with dst empty when they do not
// fit capacity characters (terminator included).
inline bool JoinInto(char16_t *dst, size_t capacity, std::initializer_list<const char16_t *> parts) {
  if (!dst || capacity == 0) return false;
  size_t n = 0;
  for (const char16_t *part : parts) {
    for (size_t i = 0; part && part[i]; ++i) {
      if (n + 1 >= capacity) {
        dst[0] = 0;
        return false;
      }
      dst[n++] = part[i];
    }
  }
  dst[n] = 0;
  return true;
}

inline char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

inline bool EqualNoCase(const char16_t *a, const char16_t *b) {
  if (!a || !b) return false;
  size_t i = 0;
  for (; a[i] && b[i]; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return a[i] == b[i];
}

// "X:" at the start.
inline bool IsDrivePath(const char16_t *path) {
  if (!path) return false;
  const char16_t c = LowerAscii(path[0]);
  return c >= u'a' && c <= u'z' && path[1] == u':';
}

// A size argument as a capacity: 0 for none, at most the 260 of a path.
inline size_t PathCapacity(int size) { return size <= 0 ? 0 : static_cast<size_t>(size < 260 ? size : 260); }

}  // namespace melv::ui
