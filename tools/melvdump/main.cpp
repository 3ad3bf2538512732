// melvdump: decodes and checks a MELV print stream (see cli.hpp).
#include <iostream>

#include "cli.hpp"
#include "tool_convention.hpp"

int main(int argc, char **argv) {
  return melv::tool::run_main("melvdump", argc, argv, [](int count, char **values) {
    return melv::dump::run({values + 1, values + count}, std::cin, std::cout, std::cerr);
  });
}
