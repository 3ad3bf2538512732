// Bounded reads of installer inis (see install_ini_text.hpp).
#include "ui64/services/install/install_ini_text.hpp"


#include "core/ini_files.hpp"
#include "core/wide_text.hpp"

using melv::core::CopyCut;
using melv::core::TextLength;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

uint32_t UisReadIniText(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *dst,
                        uint32_t size, const char16_t *file) {
  // Nothing is written without a buffer; with a null section, key or file the default is copied
  // without reading, so no name listing comes back.
  if (!dst || size == 0) return 0;
  if (!section || !key || !file) {
    CopyCut(dst, size, defaultValue);
  } else {
    dst[0] = u'\0';
    CfgIniReadString(section, key, defaultValue ? defaultValue : u"", dst, size, file);
    dst[size - 1] = u'\0';
  }
  size_t n = TextLength(dst);
  // A cut ending on the first half of a surrogate pair leaves that half last; it is dropped and
  // the count shrinks by one.
  if (n > 0 && IsHighSurrogate(dst[n - 1])) dst[--n] = u'\0';
  return static_cast<uint32_t>(n);
}

void UisFormatNumber(char16_t *dst, uint32_t value) {
  char16_t digits[12];
  int n = 0;
  // Digits come out lowest first and are reversed; 0 still gives "0". Example: 305 yields
  // '5','0','3', written back as "305".
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) dst[i] = digits[n - 1 - i];
  dst[n] = u'\0';
}
