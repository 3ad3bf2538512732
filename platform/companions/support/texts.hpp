// Texts a companion takes from its callers, read as an outside library must:
// never past the size the caller states or the limit the contract sets.
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace melv::companion {

// A NUL-terminated UTF-16 text of at most `max_units` characters: false when
// `text` is null or no terminator comes within max_units + 1 units (nothing
// past them is read).
bool bounded_text(LPCWSTR text, size_t max_units, std::u16string &out);
// The same for 8-bit text of at most `max_bytes` bytes.
bool bounded_ansi(LPCSTR text, size_t max_bytes, std::string &out);
// UTF-16 text in a buffer of `bytes` bytes: an even size of at least 2 and a
// terminator inside; the text before it.
bool sized_text(const void *buffer, DWORD bytes, std::u16string &out);

// Conversions through the layer (UTF-8 for the companions' own files, the
// ANSI code page of the settings for 8-bit texts at their interfaces). An
// 8-bit text with characters the code page lacks is not lossless.
std::u16string from_utf8(std::string_view text);
std::string to_utf8(std::u16string_view text);
std::u16string from_ansi(std::string_view text);
std::string to_ansi(std::u16string_view text, bool &lossless);

}  // namespace melv::companion
