// Number text from outside (ini values, edit fields) through the parsers, and
// the result back through the formatter.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 512) return 0;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const LONG value = _wtol(text.c_str());
  const LONGLONG wide_value = _wtoi64(text.c_str());
  WCHAR buffer[64];
  wsprintfW(buffer, u"%ld", value);
  if (_wtol(buffer) != value) std::abort();
  wsprintfW(buffer, u"%I64d", wide_value);
  if (_wtoi64(buffer) != wide_value) std::abort();
  return 0;
}
