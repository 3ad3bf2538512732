// The run's outputs, written so that nothing a user owns is lost and no cut
// result passes for a whole one. The MELV file goes through the tools'
// shared writer (tool::OutputFile): a temporary beside the final name made
// before any page is rendered, renamed into place only once the stream is
// whole and checked; a device, a FIFO or the standard output is written into
// once the stream is checked, never replaced. The pages' pictures are drawn
// into a folder beside theirs and swapped in whole, so the folder holds only
// this job's pictures afterwards, or the earlier job's when this one fails;
// nothing put there while the job runs is removed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tool_convention.hpp"

namespace melv::print {

// The write(2) the stream goes through (tests put a failing one in place).
using OutputWrite = tool::WriteCall;

// Whether the pictures' folder can go with the output and the input: empty
// when it can, else what is wrong with it ("the pictures folder P is the
// output"), a usage error found before any page is rendered: the folder is
// the output, the input or a file, lies inside one of them or holds one of
// them.
std::string PicturesConflict(const std::string &pictures, const std::string &output, const std::string &input);

// The pictures' folder of a run: a new folder, marked as the tools' and
// locked while the run lives, and the final folder claimed beside it (made,
// marked too until the pictures take its place, or an earlier job's taken
// over while it holds only its pictures); the new folder takes the final
// name only when every picture is in. One the run does not place goes with
// the run, as do the folders made to hold it; after a kill, the next run's
// sweep removes both (tool::remove_stale_temporaries).
class PicturesFolder {
 public:
  PicturesFolder() = default;
  ~PicturesFolder();
  PicturesFolder(const PicturesFolder &) = delete;
  PicturesFolder &operator=(const PicturesFolder &) = delete;

  // Claims the final folder at `path` and makes the new one, refusing a
  // final one that holds anything but an earlier job's pictures
  // (page-N.png) or is another user's: false with the reason in `why` (the
  // system's text or what is there).
  bool create(const std::string &path, std::string &why);
  const std::string &temporary() const { return temporary_; }
  // Swaps the new folder in place of the claimed one, whose pictures go.
  // A name that no longer holds the folder claimed, or a folder given more
  // than pictures meanwhile, is left as it is: false with the reason in
  // `why`, as for a swap the system refuses. A success may leave a `note`
  // of what it kept.
  bool place(std::string &why, std::string &note);

 private:
  // Whether `path` is the folder claimed.
  bool Claimed(const std::string &path) const;

  std::string path_, temporary_;
  std::vector<std::string> made_;  // parent folders made for it, innermost last
  int lock_ = -1;                  // the new folder's
  int claim_ = -1;                 // the final folder's
  struct stat claimed_ {};
  bool made_final_ = false;  // the final folder was made by this run
};

}  // namespace melv::print
