// Reading typed numbers: overflow is caught before it happens, so no text
// can wrap a value round to a small or negative one.
#include "ui64/kinds/number_parse.hpp"

#include <limits>

#include "core/setting_predicates.hpp"

namespace {

constexpr int32_t kMaximum = std::numeric_limits<int32_t>::max();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// value * 10 + digit, false when that exceeds the maximum.
bool Accumulate(int32_t &value, int digit) {
  if (value > (kMaximum - digit) / 10) return false;
  value = value * 10 + digit;
  return true;
}

int DecimalsOf(uint32_t divisor) {
  int decimals = 0;
  for (; divisor > 1; divisor /= 10) ++decimals;
  return decimals;
}

}  // namespace

UiParsedNumber UiParseNumberChecked(const char16_t *text, uint32_t divisor, SettingsContext *context) {
  if (!text) return {0, false};
  const char16_t separator = context && CfgUsesDecimalComma(context) ? u',' : u'.';
  const int decimals = DecimalsOf(divisor);
  bool negative = false;
  const char16_t *at = text;
  for (; *at && !IsDigit(*at); ++at)
    if (*at == u'-') negative = true;
  if (!*at) return {0, false};
  int32_t value = 0;
  for (; IsDigit(*at); ++at)
    if (!Accumulate(value, *at - u'0')) return {0, true};
  int read = 0;
  if (*at == separator)
    for (++at; read < decimals && IsDigit(*at); ++at, ++read)
      if (!Accumulate(value, *at - u'0')) return {0, true};
  for (; read < decimals; ++read)
    if (!Accumulate(value, 0)) return {0, true};
  return {negative ? -value : value, false};
}

int32_t UiParseNumber(const char16_t *text, uint32_t divisor, SettingsContext *context) {
  return UiParseNumberChecked(text, divisor, context).value;
}
