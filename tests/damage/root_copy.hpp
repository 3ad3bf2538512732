// A state root's entries, listed as they lie (links not followed), and a
// working copy of a root put back as it was after each run: only the
// entries whose identity changed are copied again, so a run that touched
// little costs little.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace melv::test::damage {

namespace fs = std::filesystem;

// What an entry is, by lstat.
enum class Kind { file, folder, link, other };

struct Entry {
  std::string path;  // relative to the root, '/'-separated
  Kind kind = Kind::other;
  Kind target = Kind::other;  // a link's target's kind (file or folder), else the entry's own
  std::uintmax_t size = 0;    // a file's (a link's target's) size
};

// Throws the system's error of a step that was not `done` on `path`.
void Must(bool done, const fs::path &path, const char *what);

// A file's bytes (a link's target's); empty when it cannot be read.
std::string FileBytes(const fs::path &file);

// Every entry below `root`, parents before their children, in name order.
std::vector<Entry> ListEntries(const fs::path &root);

// The XXH3 hash of a file's bytes (0 when it cannot be read), never
// waiting on a FIFO.
std::uint64_t FileHash(const fs::path &file);

// Every entry below `top` by its path: kind, mode, owner and a file's size
// and hash, or a link's target. Used for what must not change.
std::map<std::string, std::string> TreeState(const fs::path &top);

// Copies `from` to `to` as it is (files, folders, links, modes, owners and
// times); `to` must not exist.
void CopyTree(const fs::path &from, const fs::path &to);

// Removes whatever lies at `path`, folders of any mode included.
void RemoveAnything(const fs::path &path);

// A copy of a template root that a worker damages and puts back.
class WorkingRoot {
 public:
  WorkingRoot(fs::path templ, fs::path path);
  const fs::path &path() const { return path_; }
  // Puts every entry that changed since the copy was made (or last put
  // back) back as the template holds it, and removes what the template
  // does not hold.
  void Restore();

 private:
  struct Identity {
    ino_t ino = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    nlink_t links = 0;
    off_t size = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const Identity &) const = default;
  };
  void RestoreFolder(const fs::path &relative);
  // Whether a changed file of the copy (`st`) holds what the template's
  // does all the same (a file the tools replaced by its like): copying
  // megabytes again would cost more than looking.
  bool SameFile(const fs::path &templ, const fs::path &copy, const struct stat &st);
  void Remember(const fs::path &relative);

  fs::path template_;
  fs::path path_;
  std::map<std::string, Identity> known_;
  std::map<std::string, std::uint64_t> hashes_;  // the template's files'
};

}  // namespace melv::test::damage
