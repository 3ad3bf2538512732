// 8-bit text in a code page, stepped through by whole characters: every
// copy into a fixed buffer is cut before a character that would not fit,
// never inside one.
#pragma once

#include <cstddef>

#include "plat/types.h"

// Bytes of the character at text[0], at most `available` (1 for a lead
// byte at the very end).
size_t PatCharLength(UINT code_page, const char *text, size_t available);
// Appends the whole characters of text[0, length) that fit in out[used,
// size - 1), terminates, and returns the new used length. size > used.
size_t PatAppendWhole(UINT code_page, char *out, size_t size, size_t used, const char *text, size_t length);
// Where the last occurrence of `needle` (ASCII) starts, stepping by
// characters so that no trail byte is taken for it; null when there is none.
const char *PatFindLastAscii(UINT code_page, const char *text, size_t length, const char *needle);
