// What killed runs leave beside their outputs: a temporary carries its
// process's id in its name and is locked while it is written, so a later
// run can tell one whose writer is gone from one still being written (also
// by a process whose id this one cannot see).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// The process id in a temporary's name ".NAME.PID-XXXXXXXX.part", or 0
// when the name is no such temporary's.
long owner_in_name(std::string_view name) {
  constexpr std::string_view kEnd = ".part";
  constexpr std::size_t kRandom = 8;
  if (name.size() < 2 + kRandom + kEnd.size() + 3 || name[0] != '.' || !name.ends_with(kEnd)) return 0;
  name.remove_suffix(kEnd.size() + kRandom);
  if (!name.ends_with('-')) return 0;
  name.remove_suffix(1);
  const std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return 0;
  const std::string_view digits = name.substr(dot + 1);
  long pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  return error == std::errc() && end == digits.data() + digits.size() && pid > 0 ? pid : 0;
}

}  // namespace

bool process_alive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void remove_stale_temporaries(const std::string &folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR *listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  while (const dirent *entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (process_alive(owner_in_name(name)) || owner_in_name(name) == 0) continue;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    // The lock tells a writer this process cannot see (another process
    // namespace sharing the folder) from a dead one.
    const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() &&
                       (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (!stale) continue;
    if (S_ISDIR(status.st_mode)) {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(folder.empty() ? "." : folder) / name, ignored);
    } else {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
  ::closedir(listing);
}

}  // namespace melv::tool
