// Static texts filled from their node's format strings. The format comes
// from a resource library outside the driver: only integer directives take
// the value, so no format can read an argument that is not there.
#include "ui64/kinds/static_text.hpp"

#include "core/items.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"

namespace {

constexpr size_t kTextChars = 1025;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One integer directive: flags, width, precision and conversion.
struct Directive {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;
  char16_t conversion = 0;
};

// Reads a number of at most three digits at format[i] → false when longer
// (a width or precision that long is not meant: printed as written).
bool ReadNumber(std::u16string_view format, size_t &i, int &number) {
  number = 0;
  for (int n = 0; i < format.size() && IsDigit(format[i]); ++n, ++i) {
    if (n == 3) return false;
    number = number * 10 + (format[i] - u'0');
  }
  return true;
}

// The directive at format[at] ('%' there) → its length, 0 when it is not an
// integer directive.
size_t ReadIntegerDirective(std::u16string_view format, size_t at, Directive &d) {
  size_t i = at + 1;
  for (; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c == u'-') d.left = true;
    else if (c == u'+') d.plus = true;
    else if (c == u' ') d.space = true;
    else if (c == u'#') d.alternate = true;
    else if (c == u'0') d.zero = true;
    else break;
  }
  if (!ReadNumber(format, i, d.width)) return 0;
  if (i < format.size() && format[i] == u'.') {
    ++i;
    if (!ReadNumber(format, i, d.precision)) return 0;
  }
  while (i < format.size() && (format[i] == u'h' || format[i] == u'l')) ++i;  // the value is an int
  if (i >= format.size()) return 0;
  d.conversion = format[i];
  if (std::u16string_view(u"diuxXo").find(d.conversion) == std::u16string_view::npos) return 0;
  return i + 1 - at;
}

std::u16string Formatted(const Directive &d, int32_t value) {
  const bool isSigned = d.conversion == u'd' || d.conversion == u'i';
  const bool negative = isSigned && value < 0;
  uint64_t magnitude = isSigned ? static_cast<uint64_t>(negative ? -static_cast<int64_t>(value) : value)
                                : static_cast<uint32_t>(value);
  const unsigned base = d.conversion == u'o' ? 8 : (d.conversion == u'x' || d.conversion == u'X') ? 16 : 10;
  const char16_t *digits = d.conversion == u'X' ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string number;
  for (; magnitude; magnitude /= base) number.insert(number.begin(), digits[magnitude % base]);
  const size_t precision = d.precision < 0 ? 1 : static_cast<size_t>(d.precision);
  if (number.size() < precision) number.insert(0, precision - number.size(), u'0');
  std::u16string prefix;
  if (negative) prefix = u"-";
  else if (isSigned && d.plus) prefix = u"+";
  else if (isSigned && d.space) prefix = u" ";
  if (d.alternate && value != 0 && base == 16) prefix += d.conversion == u'X' ? u"0X" : u"0x";
  if (d.alternate && base == 8 && (number.empty() || number[0] != u'0')) number.insert(0, 1, u'0');
  const size_t length = prefix.size() + number.size();
  const size_t width = static_cast<size_t>(d.width);
  if (length >= width) return prefix + number;
  const size_t pad = width - length;
  if (d.left) return prefix + number + std::u16string(pad, u' ');
  if (d.zero && d.precision < 0) return prefix + std::u16string(pad, u'0') + number;
  return std::u16string(pad, u' ') + prefix + number;
}

}  // namespace

std::u16string UiFormatWithValue(std::u16string_view format, int32_t value, size_t limit) {
  std::u16string out;
  bool filled = false;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      i += 2;
      continue;
    }
    Directive directive;
    const size_t length = filled ? 0 : ReadIntegerDirective(format, i, directive);
    if (length == 0) {
      out += format[i++];  // printed as written
      continue;
    }
    out += Formatted(directive, value);
    filled = true;
    i += length;
  }
  if (limit > 0 && out.size() >= limit) out.resize(limit - 1);
  return out;
}

void UiShowStaticText(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->node || !control->window) return;
  std::u16string format;
  UiForEachAllowedChoice(context, control->node, [&](uint32_t option) {
    std::u16string text = UiLoadEntryString(context, option);
    if (!text.empty()) format = std::move(text);
    return true;
  });
  if (format.empty()) return;
  const int32_t value = control->item ? UiReadControlValue(context, control) : 0;
  const std::u16string text = UiFormatWithValue(format, value, kTextChars);
  UiSetWindowTextIfDifferent(control->window, text.c_str());
}
