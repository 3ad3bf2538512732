// UTF-8 and UTF-16 conversions for the layer's own use (paths, settings).
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Ill-formed input becomes U+FFFD; nothing is dropped silently.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Length of a NUL-terminated wide string (0 for NULL).
size_t wide_length(const char16_t *text);
// A NUL-terminated wide string as a view (empty for NULL).
inline std::u16string_view wide_view(const char16_t *text) { return std::u16string_view(text, wide_length(text)); }

// Upper case as lstrcmpiW compares: Unicode's simple mapping, unit by unit,
// so names that compare equal without case fold to the same text.
char16_t fold_upper(char16_t c);
std::u16string fold_upper(std::u16string_view text);

}  // namespace plat
