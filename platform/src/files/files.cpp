// File handles: CreateFileW, ReadFile, WriteFile, FlushFileBuffers, sizes
// and times.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_object.hpp"
#include "security/file_security.hpp"
#include "host_files.hpp"
#include "stores/ini_cache.hpp"
#include "paths.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "system/test_controls.hpp"

namespace {

// Implements the platform file-handle calls on top of host POSIX descriptors. CreateFileW maps the
// platform path to a host path and checks the disposition, read-only state and access rules. It
// then opens the file through open_host and wraps the descriptor in a FileObject registered as a
// PLAT_HANDLE_FILE handle, whose destroyer closes the descriptor. The other calls fetch that
// object through file_of, check the rights recorded at open time and act on its fd. Creations,
// truncations and writes stamp the write time and call forget_cached_file on the host path. Any
// bit in kReadRights or kWriteRights counts as read or write access.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// Destroyer given to PlatHandleCreate: it closes the descriptor when one was opened (fd >= 0) and
// frees the object. CreateFileW also calls it directly when handle creation fails.
void destroy_file(void *object) {
  auto *file = static_cast<plat::FileObject *>(object);
  if (file->fd >= 0) ::close(file->fd);
  delete file;
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

BOOL fail_bool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Opens what CreateFileW decided on; access 0 falls back to a path-only
// descriptor when the host would not let the file be read. Only a regular
// file or a folder: a FIFO, device or socket planted under the root is
// refused (ERROR_BAD_FILE_TYPE) without waiting on it, so it is opened
// non-blocking and looked at before anything else (the flag stays: it
// changes nothing for a file or a folder). -1 with `error`.
int open_host(const std::string &host, int flags, bool times_only, DWORD missing, DWORD &error) {
  int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, plat::kOwnerFileMode);
  // An open with no data access that the host refuses with EACCES is retried as O_PATH, which asks
  // for no read permission on the file, so a handle without read or write rights can still be had.
  if (fd < 0 && times_only && errno == EACCES) fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    error = plat::error_from_errno(errno, missing);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    ::close(fd);
    error = ERROR_BAD_FILE_TYPE;
    return -1;
  }
  // O_CREAT only ever arrives together with O_EXCL from CreateFileW, so this fd is a file this
  // call created, and only such a file gets set_owner_file_mode.
  if ((flags & O_CREAT) != 0) plat::set_owner_file_mode(fd);  // created: O_EXCL
  return fd;
}

// A null pointer, an all-zero time and an all-ones time each mean that SetFileTime leaves that
// time as it is.
bool is_nothing(const FILETIME *ft) {
  return ft == nullptr || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
         (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF);
}

// Joins the two OVERLAPPED halves into one offset: OffsetHigh 1 with Offset 16 gives 4294967312.
off_t offset_of(const OVERLAPPED *o) {
  return static_cast<off_t>(static_cast<ULONGLONG>(o->OffsetHigh) << 32 | o->Offset);
}

// Runs `io(bytes done so far)` until `total` bytes moved, the end of the
// file or an error (false, errno kept); `done` counts what moved.
template <typename Io>
bool transfer(DWORD total, DWORD &done, Io io) {
  done = 0;
  while (done < total) {
    const ssize_t n = io(done);
    // A call interrupted by a signal is retried at the same position.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Zero bytes ends the loop early with done below total, and the transfer still counts as a
    // success. Reading 100 bytes that arrive as 60 and then 0 yields done 60 and true.
    if (n == 0) break;
    // The next call asks only for what is left: io(0) wants 100 bytes, then io(60) wants 40.
    done += static_cast<DWORD>(n);
  }
  return true;
}

}  // namespace

namespace plat {

// Returns the FileObject behind a handle of file type, or null. Callers then return FALSE without
// setting an error of their own.
FileObject *file_of(HANDLE handle) { return static_cast<FileObject *>(PlatHandleObject(handle, PLAT_HANDLE_FILE)); }

}  // namespace plat

