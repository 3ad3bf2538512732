// A program run whose output folder lies on a full file system: a small
// tmpfs mounted on the folder in a mount namespace of the run's own (with a
// user namespace where the test runs unprivileged), so the disk is full
// where the program writes and nowhere else, and the mount ends with the run.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace melv::test {

struct FullDiskRun {
  std::string skipped;  // why no file system could be mounted here
  std::string failed;   // what else went wrong before the program ran
  int code = -1;        // its exit code, -1 when it did not exit
  std::string err;      // its error stream
  // The folder as the program left it, the filler left out: each name with
  // its bytes ("-> TARGET" for a symbolic link).
  std::map<std::string, std::string> files;
};

// Mounts the file system on `folder` (an empty folder, whose mode it takes), puts the `earlier`
// files (name, bytes) into it, fills it up to `room` bytes (rounded up to
// the system's pages), runs `program` with `args` and reports.
FullDiskRun run_on_full_disk(const std::string &folder, const std::map<std::string, std::string> &earlier,
                             std::size_t room, const std::string &program, std::vector<std::string> args);

}  // namespace melv::test
