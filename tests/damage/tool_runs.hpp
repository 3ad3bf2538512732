// The tools run on a working root as a user would run them: as the root's
// owner, each within a time limit, a repair a message names run as that
// user does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace melv::test::damage {

namespace fs = std::filesystem;

// Whose and where: the state root, its owner and the folders beside it.
struct Session {
  fs::path root;
  fs::path home;     // the user's home and cache, beside the root
  fs::path outside;  // what a damage links to
  fs::path out;      // the job's output
  uid_t user = 0;
  std::string tools;  // the folder of the built tools
};

struct Run {
  bool hung = false;  // did not end within the limit (ended by SIGKILL)
  int code = -1;      // the exit code, -1 when it did not exit
  std::string out, err;
};

// Runs `program` (a tool's name, found in the session's tool folder, or
// /bin/sh) with `args` as the session's user, its state root in
// MELVPLAT_ROOT and no standard input.
Run RunTool(const Session &session, const std::string &program, const std::vector<std::string> &args,
            std::chrono::milliseconds limit);

}  // namespace melv::test::damage
