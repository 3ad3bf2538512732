// The melvdesc command: checks a driver description file the way the
// driver compiles it and names every problem with its file and line.
//
//   melvdesc [--dump] FILE|-
//
// Every problem goes to the error stream as "melvdesc: FILE:LINE: message",
// then the summary of what was compiled to the output; with --dump, the
// canonical dump of the compiled description (core/description/dump.hpp)
// takes the summary's place. A file that is no driver description at all
// (another encoding, a byte-order mark, NUL bytes, no statement the compiler
// knows) is refused before its statements are listed, and a description
// without *FileVersion is a problem of its own.
//
// Exit codes (tool_convention.hpp): 0 clean, 1 problems or no description,
// 2 usage error, 3 the file cannot be read.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace melv::desc {

// Why the bytes cannot be a description's 8-bit text (a byte-order mark or
// NUL bytes of another encoding), or nothing.
std::optional<std::string> foreign_encoding(std::string_view bytes);

// Checks description bytes read from the file shown as `name`; with `dump`
// prints the dump instead of the summary; with a `cache_file` also writes
// the driver's cache file of the compiled description there. Returns the
// exit code.
int compile_bytes(const std::string &name, const std::string &bytes, bool dump, std::ostream &out, std::ostream &err,
                  const std::string &cache_file = {});

// The whole command (arguments without the program name).
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

}  // namespace melv::desc
