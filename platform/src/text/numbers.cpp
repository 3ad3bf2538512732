// Number parsing and printing on 16-bit text, as the platform's runtime does.
#include <climits>

#include "plat/format.h"

namespace {

bool is_blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// ASCII digits and their full-width forms, which the platform's runtime reads.
int digit_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10;
  return -1;
}

// Parses like strtoll in base 10, saturating at [lo, hi].
long long parse(const char16_t *s, long long lo, long long hi) {
  if (s == nullptr) return 0;
  while (is_blank(*s)) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  unsigned long long magnitude = 0;
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(-(lo + 1)) + 1 : static_cast<unsigned long long>(hi);
  bool overflow = false;
  for (int d; (d = digit_value(*s)) >= 0; ++s) {
    if (overflow) continue;
    if (magnitude > (limit - static_cast<unsigned>(d)) / 10) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * 10 + static_cast<unsigned>(d);
  }
  if (overflow) return negative ? lo : hi;
  return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

template <typename Unsigned>
LPWSTR print(Unsigned magnitude, bool negative, LPWSTR buffer, int radix) {
  if (buffer == nullptr) return nullptr;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  char16_t digits[72];
  int n = 0;
  do {
    const auto d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude != 0);
  int k = 0;
  if (negative) buffer[k++] = u'-';
  while (n > 0) buffer[k++] = digits[--n];
  buffer[k] = 0;
  return buffer;
}

}  // namespace

extern "C" {

PLATAPI int __cdecl _wtoi(LPCWSTR str) { return static_cast<int>(parse(str, INT_MIN, INT_MAX)); }

PLATAPI LONG __cdecl _wtol(LPCWSTR str) { return static_cast<LONG>(parse(str, INT32_MIN, INT32_MAX)); }

PLATAPI LONGLONG __cdecl _wtoi64(LPCWSTR str) { return parse(str, LLONG_MIN, LLONG_MAX); }

// A negative value has a sign only in radix 10; other radixes print its
// two's-complement bits, as the platform's runtime does.
PLATAPI LPWSTR __cdecl _itow(int value, LPWSTR buffer, int radix) {
  if (radix == 10 && value < 0) return print(0u - static_cast<unsigned>(value), true, buffer, radix);
  return print(static_cast<unsigned>(value), false, buffer, radix);
}

PLATAPI LPWSTR __cdecl _ltow(LONG value, LPWSTR buffer, int radix) { return _itow(value, buffer, radix); }

PLATAPI LPWSTR __cdecl _ultow(ULONG value, LPWSTR buffer, int radix) { return print(value, false, buffer, radix); }

}  // extern "C"
