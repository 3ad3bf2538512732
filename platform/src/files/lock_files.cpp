// Lock folders and lock files: the root owner's alone.
#include "lock_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_files.hpp"
#include "plat/errors.h"
#include "stores/platform_ini.hpp"

namespace plat {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// A lock folder or file is usable when it is the root owner's and closed
// to everyone else; one of this process's user that is too open (made by
// an earlier version, or by hand) is put right first.
bool owner_only(int fd, const struct stat &st, uid_t owner, mode_t mode) {
  if (st.st_uid != owner) return false;
  if ((st.st_mode & kOthersBits) == 0) return true;
  return st.st_uid == ::geteuid() && ::fchmod(fd, mode) == 0;
}

DWORD open_error(int err, DWORD missing) {
  // A link or a non-folder planted in the path is refused, not followed.
  return err == ELOOP || err == ENOTDIR ? ERROR_ACCESS_DENIED : error_from_errno(err, missing);
}

// Opens folder `name` in `at`, making it when missing.
int open_owner_folder(int at, const char *name, uid_t owner, DWORD &error) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  bool made = false;
  int fd = ::openat(at, name, kFlags);
  if (fd < 0 && errno == ENOENT) {
    made = ::mkdirat(at, name, kOwnerFolderMode) == 0;
    fd = ::openat(at, name, kFlags);
  }
  if (fd < 0) {
    error = open_error(errno, ERROR_PATH_NOT_FOUND);
    return -1;
  }
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && (made ? ::fchmod(fd, kOwnerFolderMode) == 0  // past the umask
                                                      : owner_only(fd, st, owner, kOwnerFolderMode));
  if (!usable || st.st_uid != owner) {
    ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

}  // namespace

int open_lock_folder(std::string_view kind, DWORD &error) {
  const std::string root = state_root();
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 && errno == ENOENT) make_host_folders(root);
  const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0 || ::fstat(root_fd, &st) != 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    if (root_fd >= 0) ::close(root_fd);
    return -1;
  }
  const int locks = open_owner_folder(root_fd, "locks", st.st_uid, error);
  ::close(root_fd);
  if (locks < 0) return -1;
  const int folder = open_owner_folder(locks, std::string(kind).c_str(), st.st_uid, error);
  ::close(locks);
  return folder;
}

int open_lock_file(int folder, const std::string &name, bool create, DWORD &error) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  struct stat holder {};
  if (::fstat(folder, &holder) != 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return -1;
  }
  bool created = false;
  int fd = -1;
  if (create) {
    fd = ::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, kOwnerFileMode);
    created = fd >= 0;
  }
  if (fd < 0 && (!create || errno == EEXIST)) fd = ::openat(folder, name.c_str(), kFlags);
  if (fd < 0) {
    error = open_error(errno, ERROR_FILE_NOT_FOUND);
    return -1;
  }
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (created ? ::fchmod(fd, kOwnerFileMode) == 0  // past the umask
                               : owner_only(fd, st, holder.st_uid, kOwnerFileMode));
  if (!usable) {
    ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace plat
