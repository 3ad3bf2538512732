// melvjc as a function, for its program and for the fuzz target of the
// values it reads.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace melv::jc {

// melvjc with its arguments (without the program's name), the line of
// `set CODE -` read from the descriptor `input`: the exit code.
int Main(const std::vector<std::string> &args, int input, std::ostream &out, std::ostream &err);

}  // namespace melv::jc
