// melvjc: shows and changes a printer's job-control values (melvjc.cpp).
#include <iostream>
#include <string>
#include <vector>

#include "melvjc.hpp"
#include "tool_convention.hpp"

int main(int argc, char **argv) {
  return melv::tool::run_main("melvjc", argc, argv, [](int count, char **values) {
    return melv::jc::Main(std::vector<std::string>(values + (count > 0 ? 1 : 0), values + count), 0, std::cout,
                          std::cerr);
  });
}
