// melvspool: administers the platform layer's stand-in spooler (see
// commands.hpp).
#include <iostream>

#include "commands.hpp"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return melv::spool::run(args, std::cin, std::cout, std::cerr, melv::spool::AddedPrinter::kSetUpByDriver);
}
