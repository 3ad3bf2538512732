// What an output's name stands for once its links are followed, as the
// system's own tools follow them when they open a name for writing (the
// writers of output_file.cpp decide from it whether to replace or to write
// into). Internal to the convention library.
#pragma once

#include <string>

namespace melv::tool {

struct OutputTarget {
  enum class Kind {
    file,        // a regular file, or nothing yet: replaced whole at `path`
    descriptor,  // one of the process's own descriptors (`descriptor`)
    special,     // a device, FIFO or socket at `path`: written into
  };
  Kind kind = Kind::file;
  // The name as given, or the name a link leads to: a temporary goes beside
  // that file, never beside the link.
  std::string path;
  int descriptor = -1;
};

// Follows the links of `given` (at most as many as the system follows):
// the error number, 0 with `target` set. A folder is EISDIR; a link to
// nothing is ENOENT (nothing is made where a link points); a link in a
// shared sticky folder (/tmp) owned by neither this user nor the folder's
// owner is EACCES, as the system's protection of such links refuses it.
// "/dev/stdout", "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N" and any name
// that leads into this process's descriptor folder are its descriptors.
int find_output_target(const std::string &given, OutputTarget &target);

}  // namespace melv::tool
