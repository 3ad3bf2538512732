// Small UTF-16 text helpers of the context code and the driver libraries.
#pragma once

#include <cstddef>
#include <initializer_list>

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

inline char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// 1 when text begins with prefix, compared without regard to ASCII case.
inline bool StartsWithNoCase(const char16_t *text, const char16_t *prefix) {
  if (!text || !prefix) return false;
  for (size_t i = 0; prefix[i]; ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

// 1 when text begins with prefix, character for character.
inline bool StartsWith(const char16_t *text, const char16_t *prefix) {
  if (!text || !prefix) return false;
  for (size_t i = 0; prefix[i]; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

// Joins the parts (null parts count as empty) into destination of capacity
// characters. A result that does not fit leaves destination empty and
// answers false. The parts may not overlap destination.
inline bool JoinText(char16_t *destination, size_t capacity, std::initializer_list<const char16_t *> parts) {
  if (!destination || capacity == 0) return false;
  size_t total = 0;
  for (const char16_t *part : parts) total += TextLength(part);
  if (total >= capacity) {
    destination[0] = 0;
    return false;
  }
  size_t at = 0;
  for (const char16_t *part : parts) {
    for (size_t i = 0; part && part[i]; ++i) destination[at++] = part[i];
  }
  destination[at] = 0;
  return true;
}

// Appends tail to the text in destination; a result that does not fit
// leaves destination empty and answers false.
inline bool AppendText(char16_t *destination, size_t capacity, const char16_t *tail) {
  if (!destination || capacity == 0) return false;
  const size_t n = TextLength(destination);
  const size_t t = TextLength(tail);
  if (n + t >= capacity) {
    destination[0] = 0;
    return false;
  }
  for (size_t i = 0; i < t; ++i) destination[n + i] = tail[i];
  destination[n + t] = 0;
  return true;
}

// What a path function writes at most into a buffer of size characters:
// the buffer, and never more than a path of 260 characters with its end.
inline size_t PathCapacity(int size) {
  constexpr int kPathLimit = 260;
  return size <= 0 ? 0 : static_cast<size_t>(size < kPathLimit ? size : kPathLimit);
}

// The number of leading characters up to and including the last backslash;
// 0 without one.
inline size_t FolderPartLength(const char16_t *path) {
  size_t cut = 0;
  for (size_t i = 0; path && path[i]; ++i) {
    if (path[i] == u'\\') cut = i + 1;
  }
  return cut;
}

}  // namespace melv::core
