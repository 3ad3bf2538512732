// Folders and files a tool makes where the platform keeps a machine (a
// state root, a printer's port): the owner's alone whatever the umask, as
// the platform layer makes its own, since another user who could write
// there could put their own files in the machine's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

constexpr mode_t kOwnerFolder = 0700;
constexpr mode_t kOwnerFile = 0600;

}  // namespace

int make_owner_folders(const std::string &path) {
  if (path.empty()) return ENOENT;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && part.back() != '/') {
      // chmod as well: the umask may have taken more than the group's and
      // others' bits.
      if (::mkdir(part.c_str(), kOwnerFolder) == 0) {
        if (::chmod(part.c_str(), kOwnerFolder) != 0) return errno;
      } else if (errno != EEXIST) {
        return errno;
      }
    }
    if (slash == std::string::npos) break;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

int write_owner_file(const std::string &path, std::string_view bytes) {
  // Never through a link or a second name, whose file may lie out of the
  // machine, nor waiting on a FIFO: anything but the file's own single
  // name goes, and a new file takes its place.
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags | O_CREAT, kOwnerFile);
  struct stat status {};
  const bool own = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
  if (!own && (fd >= 0 || errno == ELOOP || errno == ENXIO)) {
    if (fd >= 0) ::close(fd);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kOwnerFile);
  }
  if (fd < 0) return errno;
  int error = ::fchmod(fd, kOwnerFile) == 0 && ::ftruncate(fd, 0) == 0 ? 0 : errno;
  for (std::string_view left = bytes; error == 0 && !left.empty();) {
    const ssize_t put = ::write(fd, left.data(), left.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) error = put < 0 ? errno : ENOSPC;
    else left.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool others_can_write(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace melv::tool
