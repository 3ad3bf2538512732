// The message formatter of the job check's error text: printf-like
// directives, one of which inserts a string resource, written into a
// bounded buffer while the characters the whole text needs are counted.
#include <cstdarg>
#include <cstdio>

#include "plat/resource.h"
#include "ui64/conversion/conversion.hpp"

namespace {

constexpr int kResourceChars = 256;

// The buffer being written: characters go in until the last slot, which
// stays for the terminator.
struct MessageOutput {
  char16_t *buffer;
  uint32_t capacity;
  uint32_t written = 0;

  bool full() const { return !buffer || capacity == 0 || written + 1 >= capacity; }
  void put(char16_t c) {
    if (!full()) buffer[written++] = c;
  }
  void put_text(const char16_t *text, uint32_t &count) {
    for (; *text; ++text, ++count) put(*text);
  }
};

// A 32-bit value as the C library's conversion writes it.
void FormatNumber(char16_t *out, size_t size, char directive, uint32_t value) {
  char narrow[16] = {};
  switch (directive) {
    case 'd': std::snprintf(narrow, sizeof narrow, "%ld", static_cast<long>(static_cast<int32_t>(value))); break;
    case 'u': std::snprintf(narrow, sizeof narrow, "%lu", static_cast<unsigned long>(value)); break;
    case 'x': std::snprintf(narrow, sizeof narrow, "%lx", static_cast<unsigned long>(value)); break;
    default: std::snprintf(narrow, sizeof narrow, "%lX", static_cast<unsigned long>(value)); break;
  }
  size_t i = 0;
  for (; narrow[i] && i + 1 < size; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  out[i] = 0;
}

}  // namespace

uint32_t UiFormatResourceMessage(HMODULE module, char16_t *buffer, uint32_t capacity, uint32_t *needed,
                                 const char16_t *format, ...) {
  MessageOutput out{buffer, capacity};
  uint32_t count = 1;  // the terminator
  va_list args;
  va_start(args, format);
  for (const char16_t *at = format; at && *at; ++at) {
    if (out.full() && !needed) break;
    if (*at != u'%' || !at[1]) {
      out.put(*at);
      ++count;
      continue;
    }
    const char16_t directive = *++at;
    switch (directive) {
      case u'!': {
        char16_t text[kResourceChars] = {};
        LoadStringW(module, va_arg(args, uint32_t), text, kResourceChars);
        out.put_text(text, count);
        break;
      }
      case u'd':
      case u'u':
      case u'x':
      case u'X': {
        char16_t text[16];
        FormatNumber(text, 16, static_cast<char>(directive), va_arg(args, uint32_t));
        out.put_text(text, count);
        break;
      }
      case u's': {
        const auto *text = va_arg(args, const char16_t *);
        if (text) {
          out.put_text(text, count);
        } else {
          out.put(u' ');
        }
        break;
      }
      case u'c':
        out.put(static_cast<char16_t>(va_arg(args, int)));
        ++count;
        break;
      default:
        out.put(directive);
        ++count;
        break;
    }
  }
  va_end(args);
  if (buffer && capacity) buffer[out.written] = 0;
  if (needed) *needed = count;
  return out.written;
}
