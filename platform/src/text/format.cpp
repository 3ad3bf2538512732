// The wsprintf family on 16-bit and 8-bit text.
#include <cstring>
#include <string>
#include <type_traits>

#include "plat/format.h"
#include "plat/text.h"
#include "unicode.hpp"

namespace {

// Collects output up to a capacity (which includes the terminator).
template <typename Ch>
struct Sink {
  // capacity counts the terminator; length counts the characters stored.
  Ch *buffer;
  size_t capacity;
  size_t length = 0;
  bool cut = false;

  // One slot is always kept for the terminator. With capacity 4, "hello" stores "hel", sets cut,
  // and length stays 3.
  void put(Ch c) {
    if (length + 1 < capacity)
      buffer[length++] = c;
    else
      cut = true;
  }
  // Terminates at length, including after a cut.
  void finish() {
    if (capacity > 0) buffer[length] = 0;
  }
};

struct Field {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  bool plus = false;
  bool space = false;
  int width = 0;
  // -1 means no precision was given.
  int precision = -1;
  enum Size { kDefault, kShort, kLong, kWide, kInt64 } size = kDefault;
};

template <typename Ch>
void pad(Sink<Ch> &out, int count, Ch c) {
  for (int i = 0; i < count; ++i) out.put(c);
}

// Writes a run of characters already in the sink's width, with padding.
template <typename Ch>
void emit_padded(Sink<Ch> &out, const Field &field, const Ch *text, size_t length) {
  // Only spaces pad strings and characters; the '0' flag has no effect here.
  const int fill = field.width > static_cast<int>(length) ? field.width - static_cast<int>(length) : 0;
  if (!field.left) pad(out, fill, static_cast<Ch>(' '));
  for (size_t i = 0; i < length; ++i) out.put(text[i]);
  if (field.left) pad(out, fill, static_cast<Ch>(' '));
}

template <typename Ch>
void emit_number(Sink<Ch> &out, const Field &field, unsigned long long magnitude, bool negative, unsigned radix,
                 bool upper_case) {
  // 32 is enough: a 64-bit value needs at most 20 decimal or 16 hex digits.
  char digits[32];
  int n = 0;
  const char *alphabet = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits are stored least significant first and written out in reverse below.
  do {
    digits[n++] = alphabet[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  // Zero with precision 0 prints no digits, so "%.0d" of 0 gives only padding.
  if (field.precision == 0 && n == 1 && digits[0] == '0') n = 0;
  // Precision is the smallest number of digits: "%.3d" of 7 gives 007.
  const int precision_zeros = field.precision > n ? field.precision - n : 0;
  char prefix[3] = {};
  int prefix_length = 0;
  // '-' always wins. The '+' and ' ' flags apply only to decimal.
  if (negative)
    prefix[prefix_length++] = '-';
  else if (field.plus && radix == 10)
    prefix[prefix_length++] = '+';
  else if (field.space && radix == 10)
    prefix[prefix_length++] = ' ';
  // The 0x prefix is added only for hex that prints digits.
  if (field.alternate && radix == 16 && n > 0) {
    prefix[prefix_length++] = '0';
    prefix[prefix_length++] = upper_case ? 'X' : 'x';
  }
  const int body = prefix_length + precision_zeros + n;
  const int fill = field.width > body ? field.width - body : 0;
  // Zeros go between the prefix and the digits, only without a precision and without '-'. "%#06x"
  // of 255 gives 0x00ff, and "%-5d" of -42 gives "-42  ".
  const bool zero_fill = field.zero && !field.left && field.precision < 0;
  if (!field.left && !zero_fill) pad(out, fill, static_cast<Ch>(' '));
  for (int i = 0; i < prefix_length; ++i) out.put(static_cast<Ch>(prefix[i]));
  if (zero_fill) pad(out, fill, static_cast<Ch>('0'));
  pad(out, precision_zeros, static_cast<Ch>('0'));
  while (n > 0) out.put(static_cast<Ch>(digits[--n]));
  if (field.left) pad(out, fill, static_cast<Ch>(' '));
}

// Stops at the terminator or after precision characters, whichever comes first.
size_t bounded_length(const char *s, int precision) {
  size_t n = 0;
  while (s[n] != '\0' && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
  return n;
}

size_t bounded_length(const char16_t *s, int precision) {
  size_t n = 0;
  while (s[n] != 0 && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
  return n;
}

// A string argument of the other width, converted through the ANSI code page.
std::u16string convert_other(const char *text, size_t length) {
  // An empty text returns early because MultiByteToWideChar rejects a length of 0. A failed
  // conversion also gives an empty string.
  if (length == 0) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  std::u16string out(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), out.data(), n);
  return out;
}

std::string convert_other(const char16_t *text, size_t length) {
  // Same as the narrow overload, through WideCharToMultiByte.
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

template <typename Ch, typename Other>
void emit_string(Sink<Ch> &out, const Field &field, const void *arg, bool own_width) {
  // A null argument prints "(null)", cut by precision: "%.2s" gives "(n".
  static const char null_text[] = "(null)";
  if (arg == nullptr) {
    Ch text[7];
    for (int i = 0; i < 7; ++i) text[i] = static_cast<Ch>(null_text[i]);
    emit_padded(out, field, text, bounded_length(null_text, field.precision));
    return;
  }
  if (own_width) {
    const Ch *text = static_cast<const Ch *>(arg);
    emit_padded(out, field, text, bounded_length(text, field.precision));
    return;
  }
  const Other *text = static_cast<const Other *>(arg);
  // Precision limits the source characters before conversion, so the converted length can differ
  // from it.
  const auto converted = convert_other(text, bounded_length(text, field.precision));
  emit_padded(out, field, converted.data(), converted.size());
}

template <typename Ch>
void emit_char(Sink<Ch> &out, const Field &field, int value, bool own_width) {
  Ch c = 0;
  if (own_width) {
    c = static_cast<Ch>(value);
  } else if constexpr (sizeof(Ch) == 2) {
    // The narrow character is converted on its own; a failure gives '?'.
    const char narrow[2] = {static_cast<char>(value), 0};
    const auto wide = convert_other(narrow, 1);
    c = wide.empty() ? u'?' : wide[0];
  } else {
    const char16_t wide[2] = {static_cast<char16_t>(value), 0};
    const auto narrow = convert_other(wide, 1);
    // A wide character that does not become exactly one byte prints '?'.
    c = narrow.size() == 1 ? narrow[0] : '?';
  }
  emit_padded(out, field, &c, 1);
}

template <typename Ch>
int format(Ch *buffer, size_t capacity, const Ch *fmt, va_list args) {
  using Other = std::conditional_t<sizeof(Ch) == 2, char, char16_t>;
  Sink<Ch> out{buffer, capacity};
  // A null buffer or zero capacity returns -1 with nothing written.
  if (buffer == nullptr || capacity == 0) return -1;
  // A null format writes an empty string and returns 0.
  if (fmt == nullptr) {
    out.finish();
    return 0;
  }
  constexpr bool kWideFunction = sizeof(Ch) == 2;
  for (const Ch *p = fmt; *p != 0; ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    ++p;
    Field field;
    // Flags may come in any order and may repeat.
    for (;; ++p) {
      if (*p == '-')
        field.left = true;
      else if (*p == '0')
        field.zero = true;
      else if (*p == '#')
        field.alternate = true;
      else if (*p == '+')
        field.plus = true;
      else if (*p == ' ')
        field.space = true;
      else
        break;
    }
    // Width stops growing once it reaches 100000; further digits are consumed but ignored.
    // Precision below works the same way.
    for (; *p >= '0' && *p <= '9'; ++p) field.width = field.width < 100000 ? field.width * 10 + (*p - '0') : field.width;
    if (*p == '.') {
      field.precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p)
        field.precision = field.precision < 100000 ? field.precision * 10 + (*p - '0') : field.precision;
    }
    if (*p == 'h') {
      field.size = Field::kShort, ++p;
    } else if (*p == 'l') {
      field.size = Field::kLong, ++p;
      if (*p == 'l') field.size = Field::kInt64, ++p;
    } else if (*p == 'w') {
      field.size = Field::kWide, ++p;
    } else if (*p == 'I' && p[1] == '6' && p[2] == '4') {
      field.size = Field::kInt64, p += 3;
    } else if (*p == 'I' && p[1] == '3' && p[2] == '2') {
      field.size = Field::kLong, p += 3;
    } else if (*p == 'I') {
      field.size = Field::kInt64, ++p;
    }
    const Ch type = *p;
    // A format ending in '%', or in '%' and flags, stops output there.
    if (type == 0) break;
    const bool is64 = field.size == Field::kInt64;
    switch (type) {
      case 'd':
      case 'i': {
        // Without a 64-bit prefix the argument is read as int32_t. h then truncates it: "%hd" of
        // 70000 prints 4464.
        long long v = is64 ? va_arg(args, long long) : static_cast<long long>(va_arg(args, int32_t));
        if (field.size == Field::kShort) v = static_cast<int16_t>(v);
        const bool negative = v < 0;
        // 0ULL - v gives the magnitude of even the most negative value without signed overflow.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        emit_number(out, field, magnitude, negative, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        // The same reading as for 'd', unsigned: "%hu" of 70000 prints 4464.
        unsigned long long v = is64 ? va_arg(args, unsigned long long) : va_arg(args, uint32_t);
        if (field.size == Field::kShort) v = static_cast<uint16_t>(v);
        emit_number(out, field, v, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'p': {
        Field pointer = field;
        // Always at least 16 upper-case hex digits; width and flags are kept.
        pointer.precision = 16;
        emit_number(out, pointer, reinterpret_cast<uintptr_t>(va_arg(args, void *)), false, 16, true);
        break;
      }
      case 's':
      case 'S': {
        // 's' is the function's own width unless 'h' or 'l'/'w' says otherwise;
        // 'S' is the other width.
        bool wide = (type == 's') == kWideFunction;
        // In wsprintfA, "%ls" and "%S" both take a wide argument and convert it through the ANSI
        // code page.
        if (field.size == Field::kShort) wide = false;
        if (field.size == Field::kLong || field.size == Field::kWide) wide = true;
        emit_string<Ch, Other>(out, field, va_arg(args, const void *), wide == kWideFunction);
        break;
      }
      case 'c':
      case 'C': {
        // Characters follow the same width rule as strings; the argument is read as int.
        bool wide = (type == 'c') == kWideFunction;
        if (field.size == Field::kShort) wide = false;
        if (field.size == Field::kLong || field.size == Field::kWide) wide = true;
        emit_char(out, field, va_arg(args, int), wide == kWideFunction);
        break;
      }
      default:
        out.put(type);  // "%%" and unknown types print the character itself
        break;
    }
  }
  out.finish();
  // -1 when any character was dropped; the buffer still holds the terminated, cut text.
  return out.cut ? -1 : static_cast<int>(out.length);
}

}  // namespace

extern "C" {

// The va_copy leaves the caller's list usable. The capacity is fixed at WSPRINTF_MAX_OUTPUT.
PLATAPI int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format_text, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = format<char16_t>(buffer, WSPRINTF_MAX_OUTPUT, format_text, copy);
  va_end(copy);
  // On a cut, returns the length of the text that was written instead of -1.
  return n < 0 ? (buffer != nullptr ? lstrlenW(buffer) : 0) : n;
}

PLATAPI int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int n = wvsprintfW(buffer, format_text, args);
  va_end(args);
  return n;
}

PLATAPI int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format_text, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = format<char>(buffer, WSPRINTF_MAX_OUTPUT, format_text, copy);
  va_end(copy);
  return n < 0 ? (buffer != nullptr ? lstrlenA(buffer) : 0) : n;
}

PLATAPI int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int n = wvsprintfA(buffer, format_text, args);
  va_end(args);
  return n;
}

// A capacity of 0 or less returns -1 without touching the buffer. A cut returns -1 from format
// unchanged.
PLATAPI int WINAPI wvnsprintfW(LPWSTR buffer, int capacity, LPCWSTR format_text, va_list args) {
  if (capacity <= 0) return -1;
  va_list copy;
  va_copy(copy, args);
  const int n = format<char16_t>(buffer, static_cast<size_t>(capacity), format_text, copy);
  va_end(copy);
  return n;
}

PLATAPI int WINAPIV wnsprintfW(LPWSTR buffer, int capacity, LPCWSTR format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int n = wvnsprintfW(buffer, capacity, format_text, args);
  va_end(args);
  return n;
}

// Same as wvnsprintfW for 8-bit text.
PLATAPI int WINAPI wvnsprintfA(LPSTR buffer, int capacity, LPCSTR format_text, va_list args) {
  if (capacity <= 0) return -1;
  va_list copy;
  va_copy(copy, args);
  const int n = format<char>(buffer, static_cast<size_t>(capacity), format_text, copy);
  va_end(copy);
  return n;
}

PLATAPI int WINAPIV wnsprintfA(LPSTR buffer, int capacity, LPCSTR format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int n = wvnsprintfA(buffer, capacity, format_text, args);
  va_end(args);
  return n;
}

}  // extern "C"
