// melvdesc: checks a driver description file (see cli.hpp).
#include <iostream>

#include "cli.hpp"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return melv::desc::run(args, std::cin, std::cout, std::cerr);
}
