// The folder melvpages draws into, written whole or not at all: the pages'
// pictures, index and table go first into a new folder of their own within
// it, and are moved into place only once every one is written. A run that
// ends short of that (memory that ran out, a full disk, a page it cannot
// draw for either) removes the new folder, and the folder itself and the
// folders above it where it made them: what the folder held before stays
// as it was. A killed run's new folder is removed by the next run into the
// same folder.
#pragma once

#include <string>
#include <vector>

namespace melv::pages {

class OutputFolder {
 public:
  OutputFolder() = default;
  // What was not placed goes.
  ~OutputFolder();
  OutputFolder(const OutputFolder &) = delete;
  OutputFolder &operator=(const OutputFolder &) = delete;

  // Makes the folder at `path` where it is missing (and the folders above
  // it), and the new one within it: the system's error number, 0 done.
  int open(const std::string &path);
  // Where the outputs are written until they are placed.
  const std::string &staging() const { return staging_; }
  // Moves what the new folder holds into the folder, replacing files of the
  // same names, and removes the new folder: the error number, 0 done.
  int place();

 private:
  std::string path_, staging_;
  std::vector<std::string> made_;  // folders made, outermost first
  int lock_ = -1;                  // the new folder's, held while the run lives
};

}  // namespace melv::pages
