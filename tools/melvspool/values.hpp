// Printer-data values as melvspool reads them from its command line and
// shows them.
//
// A VALUE argument is "dword:N" (decimal or 0x hex, 32 bits), "binary:HEX"
// (pairs of hex digits, possibly none), "sz:TEXT", or any other text, which
// is taken as REG_SZ text as it stands (so "C:\x" needs no prefix, and
// "sz:dword:1" stores the text "dword:1").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace melv::spool {

struct DataValue {
  uint32_t type = 0;  // REG_SZ, REG_DWORD or REG_BINARY
  std::string bytes;  // as stored (REG_SZ: UTF-16LE with its terminator)
};

// False with a message when the argument is malformed.
bool parse_value(std::string_view argument, DataValue &out, std::string &error);

// One line for a stored value: `sz "text"`, `dword 2048 (0x00000800)`,
// `binary 0a0b`, `multi_sz "a" "b"`, or `type N binary ...` for the rest.
// Texts show control characters and quotes escaped.
std::string format_value(uint32_t type, std::string_view bytes);

// UTF-8 <-> UTF-16 for arguments and output, through the platform layer
// (ill-formed input becomes U+FFFD).
std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

}  // namespace melv::spool
