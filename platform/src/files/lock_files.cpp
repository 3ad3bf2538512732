// Lock folders and lock files: the root owner's alone.
#include "lock_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "host_files.hpp"
#include "plat/errors.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"

namespace plat {

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

constexpr int kLockFileFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// Taken while a lock file is replaced; no lock file's name begins with a dot.
constexpr char kReplacing[] = ".replacing";

// A lock folder is usable when it is the root owner's and closed to
// everyone else; one of this process's user that is too open (made by an
// earlier version, or by hand) is put right first: a folder held open
// gives no one a lock in the files it holds.
bool owner_only(int fd, const struct stat &st, uid_t owner, mode_t mode) {
  if (st.st_uid != owner) return false;
  if ((st.st_mode & kOthersBits) == 0) return true;
  return st.st_uid == ::geteuid() && ::fchmod(fd, mode) == 0;
}

// A lock file the owner alone reaches: theirs, closed to others, one they
// can read and write (whoever runs as them), and of no other name (a
// mutex's hold record is written into it, which must not reach a file
// elsewhere).
bool owners_alone(const struct stat &st, uid_t owner) {
  return S_ISREG(st.st_mode) && st.st_uid == owner && (st.st_mode & kOthersBits) == 0 &&
         (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR) &&
         st.st_nlink <= 1;  // 0: removed while it was opened, taken as before
}

bool owner_only_file(int fd, uid_t owner) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && owners_alone(st, owner);
}

// The folder's replacement lock, held: the owner's alone like the lock
// files (one that is not is put aside and made anew), and only the owner's
// processes ever open it, so none waits on it for good. -1 when it cannot
// be had.
int hold_replacement_lock(int folder, uid_t owner) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(folder, kReplacing, kLockFileFlags | O_CREAT, kOwnerFileMode);
    if (fd < 0) return -1;
    if (owner_only_file(fd, owner)) {
      while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          ::close(fd);
          return -1;
        }
      }
      return fd;
    }
    ::close(fd);
    if (::unlinkat(folder, kReplacing, 0) != 0) return -1;
  }
  return -1;
}

// Clears the place of lock file `name` of `folder` where a folder stands:
// an empty one is removed; one that holds something is someone's, set aside
// beside it as NAME.damaged (else NAME.damaged.2 ...), never deleted, and
// named on the error stream. false when it cannot be.
bool clear_folder_in_place(int folder, const std::string &name) {
  if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) return true;
  if (errno != ENOTEMPTY && errno != EEXIST) return false;
  for (int n = 1; n < 100; ++n) {
    const std::string aside = name + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) {
      char host[PATH_MAX] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(folder);
      const ssize_t length = ::readlink(link.c_str(), host, sizeof host - 1);
      const std::string where = length > 0 ? std::string(host, static_cast<std::size_t>(length)) : std::string(".");
      std::fprintf(stderr, "melvplat: %s/%s: a folder stood in a lock file's place; set aside as %s/%s\n",
                   where.c_str(), name.c_str(), where.c_str(), aside.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Puts a new lock file of the owner alone in the place of `name` (a new
// file: a lock held in the old one stays there and holds no one) → its
// descriptor, or -1. Under the folder's replacement lock, so that the
// owner's processes that found the old file replace it once and all end
// in the new one.
int replace_lock_file(int folder, const std::string &name, uid_t owner) {
  const int guard = hold_replacement_lock(folder, owner);
  if (guard < 0) return -1;
  int fd = ::openat(folder, name.c_str(), kLockFileFlags);
  if (fd >= 0 && owner_only_file(fd, owner)) {
    ::close(guard);  // replaced by another process meanwhile
    return fd;
  }
  if (fd >= 0) ::close(fd);
  const std::string fresh = std::string(kReplacing) + "." + std::to_string(::getpid());
  ::unlinkat(folder, fresh.c_str(), 0);  // left by a process of this id that died
  fd = ::openat(folder, fresh.c_str(), kLockFileFlags | O_CREAT | O_EXCL, kOwnerFileMode);
  bool placed = fd >= 0 && ::fchmod(fd, kOwnerFileMode) == 0;  // past the umask
  if (placed && ::renameat(folder, fresh.c_str(), folder, name.c_str()) != 0)
    placed = errno == EISDIR && clear_folder_in_place(folder, name) &&
             ::renameat(folder, fresh.c_str(), folder, name.c_str()) == 0;
  if (!placed) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(folder, fresh.c_str(), 0);
    fd = -1;
  }
  ::close(guard);
  return fd;
}

// Whether a lock file that did not open is something else in its place
// (a link, a folder, a FIFO without a reader) or one its owner cannot
// open, which the owner replaces.
bool replaceable(int err) { return err == ELOOP || err == EISDIR || err == ENXIO || err == EACCES; }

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

// Opens a lock file, made when missing with `create` (-1 with errno). A
// holder removes the file as it lets go (HostLock), so it may be gone
// between the exclusive create that found it and the open: then both are
// tried again, and "missing" is never the answer to a create. Each round
// needs another process to have made and removed the file meanwhile.
int open_or_create(int folder, const std::string &name, bool create, bool &created) {
  created = false;
  if (!create) return ::openat(folder, name.c_str(), kLockFileFlags);
  for (;;) {
    int fd = ::openat(folder, name.c_str(), kLockFileFlags | O_CREAT | O_EXCL, kOwnerFileMode);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    if (fault(PLAT_FAULT_LOCK_OPEN_STOP) != 0) ::kill(::getpid(), SIGSTOP);
    fd = ::openat(folder, name.c_str(), kLockFileFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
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
  struct stat holder {};
  if (::fstat(folder, &holder) != 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return -1;
  }
  bool created = false;
  int fd = open_or_create(folder, name, create, created);
  const bool owners = holder.st_uid == ::geteuid();
  if (fd < 0 && !(owners && replaceable(errno))) {
    error = open_error(errno, ERROR_FILE_NOT_FOUND);
    return -1;
  }
  struct stat st {};
  bool usable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                (created ? ::fchmod(fd, kOwnerFileMode) == 0  // past the umask
                         : owners_alone(st, holder.st_uid));
  if (!usable && !created && owners) {
    // Made by someone else, or open to others once: whoever opened it then
    // may hold a lock in it still, which no change of its mode takes away.
    // One with another name is a file elsewhere too, never written into;
    // a link, a FIFO, a folder or a file its owner cannot write holds no
    // lock, and none but the owner put it there.
    if (fd >= 0) ::close(fd);
    fd = replace_lock_file(folder, name, holder.st_uid);
    usable = fd >= 0;
  }
  if (!usable) {
    if (fd >= 0) ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace plat
