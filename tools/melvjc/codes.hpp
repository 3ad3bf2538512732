// The job-control codes melvjc knows, by number and by name.
#pragma once

#include <string_view>

#include "plat/types.h"

namespace melv::jc {

struct CodeName {
  DWORD code;
  const char *name;
  bool secret;    // a password or authentication data: never shown
  bool settable;  // codes 256-258 and the flags word are set only
  bool readable;
};

// The pseudo-code of the flags word of code 9 (JC_AUTH_NO_SEND, ...).
inline constexpr DWORD kAuthFlags = 0x10009;

// A code given as its number or its name; null when unknown.
const CodeName *find_code(std::string_view given);
// Every readable code, in order.
const CodeName *codes_begin();
const CodeName *codes_end();

}  // namespace melv::jc
