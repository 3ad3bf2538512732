// Keyword and code tables.
#include "keywords.hpp"

#include <cstring>

int32_t PatLookupKeyword(const char *text, const PatKeyword *table) {
  if (text == nullptr || table == nullptr) return -1;
  for (; table->text != nullptr; ++table)
    if (std::strcmp(table->text, text) == 0) return table->value;
  return table->value;
}

int32_t PatLookupCode(uint32_t key, const PatCode *table) {
  for (; table->key != 0; ++table)
    if (table->key == key) return table->value;
  return table->value;
}
