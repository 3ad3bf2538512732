// The melvprint tests' helpers: the tool run in the test's process on the
// test's state root, its output decoded with melvdump's library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "collect.hpp"
#include "print_job.hpp"

namespace melv::test {

struct PrintRun {
  int exit = -1;
  std::string out, err;
};

// Makes the test's root, which holds the test's own files beside the
// machine, a state root melvprint takes (one with the layer's platform.ini).
void MakeStateRoot();
// melvprint with these arguments (--root is the test's root).
PrintRun RunMelvprint(std::vector<std::string> args);
// melvprint with a request (its root set to the test's root).
PrintRun PrintRequestRun(print::PrintRequest request);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &file);
// The "melvprint: " lines of a run's error stream.
std::vector<std::string> ToolMessages(const std::string &err);
// Job files (*.prn) left in the printer's port folder.
std::vector<std::filesystem::path> PortJobFiles();

}  // namespace melv::test
