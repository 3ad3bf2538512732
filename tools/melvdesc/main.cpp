// melvdesc: checks a driver description file (see cli.hpp).
#include <iostream>

#include "cli.hpp"
#include "tool_convention.hpp"

int main(int argc, char **argv) {
  return melv::tool::run_main("melvdesc", argc, argv, [](int count, char **values) {
    return melv::desc::run({values + 1, values + count}, std::cin, std::cout, std::cerr);
  });
}
