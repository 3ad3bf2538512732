// Keyword and code tables.
#include "keywords.hpp"

#include <cstring>

int32_t PatLookupKeyword(const char *text, const PatKeyword *table) {
  if (text == nullptr || table == nullptr) return -1;
  for (; table->text != nullptr; ++table)
    if (table->text[0] == text[0] && std::strcmp(table->text, text) == 0) return table->value;
  return table->value;
}

int32_t PatLookupCode(uint32_t key, const PatCode *table) {
  for (; table->key != 0; ++table)
    if (table->key == key) return table->value;
  return table->value;
}

// Skips leading spaces, takes one sign and then digits up to `length`, stopping at any other
// character, so "  -12x" gives -12. Past INT32_MAX the value is held at INT32_MAX + 1, which
// becomes INT32_MIN for a negative number, while a positive one returns INT32_MAX at once.
int32_t PatReadDecimal(const char *text, size_t length) {
  size_t at = 0;
  while (at < length && text[at] == ' ') ++at;
  bool negative = false;
  if (at < length && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > INT32_MAX) {
      value = int64_t{INT32_MAX} + 1;
      if (!negative) return INT32_MAX;
    }
  }
  if (negative) return value > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-value);
  return static_cast<int32_t>(value);
}
