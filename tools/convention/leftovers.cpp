// What killed runs leave beside their outputs: a temporary carries its
// process's id in its name, the tools' mark on itself and is locked while
// it is written, so a later run can tell the tools' temporary from a user's
// file of such a name, and one whose writer is gone from one still being
// written (also by a process whose id this one cannot see).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// Removes the folder a dead run claimed under the final name beside its
// temporary folder, made marked and left empty when the run was killed
// before its pictures took the name; a folder holding anything, or one
// without the mark (a user's, or one placed whole), stays.
void remove_claimed_folder(int dir, const std::string &name) {
  struct stat status {};
  if (name.empty() || ::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & kTemporaryMark) != 0)
    ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

// A page's picture as the tools name it: "page-N.png".
bool picture_name(std::string_view name) {
  constexpr std::string_view kStart = "page-", kEnd = ".png";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd) || name.size() == kStart.size() + kEnd.size()) return false;
  name = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

// Closes a listing (and its descriptor) when it goes out of scope.
struct Listing {
  DIR *dir;
  ~Listing() {
    if (dir != nullptr) ::closedir(dir);
  }
};

}  // namespace

long temporary_owner(std::string_view name, std::string_view *final) {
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
  if (final != nullptr) *final = name.substr(1, dot - 1);
  return error == std::errc() && end == digits.data() + digits.size() && pid > 0 ? pid : 0;
}

bool process_alive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

bool remove_tools_folder(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const Listing listing{::fdopendir(fd)};
  if (listing.dir == nullptr) {
    ::close(fd);
    return false;
  }
  while (const dirent *entry = ::readdir(listing.dir)) {
    const std::string_view name = entry->d_name;
    struct stat status {};
    if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
      continue;
    if (picture_name(name) || (temporary_owner(name) != 0 && (status.st_mode & kTemporaryMark) != 0))
      ::unlinkat(fd, entry->d_name, 0);
  }
  return ::rmdir(path.c_str()) == 0;
}

void remove_stale_temporaries(const std::string &folder) {
  const std::string where = folder.empty() ? "." : folder;
  const int dir = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const Listing listing{::fdopendir(dir)};
  if (listing.dir == nullptr) {
    ::close(dir);
    return;
  }
  while (const dirent *entry = ::readdir(listing.dir)) {
    const std::string name = entry->d_name;
    std::string_view final;
    const long owner = temporary_owner(name, &final);
    if (owner == 0 || process_alive(owner)) continue;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    // The mark tells the tools' temporary from a user's file of such a
    // name; the lock, a writer this process cannot see (another process
    // namespace sharing the folder) from a dead one.
    const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() &&
                       (status.st_mode & kTemporaryMark) != 0 &&
                       (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (!stale) continue;
    if (S_ISDIR(status.st_mode)) {
      remove_tools_folder(where + "/" + name);
      remove_claimed_folder(dir, std::string(final));
    } else {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
}

}  // namespace melv::tool