extern "C" {

PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)dwShareMode;
  (void)hTemplateFile;
  plat::PlatformPath path;
  plat::HostPath host;
  DWORD error = 0;
  if (!plat::map_path(lpFileName, path, host, error)) return fail(error);
  // A test hook can fail this call for a given path key before the host is touched.
  if (plat::injected_call_failure(PLAT_CALL_CREATE_FILE, {path.key()}, error)) return fail(error);
  // Only CREATE_NEW through TRUNCATE_EXISTING are accepted; the checks below rely on that range.
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  const bool read = (dwDesiredAccess & kReadRights) != 0;
  const bool write = (dwDesiredAccess & kWriteRights) != 0;
  const bool truncate = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
  // TRUNCATE_EXISTING without any write right is refused, since truncating is itself a write.
  if (dwCreationDisposition == TRUNCATE_EXISTING && !write) return fail(ERROR_INVALID_PARAMETER);

  struct stat st {};
  // Existence is decided by this stat. A file created after it makes the O_EXCL open below fail
  // instead of being truncated.
  const bool exists = ::stat(host.host.c_str(), &st) == 0;
  int flags = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  bool directory = false;
  if (exists) {
    if (dwCreationDisposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS and never for writing or truncation. It
    // is opened read-only with O_DIRECTORY and marked as a directory, so ReadFile refuses it.
    if (S_ISDIR(st.st_mode)) {
      if ((dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0 || write || truncate)
        return fail(ERROR_ACCESS_DENIED);
      directory = true;
      flags = O_RDONLY | O_DIRECTORY;
    } else if ((write || truncate) && (host.read_only || plat::is_read_only(st))) {
      return fail(ERROR_ACCESS_DENIED);
    }
    // Only the changes this handle could make are checked: write data for write or truncate, plus
    // FILE_WRITE_ATTRIBUTES when it is asked for. Folders skip may_access.
    const ACCESS_MASK changes = (write || truncate ? FILE_WRITE_DATA : 0) | (dwDesiredAccess & FILE_WRITE_ATTRIBUTES);
    if (!directory && !plat::may_access(path, false, changes, error)) return fail(error);
    if (truncate) flags |= O_TRUNC;
  } else {
    // A missing file under OPEN_EXISTING or TRUNCATE_EXISTING fails with the host path's own
    // missing error. Creating one needs an existing parent, a writable location and may_create.
    if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
      return fail(host.missing_error());
    if (!host.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
    if (host.read_only) return fail(ERROR_ACCESS_DENIED);
    if (!plat::may_create(path, false, error)) return fail(error);
    flags |= O_CREAT | O_EXCL;
  }
  // times_only is true when neither read nor write rights are asked, for example access 0 or
  // FILE_WRITE_ATTRIBUTES alone; only then is the O_PATH fallback tried.
  const int fd = open_host(host.host, flags, !read && !write, host.missing_error(), error);
  if (fd < 0) return fail(error);
  // Creation security is applied only to a file this call created.
  if (!exists) plat::apply_creation_security(path, lpSecurityAttributes);
  // A new or truncated file gets a fresh write time, and the host path is passed to
  // forget_cached_file.
  if (!exists || truncate) {
    plat::stamp_write_time(fd);
    plat::forget_cached_file(host.host);
  }
  // FILE_ATTRIBUTE_READONLY at creation clears every write bit with the mask 07555, so mode 0644
  // becomes 0444.
  if (!exists && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    struct stat created {};
    // The creating handle keeps its write access, as on the platform.
    if (::fstat(fd, &created) == 0) (void)::fchmod(fd, created.st_mode & 07555);
  }
  auto *file = new plat::FileObject;
  file->fd = fd;
  file->can_read = read;
  file->can_write = write;
  // Write access implies attribute changes, so SetFileTime works on any writable handle.
  file->can_write_attributes = write || (dwDesiredAccess & FILE_WRITE_ATTRIBUTES) != 0;
  file->directory = directory;
  file->key = path.key();
  file->host = host.host;
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_FILE, file, destroy_file);
  // A failed registration destroys the object here, which also closes fd. The call returns without
  // setting an error of its own.
  if (handle == nullptr) {
    destroy_file(file);
    return INVALID_HANDLE_VALUE;
  }
  // ERROR_ALREADY_EXISTS tells a CREATE_ALWAYS or OPEN_ALWAYS caller that an existing file was
  // opened; every other success clears the last error.
  const bool opened_existing =
      exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(opened_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

PLATAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                             LPOVERLAPPED lpOverlapped) {
  // Zeroed first so that early failures report 0 bytes; after the transfer the count is whatever
  // moved, even on error.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return FALSE;
  if (lpBuffer == nullptr && nNumberOfBytesToRead != 0) return fail_bool(ERROR_INVALID_PARAMETER);
  if (file->directory) return fail_bool(ERROR_INVALID_FUNCTION);
  if (!file->can_read) return fail_bool(ERROR_ACCESS_DENIED);
  auto *out = static_cast<char *>(lpBuffer);
  // With an OVERLAPPED, pread reads at its offset and leaves the descriptor position alone;
  // without one, read continues from the current position and the offset is not used.
  const off_t offset = lpOverlapped != nullptr ? offset_of(lpOverlapped) : 0;
  DWORD done = 0;
  // A read that meets end of file still returns TRUE with a short count, 0 when already at the
  // end.
  const bool ok = transfer(nNumberOfBytesToRead, done, [&](DWORD at) {
    const size_t want = nNumberOfBytesToRead - at;
    return lpOverlapped != nullptr ? ::pread(file->fd, out + at, want, offset + at) : ::read(file->fd, out + at, want);
  });
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  if (!ok) return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

PLATAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                              LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return FALSE;
  if (lpBuffer == nullptr && nNumberOfBytesToWrite != 0) return fail_bool(ERROR_INVALID_PARAMETER);
  if (!file->can_write) return fail_bool(ERROR_ACCESS_DENIED);
  DWORD error = 0;
  // A test hook can fail the write for this file's key before any byte moves.
  if (plat::injected_call_failure(PLAT_CALL_WRITE_FILE, {file->key}, error)) return fail_bool(error);
  const auto *in = static_cast<const char *>(lpBuffer);
  const off_t offset = lpOverlapped != nullptr ? offset_of(lpOverlapped) : 0;
  // Crash tests: the process dies with half of the bytes written.
  const bool crash = plat::fault(PLAT_FAULT_FILE_WRITE_CRASH) != 0;
  // Integer halving: 7 bytes requested writes 3 and then kills the process, so the caller never
  // sees a count or a return.
  if (crash) nNumberOfBytesToWrite /= 2;
  DWORD done = 0;
  const bool ok = transfer(nNumberOfBytesToWrite, done, [&](DWORD at) {
    const size_t want = nNumberOfBytesToWrite - at;
    return lpOverlapped != nullptr ? ::pwrite(file->fd, in + at, want, offset + at) : ::write(file->fd, in + at, want);
  });
  if (crash) ::kill(::getpid(), SIGKILL);
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  if (!ok) return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  // Every successful write, even one of zero bytes, stamps the write time and calls
  // forget_cached_file.
  plat::stamp_write_time(file->fd);
  plat::forget_cached_file(file->host);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

PLATAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return FALSE;
  if (!file->can_write) return fail_bool(ERROR_ACCESS_DENIED);
  // fsync runs only when durable_writes() is on; otherwise the flush succeeds without touching the
  // host, though the write-right check above still applies.
  if (plat::durable_writes() && ::fsync(file->fd) != 0)
    return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

PLATAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  plat::FileObject *file = plat::file_of(hFile);
  struct stat st {};
  if (file == nullptr) return INVALID_FILE_SIZE;
  if (::fstat(file->fd, &st) != 0) {
    SetLastError(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<ULONGLONG>(st.st_size);
  // 5368709120 bytes splits into high 1 and low 1073741824. Without lpFileSizeHigh the upper half
  // is dropped.
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);  // tells a size of 0xFFFFFFFF from a failure
  return static_cast<DWORD>(size & 0xFFFFFFFF);
}

PLATAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                LPFILETIME lpLastWriteTime) {
  plat::FileObject *file = plat::file_of(hFile);
  struct stat st {};
  if (file == nullptr) return FALSE;
  if (::fstat(file->fd, &st) != 0) return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  if (lpCreationTime != nullptr) *lpCreationTime = plat::filetime_from(plat::birth_time(file->fd, nullptr, st));
  if (lpLastAccessTime != nullptr) *lpLastAccessTime = plat::filetime_from(st.st_atim);
  if (lpLastWriteTime != nullptr) *lpLastWriteTime = plat::filetime_from(st.st_mtim);
  return TRUE;
}

PLATAPI BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return FALSE;
  if (lpFileInformation == nullptr) return fail_bool(ERROR_INVALID_PARAMETER);
  struct statx sx {};
  // statx on the descriptor itself (empty path with AT_EMPTY_PATH) also asks for the birth time,
  // which the host may not give; stx_mask records whether it did.
  if (::statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  auto time_of = [](const struct statx_timestamp &t) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return ts;
  };
  struct stat st {};
  // Only the mode is copied into this stat, and attributes_of receives nothing else from it.
  st.st_mode = sx.stx_mode;
  const struct timespec written = time_of(sx.stx_mtime);
  // The birth time where the host keeps one, else the last-write time.
  const struct timespec born = (sx.stx_mask & STATX_BTIME) != 0 ? time_of(sx.stx_btime) : written;
  // Device major 8 and minor 1 give 8<<32|1. XOR with its upper half (8) leaves 9 in the low word,
  // which becomes the serial.
  const uint64_t device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  BY_HANDLE_FILE_INFORMATION &info = *lpFileInformation;
  info.dwFileAttributes = plat::attributes_of(st);
  info.ftCreationTime = plat::filetime_from(born);
  info.ftLastAccessTime = plat::filetime_from(time_of(sx.stx_atime));
  info.ftLastWriteTime = plat::filetime_from(written);
  info.dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
  info.nFileSizeHigh = static_cast<DWORD>(sx.stx_size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(sx.stx_size & 0xFFFFFFFF);
  info.nNumberOfLinks = sx.stx_nlink;
  // The inode is split into the two index halves; together with the volume serial, this pair tells
  // files apart.
  info.nFileIndexHigh = static_cast<DWORD>(sx.stx_ino >> 32);
  info.nFileIndexLow = static_cast<DWORD>(sx.stx_ino & 0xFFFFFFFF);
  return TRUE;
}

PLATAPI BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                                const FILETIME *lpLastWriteTime) {
  (void)lpCreationTime;  // the host cannot set a birth time
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return FALSE;
  // Needs write access or FILE_WRITE_ATTRIBUTES at open time.
  if (!file->can_write_attributes) return fail_bool(ERROR_ACCESS_DENIED);
  struct timespec times[2];
  // Both slots start as UTIME_OMIT, so futimens changes a time only when a real value replaces its
  // slot. With both omitted the call still runs and changes nothing.
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (!is_nothing(lpLastAccessTime)) times[0] = plat::timespec_from(*lpLastAccessTime);
  if (!is_nothing(lpLastWriteTime)) times[1] = plat::timespec_from(*lpLastWriteTime);
  if (::futimens(file->fd, times) != 0) return fail_bool(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  return TRUE;
}

}  // extern "C"
