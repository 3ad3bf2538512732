// Host file helpers: errors, read-only bit, times, stamps, locks, replacement.
#include "host_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "melv/fnv1a.hpp"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "platform_ini.hpp"
#include "test_controls.hpp"

namespace plat {

namespace {

// FILETIME counts 100 ns ticks, so a second is ten million ticks.
constexpr ULONGLONG kTicksPerSecond = 10000000;
// Added to Unix seconds to give seconds on the FILETIME scale.
constexpr ULONGLONG kSecondsTo1970 = 11644473600ULL;  // from 1601-01-01
// A file's change time must lie at least this far (10 ms) before a read began for settled_before
// to accept it.
constexpr long kSettleNanoseconds = 10 * 1000 * 1000;

// Making a file read-only clears all three write bits. Clearing the mark restores only the owner's
// bit.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

// Creates each ancestor of path and then path itself, ignoring failures such as EEXIST. The search
// starts at index 1 so a leading '/' never yields mkdir(""). For "/a/b/c" it calls mkdir on "/a",
// then "/a/b", then "/a/b/c".
void make_host_folders(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
}

// The caller picks the code for ENOENT, since whether a file or a path is missing depends on what
// was looked up. Any errno not listed becomes ERROR_GEN_FAILURE.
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
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Folders are never read-only. A file is read-only when the owner's write bit is clear, whatever
// the group and other bits say.
bool is_read_only(const struct stat &st) { return !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

// Folders report only FILE_ATTRIBUTE_DIRECTORY. Files always carry ARCHIVE, plus READONLY when
// is_read_only holds.
DWORD attributes_of(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_ARCHIVE | (is_read_only(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

// Returns true without touching folders. For files, chmod only ever gets the permission bits
// (07777). Example: 0664 made read-only becomes 0444; clearing the mark again gives 0644.
bool set_read_only(const std::string &host, bool read_only, DWORD &error) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (S_ISDIR(st.st_mode)) return true;  // folders keep no read-only mark
  const mode_t mode = read_only ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  // An unchanged mode skips chmod, since chmod would move the change time and so alter every
  // ChangeStamp of the file.
  if ((mode & 07777) == (st.st_mode & 07777)) return true;
  if (::chmod(host.c_str(), mode & 07777) != 0) {
    error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// Shifts Unix seconds onto the 1601 epoch and counts ticks, clamping earlier times to 0. Example:
// tv_sec 0, tv_nsec 0 gives 11644473600 * 10^7 = 116444736000000000 ticks, split into low and high
// 32-bit halves.
FILETIME filetime_from(const struct timespec &ts) {
  const auto seconds = static_cast<long long>(ts.tv_sec) + static_cast<long long>(kSecondsTo1970);
  const ULONGLONG ticks = seconds < 0 ? 0
                                      : static_cast<ULONGLONG>(seconds) * kTicksPerSecond +
                                            static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// The inverse of filetime_from: whole seconds shifted back to 1970, and the leftover ticks times
// 100 as nanoseconds.
struct timespec timespec_from(const FILETIME &ft) {
  const ULONGLONG ticks = static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(static_cast<long long>(ticks / kTicksPerSecond) -
                                  static_cast<long long>(kSecondsTo1970));
  ts.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
  return ts;
}

// Acts only when the manual_clock setting is on. It then sets the modification time to the layer's
// own system time. UTIME_OMIT leaves the access time alone, and a failing futimens is ignored.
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

// Asks statx for the birth time, through fd when it is valid and otherwise through path. When the
// filesystem reports no birth time, it falls back to the modification time in st.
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
    // Rounds the nanoseconds down to the fault's tick. With 15 ms, tick is 15000000, so 123456789
    // ns becomes 120000000.
    s.changed.tv_nsec -= s.changed.tv_nsec % tick;
  }
  return s;
}

// Every field must match, so a different device, inode, size or change time counts as a different
// file.
bool ChangeStamp::operator==(const ChangeStamp &o) const {
  return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

// Measures the gap from the change time to moment in nanoseconds. Example: changed at 5.000 s and
// moment 5.012 s gives 12000000, which reaches 10000000, so the result is true. A change at or
// after moment gives a gap that is zero or negative, so the result is false.
bool ChangeStamp::settled_before(const struct timespec &moment) const {
  const long long gap = (static_cast<long long>(moment.tv_sec) - static_cast<long long>(changed.tv_sec)) *
                            1000000000LL +
                        (moment.tv_nsec - changed.tv_nsec);
  return gap >= kSettleNanoseconds;
}

// A realtime reading, the same kind of clock as st_ctim, so it can be compared with
// ChangeStamp::changed.
struct timespec change_clock_now() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return ts;
}

// Reads with pread from offset 0, so the descriptor's file position is neither used nor moved. The
// file size only reserves space. Reading goes on until a read returns 0, so a file that grows
// meanwhile is read to its new end. EINTR is retried.
bool read_whole(int fd, std::string &out) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

// Loops over partial writes and retries EINTR. On any other error it returns false with errno left
// for the caller.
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

// Takes an exclusive flock on a file under state_root()/locks/files, named by the key's 64-bit
// FNV-1a hash in 16 hex digits. Keys with the same hash share one lock. The folder is created only
// when the first open reports ENOENT. The constructor blocks until other holders release. On
// failure fd_ stays -1 and error_ keeps the code.
HostLock::HostLock(std::u16string_view key) {
  const uint64_t hash = melv::fnv1a_units(key);
  const std::string folder = state_root() + "/locks/files";
  char name[32];
  std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(hash));
  const std::string file = folder + name;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0 && errno == ENOENT) {
    make_host_folders(folder);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd_ < 0) {
    error_ = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

HostLock::~HostLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

// Puts the temporary in the same folder as host, so the later rename stays on one filesystem. The
// pid plus a process-wide counter keep names apart across processes and threads.
std::string temporary_sibling(const std::string &host) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = host.rfind('/');
  char name[64];
  std::snprintf(name, sizeof name, "/~|%d-%u.tmp", static_cast<int>(::getpid()), counter.fetch_add(1));
  return host.substr(0, slash) + name;
}

// Writes a temporary sibling through fill and can carry over the old file's owner and mode. It
// then closes the temporary and renames it over host, so readers see either the whole old file or
// the whole new one. Any failure before the rename succeeds unlinks the temporary, and host is
// left untouched.
bool replace_file(const std::string &host, const std::function<bool(int fd, DWORD &error)> &fill, DWORD &error,
                  const char *crash_fault, bool keep_old_mode) {
  struct stat old {};
  const bool had_old = keep_old_mode && ::stat(host.c_str(), &old) == 0;
  const std::string temporary = temporary_sibling(host);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
    return false;
  }
  const auto fail = [&](DWORD code) {
    ::close(fd);
    ::unlink(temporary.c_str());
    error = code;
    return false;
  };
  if (!fill(fd, error)) return fail(error);
  if (crash_fault != nullptr) {
    // A nonzero test fault kills the process before the rename, leaving host as it was. The value
    // 1 first cuts the temporary to half its size, imitating a torn write.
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
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  }
  // Close errors are checked too, and a temporary that fails to close is never renamed into place.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    error = error_from_errno(err, ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (::rename(temporary.c_str(), host.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    error = error_from_errno(err, ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace plat
