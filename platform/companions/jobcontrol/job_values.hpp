// The job-control values and where they live: one row per code, and the
// registry store (per user and connection name; sealed for secrets).
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace melv::jobcontrol {

struct CodeRow {
  DWORD code;
  const char16_t *key;  // below SOFTWARE\NORVE\JOBCODE
  bool machine;         // HKEY_LOCAL_MACHINE (set only); else the user's hive
  bool secret;          // sealed, never recorded
  DWORD kind;           // JC_KIND_TEXT or JC_KIND_NUMBER
  DWORD query_kind;     // the graphics driver's kind for a get, 0 when none
  bool digits_only;     // the telephone line
};

// The row of a code, null for an unknown one.
const CodeRow *find_code(DWORD code);

// A text value; `present` false (and 0) when there is none. Errors: the
// registry's, or ERROR_BADDB for a damaged value.
DWORD read_text(const CodeRow &row, std::u16string_view connection, std::u16string &text, bool &present);
// Stores a text value; an empty one removes it.
DWORD write_text(const CodeRow &row, std::u16string_view connection, std::u16string_view text);
// Whether a value is there, without opening it.
DWORD has_value(const CodeRow &row, std::u16string_view connection, bool &present);
// A 32-bit value (code 258).
DWORD write_number(const CodeRow &row, std::u16string_view connection, DWORD value);
// The flags word of code 9 (0 when none is stored; 0 removes it).
DWORD read_auth_flags(std::u16string_view connection, DWORD &flags);
DWORD write_auth_flags(std::u16string_view connection, DWORD flags);

}  // namespace melv::jobcontrol
