// The folder written whole (see output_folder.hpp).
#include "output_folder.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "tool_convention.hpp"

namespace melv::pages {

namespace fs = std::filesystem;

namespace {

// Moves each entry of `from` into `to`, a folder into a folder of its name
// there entry by entry: the error number, 0 done.
int MoveInto(const fs::path &from, const fs::path &to) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(from, ec)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_directory(ec) && fs::is_directory(fs::symlink_status(target, ec))) {
      if (const int error = MoveInto(entry.path(), target); error != 0) return error;
      continue;
    }
    if (::rename(entry.path().c_str(), target.c_str()) != 0) return errno;
  }
  return ec ? ec.value() : 0;
}

// The new folder's name starts so, then carries its run's process id.
constexpr std::string_view kStagingStart = ".melvpages.";

// Removes the new folders killed runs left in `folder`: the user's own, of
// a run that is gone and whose lock nobody holds (a run this process
// cannot see, in another process namespace, still holds it).
void RemoveKilledRunsFolders(const fs::path &folder) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kStagingStart)) continue;
    long pid = 0;
    const char *digits = name.data() + kStagingStart.size();
    const auto [end, error] = std::from_chars(digits, name.data() + name.size(), pid);
    if (error != std::errc() || *end != '-' || tool::process_alive(pid)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (stale) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (!staging_.empty()) tool::let_go_of_ending_room();
  std::error_code ec;
  if (!staging_.empty()) fs::remove_all(staging_, ec);
  if (lock_ >= 0) ::close(lock_);
  // Folders made for the run go again while they hold nothing.
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::rmdir(made->c_str());
}

int OutputFolder::open(const std::string &path) {
  path_ = path;
  std::error_code ec;
  for (fs::path up = fs::absolute(path, ec).lexically_normal(); !up.empty() && !fs::exists(fs::symlink_status(up, ec));
       up = up.parent_path()) {
    if (up.filename().empty()) up = up.parent_path();
    made_.insert(made_.begin(), up.string());
    if (up == up.parent_path()) break;
  }
  fs::create_directories(path, ec);
  if (ec) return ec.value();
  if (!fs::is_directory(path, ec)) return ENOTDIR;
  RemoveKilledRunsFolders(path);
  // Named with the run's process id and locked while the run lives, so
  // that the next run into the folder removes it after a kill.
  std::string name =
      (fs::path(path) / (std::string(kStagingStart) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) return errno;
  staging_ = name;
  lock_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
  return 0;
}

int OutputFolder::place() {
  if (const int error = MoveInto(staging_, path_); error != 0) return error;
  std::error_code ec;
  fs::remove_all(staging_, ec);
  staging_.clear();
  made_.clear();
  return 0;
}

}  // namespace melv::pages
