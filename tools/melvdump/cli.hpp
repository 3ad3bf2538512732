// The melvdump command: argument parsing, reading the file, the dump and the
// check's verdict. Exit codes: 0 valid (or dumped), 1 structural fault, 2
// truncated stream (both with --check only), 3 usage or I/O error. Problems
// go to the error stream in both modes; --page only narrows the dump (the
// check covers the whole stream), and a page the stream lacks is a usage
// error.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "model.hpp"
#include "print.hpp"

namespace melv::dump {

inline constexpr int kExitUsage = 3;

struct CliOptions {
  bool check = false;
  PrintOptions print;
  Options decode;
  std::string file;  // "-" for standard input
};

// Parses the arguments (without the program name). On a usage error returns
// false with the message in `error`; `help` is set for --help.
bool parse_arguments(const std::vector<std::string> &args, CliOptions &options, bool &help, std::string &error);

// Decodes `stream` as the file called `name` and prints as the options ask;
// returns the exit code.
int run_on_bytes(const std::string &name, Bytes stream, const CliOptions &options, std::ostream &out,
                 std::ostream &err);

// The whole command: parse, read FILE (or `in` for "-"), run.
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

}  // namespace melv::dump
