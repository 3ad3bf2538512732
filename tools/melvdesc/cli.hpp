// The melvdesc command: checks a driver description file the way the
// driver compiles it and names every problem with its file and line.
//
//   melvdesc FILE
//   melvdesc --dump FILE
//
// One line per problem ("FILE:LINE: message"), then a summary of what was
// compiled; with --dump, the canonical dump of the compiled description
// (core/description/dump.hpp) on the output and the problems on the error
// stream. Exit codes: 0 clean, 1 bad arguments, 2 file unreadable (or
// empty: the driver cannot map an empty file), 3 statements skipped or
// names unresolved.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace melv::desc {

inline constexpr int kExitClean = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitUnreadable = 2;
inline constexpr int kExitProblems = 3;

// Checks description bytes read from the file called `name`; returns the
// exit code.
int check_bytes(const std::string &name, const std::string &bytes, std::ostream &out, std::ostream &err);
// The same, or with `dump` the dump of what was compiled.
int compile_bytes(const std::string &name, const std::string &bytes, bool dump, std::ostream &out, std::ostream &err);

// The whole command (arguments without the program name).
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace melv::desc
