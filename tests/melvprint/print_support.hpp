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
// The bytes each page's progress line gives, in order.
std::vector<std::uint64_t> ProgressPageBytes(const std::string &err);
// Each page's bytes as its blocks lie in a stream: from the first
// page-start block (page 1) or the end of the page before, to the end of
// its page-end block; `outside` is what lies before the first page and
// after the last (the job's header and trailer).
std::vector<std::uint64_t> StreamPageBytes(const std::vector<std::uint8_t> &stream, std::uint64_t &outside);
// The "melvprint: " lines of a run's error stream.
std::vector<std::string> ToolMessages(const std::string &err);
// Job files (*.prn) left in the printer's port folder.
std::vector<std::filesystem::path> PortJobFiles();

// A printer's driver libraries held loaded while this lives, as a spooler
// holds a driver between its jobs: a table of many jobs loads them once.
class DriverHeldLoaded {
 public:
  explicit DriverHeldLoaded(const std::string &printer);
  ~DriverHeldLoaded();
  DriverHeldLoaded(const DriverHeldLoaded &) = delete;
  DriverHeldLoaded &operator=(const DriverHeldLoaded &) = delete;
  // How many of the driver's files were loaded as libraries.
  size_t held() const { return modules_.size(); }

 private:
  std::vector<void *> modules_;
};

// Removes every job from a printer's queue, where printed jobs stay listed
// and each new job's start reads them all.
void ClearQueue(const std::string &printer);

// melvprint in vector mode without pictures, root()/pdf into root()/output,
// at the printer's resolution unless `more` names one; the queue of
// melvprint's own printer is cleared after.
PrintRun PrintVectorJob(const std::string &output, std::vector<std::string> more, const std::string &pdf = "page.pdf");
// What `melvdump --pjl` shows of root()/output.
std::string JobPjl(const std::string &output);

}  // namespace melv::test
