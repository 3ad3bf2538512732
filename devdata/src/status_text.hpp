// The library's texts: strings of its own string tables in the current
// language, converted into that language's ANSI code page, and the status
// texts and display names built from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.hpp"
#include "devdata/devdata.h"
#include "plat/types.h"
#include "status_tables.hpp"

// Where texts come from: the module holding the string tables, the
// language asked for (0x0400 falls back through the layer's neutral-language
// rules to the tables' own language) and the code page texts are given in.
struct PatTextSource {
  HMODULE module;
  LANGID language;
  UINT code_page;
};

// The size of a status text with its terminator.
constexpr size_t kPatStatusTextSize = 512;
// The size of a display name (tray, bin, option, location) with its
// terminator.
constexpr size_t kPatNameSize = 256;

// Fills `source` for a language: 0, or PAT_ERROR_LOCALE when the layer
// knows no ANSI code page for it.
uint32_t PatOpenTextSource(HMODULE module, LANGID language, PatTextSource &source);

// One string of the tables, at most size - 1 bytes of whole characters and
// the terminator. 0; PAT_ERROR_MISSING ("" in out) when the module has no
// such string in the language; PAT_ERROR_LOCALE when the code page cannot
// convert.
uint32_t PatLoadLocaleString(const PatTextSource &source, uint16_t id, char *out, size_t size);
// The string of a key of a string table; "" and PAT_ERROR_MISSING when the
// table lacks the key.
uint32_t PatLoadStatusString(const PatTextSource &source, const PatStringTable &table, int32_t key, char *out,
                             size_t size);

// The locations of the rows, each once, in the location table's order,
// joined by the separator (string 3500). "" and PAT_ERROR_MISSING when the
// separator or a location is missing.
uint32_t PatBuildLocationText(const PatTextSource &source, const PatArray *rows, char *out, size_t size);
// The text of the first row's message code, short (1) or long (2), in the
// view the device type selects; every "%s" receives the location list, or
// is dropped when the list cannot be built or would not fit. A long text of
// 40800 gets the row's service-call code appended. "" and PAT_ERROR_MISSING
// without rows or tables; string errors pass through.
uint32_t PatStatusStringWorker(const PatTextSource &source, uint32_t device_type, const PatArray *rows,
                               int text_kind, char *out, size_t size);
// The status text of a record: selection, rows and text. 0; 8 when the
// selection or its rows fail (also for a type without priorities); text
// errors pass through.
uint32_t PatComposeStatusText(const PatTextSource &source, uint32_t device_type, const PrnInfoEx &record,
                              int text_kind, char (&out)[kPatStatusTextSize]);

// The display name of an English tray (name kind 1) or bin (2) name; 87
// when the name is not one of them.
uint32_t PatLoadTrayName(const PatTextSource &source, uint32_t name_kind, const char *english_name, char *out,
                         size_t size);
// The display name of an option code; PAT_ERROR_MISSING for a code the
// option table lacks.
uint32_t PatLoadOptionName(const PatTextSource &source, int32_t option_code, char *out, size_t size);
