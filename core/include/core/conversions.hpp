// Text conversions between the system (ANSI) code page and UTF-16 with a
// bounded output, used by the whole settings library.
#pragma once

#include <cstddef>

// Converts 8-bit text to UTF-16 into an output of n characters: at most
// n - 1 characters reach it and out[n - 1] is always NUL (the output is
// zero-filled first). With n below 1 the output must hold the text's
// length + 1 characters. Returns the characters written, without the NUL.
int RulAnsiToWide(char16_t *out, const char *text, int n);

// Zero-fills n bytes of the output and converts UTF-16 text into at most n
// bytes (whole characters). With n of 0 or less, n is the text's length in
// characters + 1. A result of n bytes carries no NUL: that exact form is for
// fixed-width fields; everything else uses RulWideToAnsiZ. Returns the bytes
// written.
int RulWideToAnsi(char *out, const char16_t *text, int n);

// As RulWideToAnsi into a buffer of `size` bytes that always ends in a NUL:
// at most size - 1 bytes of text. Nothing is written when size is 0.
int RulWideToAnsiZ(char *out, const char16_t *text, size_t size);
