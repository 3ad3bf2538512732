// The IEEE-1284 device id: "KEY:value;" fields read into a PrnInfoEx.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devdata/devdata.h"

// Copies characters from text[at] on into `out` until one of the
// separators, `end`, or size - 1 characters; returns the position just past
// the separator that ended the piece (`end` when none did). A piece cut
// short still ends at its separator, so the rest of a long value is never
// read as the next field. `stop` receives the separator, or 0 at the end.
size_t PatSplitField(const char *text, size_t at, size_t end, char *out, size_t size, const char *separators,
                     char &stop);
// Reads `length` bytes of device id (which need not end in a NUL; a NUL
// ends it early); 0, or 8 when a string cannot be stored (the fields read
// before stay).
uint32_t PatParseDeviceId(const char *text, size_t length, PrnInfoEx *record);
