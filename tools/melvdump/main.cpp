// melvdump: decodes and checks a MELV print stream (see cli.hpp).
#include <iostream>

#include "cli.hpp"

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return melv::dump::run(args, std::cin, std::cout, std::cerr);
}
