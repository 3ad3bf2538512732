// Keyword tables: rows of a text and a value, ended by a row whose text is
// null and whose value is the answer when nothing matches. Code tables do
// the same for numbers, ended by a row whose key is 0.
#pragma once

#include <cstdint>

struct PatKeyword {
  const char *text;
  int32_t value;
};

struct PatCode {
  uint32_t key;
  int32_t value;
};

// The value of the first row whose text equals `text` exactly (case
// matters), the end row's value when none does, -1 for a null text or table.
int32_t PatLookupKeyword(const char *text, const PatKeyword *table);
// The value of the first row whose key equals `key`, else the end row's.
int32_t PatLookupCode(uint32_t key, const PatCode *table);
