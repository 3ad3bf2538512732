// melvjc: shows and changes a printer's job-control values (melvjc.cpp).
#include <iostream>
#include <string>
#include <vector>

#include "melvjc.hpp"

int main(int argc, char **argv) {
  return melv::jc::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), 0, std::cout, std::cerr);
}
