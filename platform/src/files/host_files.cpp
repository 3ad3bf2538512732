// Host file helpers: errors, read-only bit, times, stamps, locks, replacement.
#include "host_files.hpp"
#include "lock_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "melv/fnv1a.hpp"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"

namespace plat {

namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr ULONGLONG kSecondsTo1970 = 11644473600ULL;  // from 1601-01-01
constexpr long kSettleNanoseconds = 10 * 1000 * 1000;

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

void make_owner_folder(const std::string &path) {
  // chmod as well: the umask may have taken more than the group's and
  // others' bits, and the mode must not depend on it.
  if (::mkdir(path.c_str(), kOwnerFolderMode) == 0) (void)::chmod(path.c_str(), kOwnerFolderMode);
}

void make_host_folders(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    make_owner_folder(path.substr(0, slash));
  make_owner_folder(path);
}

void set_owner_file_mode(int fd) { (void)::fchmod(fd, kOwnerFileMode); }

DWORD error_from_errno(int err, DWORD missing) {
  switch (err) {
    case ENOENT:
      return missing;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ENXIO:  // a socket, or a FIFO or device with no one at the other end
      return ERROR_BAD_FILE_TYPE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

bool is_read_only(const struct stat &st) { return !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

DWORD attributes_of(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_ARCHIVE | (is_read_only(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

bool set_read_only(const std::string &host, bool read_only, DWORD &error) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (S_ISDIR(st.st_mode)) return true;  // folders keep no read-only mark
  const mode_t mode = read_only ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  if ((mode & 07777) == (st.st_mode & 07777)) return true;
  if (::chmod(host.c_str(), mode & 07777) != 0) {
    error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

FILETIME filetime_from(const struct timespec &ts) {
  const auto seconds = static_cast<long long>(ts.tv_sec) + static_cast<long long>(kSecondsTo1970);
  const ULONGLONG ticks = seconds < 0 ? 0
                                      : static_cast<ULONGLONG>(seconds) * kTicksPerSecond +
                                            static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

struct timespec timespec_from(const FILETIME &ft) {
  const ULONGLONG ticks = static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(static_cast<long long>(ticks / kTicksPerSecond) -
                                  static_cast<long long>(kSecondsTo1970));
  ts.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
  return ts;
}

void stamp_write_time(int fd) {
  if (!settings()->manual_clock) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = timespec_from(now);
  ::futimens(fd, times);
}

struct timespec birth_time(int fd, const char *path, const struct stat &st) {
  struct statx sx {};
  const int r = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) : ::statx(AT_FDCWD, path, 0, STATX_BTIME, &sx);
  if (r == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
    ts.tv_nsec = static_cast<long>(sx.stx_btime.tv_nsec);
    return ts;
  }
  return st.st_mtim;
}

ChangeStamp ChangeStamp::of(const struct stat &st) {
  ChangeStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.changed = st.st_ctim;
  // Tests stand in for hosts whose file clock moves in coarse ticks (recent
  // kernels stamp changes finely once a time was read).
  if (const LONG tick_ms = fault(PLAT_FAULT_FILE_COARSE_CTIME_MS); tick_ms > 0) {
    const long tick = static_cast<long>(tick_ms) * 1000000L;
    s.changed.tv_nsec -= s.changed.tv_nsec % tick;
  }
  return s;
}

bool ChangeStamp::operator==(const ChangeStamp &o) const {
  return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

bool ChangeStamp::settled_before(const struct timespec &moment) const {
  const long long gap = (static_cast<long long>(moment.tv_sec) - static_cast<long long>(changed.tv_sec)) *
                            1000000000LL +
                        (moment.tv_nsec - changed.tv_nsec);
  return gap >= kSettleNanoseconds;
}

struct timespec change_clock_now() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return ts;
}

int open_regular(const std::string &host, DWORD missing, DWORD &error, off_t *size) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = error_from_errno(errno, missing);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_FILE_TYPE;
    ::close(fd);
    return -1;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (size != nullptr) *size = st.st_size;
  return fd;
}

int open_for_reading(const std::string &host, DWORD missing, DWORD &error) {
  off_t size = 0;
  const int fd = open_regular(host, missing, error, &size);
  if (fd >= 0 && static_cast<uint64_t>(size) > PLAT_LARGEST_READ_FILE) {
    error = ERROR_FILE_TOO_LARGE;
    ::close(fd);
    return -1;
  }
  return fd;
}

bool read_whole(int fd, std::string &out) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > PLAT_LARGEST_READ_FILE) {
      errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
      return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    // A file that grows while it is read stops at the same bound.
    if (out.size() + static_cast<size_t>(n) > PLAT_LARGEST_READ_FILE) {
      errno = EFBIG;
      return false;
    }
    out.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

bool write_all(int fd, const void *data, size_t size) {
  const auto *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

HostLock::HostLock(std::u16string_view key) {
  const uint64_t hash = melv::fnv1a_units(key);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  name_ = name;
  // The wait below has no end of its own: only the root's owner can open a
  // lock file, and a hold ends with the process that holds it.
  folder_ = open_lock_folder("files", error_);
  if (folder_ < 0) return;
  for (;;) {
    fd_ = open_lock_file(folder_, name_, true, error_);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // The holder before may have removed the file as it let go: the lock
    // counts only in the file the name still names.
    struct stat locked {}, named {};
    if (::fstat(fd_, &locked) == 0 && ::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
      return;
    ::close(fd_);
    fd_ = -1;
  }
}

HostLock::~HostLock() {
  // The file goes with its holder (a waiter finds its name gone and makes
  // it anew), so the lock files do not grow with the store files locked.
  if (fd_ >= 0) ::unlinkat(folder_, name_.c_str(), 0);
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  if (folder_ >= 0) ::close(folder_);
}

namespace {

constexpr std::string_view kTemporaryStart = "~|";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr int kNameAttempts = 16;

// 64 bits no other writer of any process can guess: the kernel's random
// source, else the clock, the process id and a counter mixed (splitmix64).
uint64_t random_bits() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  static std::atomic<uint64_t> counter{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
         (static_cast<uint64_t>(::getpid()) << 48) ^ counter.fetch_add(0x9e3779b97f4a7c15ULL);
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
  return bits ^ (bits >> 31);
}

bool is_temporary_name(std::string_view name) {
  return name.size() > kTemporaryStart.size() + kTemporaryEnd.size() && name.substr(0, 2) == kTemporaryStart &&
         name.substr(name.size() - kTemporaryEnd.size()) == kTemporaryEnd;
}

// Removes one temporary whose writer is gone: nobody holds its lock, and the
// name still names the file that was locked.
void remove_if_abandoned(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat locked {}, named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
    ::unlink(path.c_str());
  ::close(fd);  // the unlink comes first, so a writer that waited finds its file gone
}

// Tests stop a process (SIGSTOP) between a new temporary's open and its
// lock, where another's clean-up may take it for a dead writer's: named
// fault "file.temporary.stop" N stops it at the N-th temporary it opens
// once the fault is set.
void stop_before_temporary_lock() {
  static std::atomic<LONG> opened{0};
  const LONG stop_at = fault(PLAT_FAULT_TEMPORARY_OPEN_STOP);
  if (stop_at != 0 && ++opened == stop_at) ::kill(::getpid(), SIGSTOP);
}

}  // namespace

std::string temporary_sibling(const std::string &host) {
  const size_t slash = host.rfind('/');
  char name[64];
  std::snprintf(name, sizeof name, "/~|%d-%016llx.tmp", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(random_bits()));
  return host.substr(0, slash) + name;
}

int create_temporary(const std::string &host, std::string &temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = temporary_sibling(host);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerFileMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    set_owner_file_mode(fd);
    stop_before_temporary_lock();
    struct stat st {};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A cleaner may have taken it for a dead writer's between the open and
    // the lock; then it is gone and another name is tried.
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void remove_abandoned_temporaries(const std::string &folder) {
  DIR *d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> found;
  while (const dirent *e = ::readdir(d))
    if (is_temporary_name(e->d_name)) found.emplace_back(e->d_name);
  ::closedir(d);
  if (found.empty()) return;
  HostLock lock(u"temporaries:" + std::u16string(folder.begin(), folder.end()));
  if (!lock.held()) return;
  for (const std::string &name : found) remove_if_abandoned(folder + "/" + name);
}

bool durable_writes() { return settings()->durable_writes; }

bool flush_folder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;  // a folder some file systems cannot flush
  ::close(fd);
  return flushed;
}

bool replace_file(const std::string &host, const std::function<bool(int fd, DWORD &error)> &fill, DWORD &error,
                  const char *crash_fault, bool keep_old_mode, bool replace) {
  const std::string folder = host.substr(0, host.rfind('/'));
  remove_abandoned_temporaries(folder);
  struct stat old {};
  const bool had_old = keep_old_mode && ::stat(host.c_str(), &old) == 0;
  std::string temporary;
  const int fd = create_temporary(host, temporary);
  if (fd < 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return false;
  }
  const auto fail = [&](DWORD code) {
    ::unlink(temporary.c_str());
    ::close(fd);
    error = code;
    return false;
  };
  if (!fill(fd, error)) return fail(error);
  if (crash_fault != nullptr) {
    if (const LONG crash = fault(crash_fault); crash != 0) {
      if (crash == 1) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) (void)::ftruncate(fd, st.st_size / 2);
      }
      ::kill(::getpid(), SIGKILL);
    }
  }
  if (had_old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the new file stays the writer's.
    }
    // The old file's read-only mark, the owner's bits only: a store made
    // too open before is the owner's alone once rewritten.
    if (::fchmod(fd, old.st_mode & S_IRWXU) != 0) return fail(error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  }
  const bool durable = durable_writes();
  if (durable && ::fsync(fd) != 0) return fail(error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  // Tests stop a writer here to show that its temporary outlives the others'
  // clean-ups while it lives.
  if (fault(PLAT_FAULT_FILE_REPLACE_STOP) != 0) ::kill(::getpid(), SIGSTOP);
  if (replace) {
    if (::rename(temporary.c_str(), host.c_str()) != 0) return fail(error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  } else {
    // Linked in only where nothing is: a file that appeared meanwhile stays.
    if (::link(temporary.c_str(), host.c_str()) != 0)
      return fail(errno == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(errno, ERROR_PATH_NOT_FOUND));
    ::unlink(temporary.c_str());
  }
  // Closing releases the temporary's lock, now that its name is gone.
  if (::close(fd) != 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return false;
  }
  count_file_replacement();
  if (durable && !flush_folder(folder)) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace plat
