// The one number syntax of the project's text inputs (platform.ini, command
// arguments, resource sources, driver.ini values): the whole text is a
// decimal number or a 0x-hexadecimal one, with a '-' in front for signed
// types, and lies inside the range asked for. No spaces, no '+', no octal:
// "010" is ten.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace melv {

template <typename T>
constexpr std::optional<T> parse_number(std::string_view text, T min = std::numeric_limits<T>::min(),
                                        T max = std::numeric_limits<T>::max()) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  const bool negative = std::is_signed_v<T> && !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  // The magnitude may reach one past the largest positive value (the most
  // negative number); anything larger is refused without wrapping.
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1
                                       : static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    if (magnitude > (limit - digit) / base) return std::nullopt;
    magnitude = magnitude * base + digit;
  }
  T value{};
  if (negative) {
    // -(magnitude) without overflow: magnitude - 1 fits in T.
    value = static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
  } else {
    value = static_cast<T>(magnitude);
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace melv
