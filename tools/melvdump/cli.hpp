// The melvdump command: argument parsing, reading the file, the dump and the
// check's verdict. Exit codes (tool_convention.hpp): 0 valid, 1 structural
// fault, 2 usage error, 3 a file that cannot be read (or memory that ran
// out, named with the page it ran out on), 4 truncated stream, with or
// without --check. Problems go to the error stream in both modes and
// the one-line verdict ends the standard output; --page only narrows the dump (the check covers the whole
// stream), and a page the stream lacks is a usage error.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "model.hpp"
#include "print.hpp"

namespace melv::dump {

struct CliOptions {
  bool check = false;
  PrintOptions print;
  Options decode;
  std::string file;  // "-" for standard input
  std::string pictures;  // folder of page-N.png, empty for none
  int picture_dpi = 150;
};

// Parses the arguments (without the program name) into `options`. Returns
// nothing to go on, else the exit code after --help, --version or a usage
// error (reported on `err`).
std::optional<int> parse_arguments(const std::vector<std::string> &args, CliOptions &options, std::ostream &out,
                                   std::ostream &err);

// Decodes `stream` as the file shown as `name` and prints as the options ask;
// returns the exit code.
int run_on_bytes(const std::string &name, Bytes stream, const CliOptions &options, std::ostream &out,
                 std::ostream &err);

// The whole command: parse, open FILE (or copy `in` for "-"), run.
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

}  // namespace melv::dump
