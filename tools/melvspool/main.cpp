// melvspool: administers the platform layer's stand-in spooler (see
// commands.hpp).
#include <iostream>

#include "commands.hpp"
#include "tool_convention.hpp"

int main(int argc, char **argv) {
  return melv::tool::run_main("melvspool", argc, argv, [](int count, char **values) {
    return melv::spool::run({values + 1, values + count}, std::cin, std::cout, std::cerr,
                            melv::spool::AddedPrinter::kSetUpByDriver);
  });
}
