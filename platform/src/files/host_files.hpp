// Host file helpers shared by the file functions, the profile functions and
// the later stores of the layer (registry, printer data): error mapping, the
// modelled read-only attribute, file times, change stamps, cross-process
// locks and whole-file replacement.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "plat/types.h"

namespace plat {

// What the layer makes under the state root is its owner's alone, whatever
// the umask: nobody else reads a secret there or plants anything.
inline constexpr mode_t kOwnerFolderMode = 0700;
inline constexpr mode_t kOwnerFileMode = 0600;

// Creates a host folder with kOwnerFolderMode (set explicitly, past the
// umask); an existing one is left as it is.
void make_owner_folder(const std::string &path);
// Creates a host folder and every missing parent (the state root itself
// included), each as make_owner_folder does; errors are left to the call
// that then uses the folder.
void make_host_folders(const std::string &path);
// Gives a file the layer just created kOwnerFileMode, past the umask.
void set_owner_file_mode(int fd);

// The platform's error for a failed host call; `missing` is what ENOENT means
// at the call site (file or path not found).
DWORD error_from_errno(int err, DWORD missing);

// FILE_ATTRIBUTE_READONLY is the owner's write bit, which the layer checks
// itself (root ignores the host's permission bits).
bool is_read_only(const struct stat &st);
// DIRECTORY for folders, else ARCHIVE, with READONLY when it applies.
DWORD attributes_of(const struct stat &st);
bool set_read_only(const std::string &host, bool read_only, DWORD &error);

FILETIME filetime_from(const struct timespec &ts);
struct timespec timespec_from(const FILETIME &ft);
// Under the manual clock, sets fd's last-write time to the clock's now.
void stamp_write_time(int fd);
// The host's birth time of a file (by fd, or by path when fd < 0) where it
// keeps one, else the last-write time of `st`.
struct timespec birth_time(int fd, const char *path, const struct stat &st);

// What identifies a file's contents on the host: device, inode, size and
// change time. The change time cannot be set by SetFileTime or the manual
// clock, so a rewrite in place shows up here unless it happens within one
// tick of the kernel's coarse clock (see ChangeStamp::settled_before).
struct ChangeStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec changed {};

  static ChangeStamp of(const struct stat &st);
  bool operator==(const ChangeStamp &o) const;
  // True when the change time lies at least 10 ms before `moment` (a
  // change_clock_now reading): any later change gets a later change time, so
  // contents read after `moment` are proven current by this stamp.
  bool settled_before(const struct timespec &moment) const;
};
// The clock the kernel stamps change times from (CLOCK_REALTIME_COARSE):
// fine stamps never lie before it, while CLOCK_REALTIME runs ahead of it by
// a tick or more on a loaded machine, which would let a later change carry
// the stamp of the read it follows.
struct timespec change_clock_now();

// Opens a host file for reading: only a regular file, never waiting on a
// FIFO or a device (ERROR_BAD_FILE_TYPE), ERROR_ACCESS_DENIED for a folder,
// `missing` when it does not exist. The descriptor (blocking) or -1; its
// size in *size when asked.
int open_regular(const std::string &host, DWORD missing, DWORD &error, off_t *size = nullptr);
// The same for a file read whole: only a regular file of at most
// PLAT_LARGEST_READ_FILE bytes, never waiting on a FIFO or a device
// (ERROR_BAD_FILE_TYPE), ERROR_ACCESS_DENIED for a folder,
// ERROR_FILE_TOO_LARGE above the bound, `missing` when it does not exist.
// The descriptor (blocking) or -1.
int open_for_reading(const std::string &host, DWORD missing, DWORD &error);
// Reads an open regular file whole from its start, at most
// PLAT_LARGEST_READ_FILE bytes; false with errno kept (EFBIG past the
// bound, EINVAL for anything but a regular file).
bool read_whole(int fd, std::string &out);
// Writes all bytes; false with errno kept.
bool write_all(int fd, const void *data, size_t size);

// An exclusive lock named by a key (a normalised path), shared by threads and
// processes: flock on $ROOT/locks/files/<hash of key> (the state root
// owner's alone, see lock_files.hpp). A holder removes the file as it lets
// go, and a taker holds the lock only in the file the name names once it
// has it (else it tries again), so two holders never lock different files
// of one name and the files do not pile up.
class HostLock {
 public:
  explicit HostLock(std::u16string_view key);
  ~HostLock();
  HostLock(const HostLock &) = delete;
  HostLock &operator=(const HostLock &) = delete;
  bool held() const { return fd_ >= 0; }
  DWORD error() const { return error_; }

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
  DWORD error_ = 0;
};

// Replaces (or creates) `host` in one step: `fill` writes the new contents
// into a temporary file (kOwnerFileMode) in the same folder, which then takes
// the old file's owner bits and owner (where allowed; unless keep_old_mode is
// false) and is renamed over `host`. A crash leaves the old file or the new one. With
// durable writes on (platform.ini [files] durable_writes, on by default) the
// temporary is flushed to the disk before the rename and the folder after
// it, so a power loss does too. Temporaries that dead writers left in the
// folder are removed first. With a crash fault name set (see plat/testing.h)
// the process kills itself half-way, for crash tests; named fault
// "file.replace.stop" stops it (SIGSTOP) just before the rename. With
// `replace` false the temporary is linked in only where no file is (else
// ERROR_FILE_EXISTS, nothing changed).
bool replace_file(const std::string &host, const std::function<bool(int fd, DWORD &error)> &fill, DWORD &error,
                  const char *crash_fault = nullptr, bool keep_old_mode = true, bool replace = true);

// A name for a temporary file beside `host`: "~|<pid>-<64 random bits in
// hex>.tmp", so no two writers of any processes pick the same one, not even
// a later process that gets a dead one's process id. It holds a '|', so the
// platform API never shows it.
std::string temporary_sibling(const std::string &host);

// A new temporary beside `host` (temporary_sibling), open for writing and
// locked for as long as it stays open: a clean-up never takes it for a dead
// writer's once this returns. -1 with errno.
int create_temporary(const std::string &host, std::string &temporary);

// Removes the temporaries of writers that no longer exist from a folder:
// a live writer holds a lock (flock) on its temporary until it is renamed,
// so one that can be locked is a leftover. Runs under the folder's lock.
void remove_abandoned_temporaries(const std::string &folder);

// Whether writes are flushed to the disk (platform.ini [files] durable_writes).
bool durable_writes();
// fsync of a folder, so a rename in it lasts; true where a folder cannot be
// flushed.
bool flush_folder(const std::string &folder);

}  // namespace plat
