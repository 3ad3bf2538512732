// Whole-file and folder operations: delete, copy, move, folders, attributes
// and full path names.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "security/file_security.hpp"
#include "host_files.hpp"
#include "stores/ini_cache.hpp"
#include "paths.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

// Every failure path sets the last error through here.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Every success path clears the last error through here.
BOOL done() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Writes the contents, times and read-only bit of an open source file into
// the temporary file that replace_file() puts in place; the copy is the
// owner's alone, as everything under the root.
bool copy_contents(int from, const struct stat &source, int to, DWORD &error) {
  // 64 KiB on the stack per call.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    // An interrupted read is retried, not counted as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !plat::write_all(to, buffer, static_cast<size_t>(n)))) {
      error = plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND);
      return false;
    }
    // Only a zero-length read ends the copy.
    if (n == 0) break;
  }
  // Carries over access and modification times; the mode keeps only owner bits, so 0644 becomes
  // 0600 and 0444 stays 0400, keeping a read-only source read-only.
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(to, times) != 0 || ::fchmod(to, source.st_mode & S_IRWXU) != 0) {
    error = plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// Copies a file over `target` in one step (or, without `replace`, only where
// no target is); the target keeps nothing of its own. false with `error`.
bool copy_file(const std::string &source, const std::string &target, DWORD &error, bool replace = true) {
  // Opens only a regular file, with ERROR_FILE_NOT_FOUND as its fallback error.
  const int from = plat::open_regular(source, ERROR_FILE_NOT_FOUND, error);
  if (from < 0) return false;
  struct stat st {};
  if (::fstat(from, &st) != 0) {
    error = plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND);
    if (from >= 0) ::close(from);
    return false;
  }
  // The contents are written by the callback into the file replace_file prepares; `replace` is
  // passed through, and `from` is closed whichever way it ends.
  const bool ok = plat::replace_file(
      target, [&](int to, DWORD &fill_error) { return copy_contents(from, st, to, fill_error); }, error, nullptr,
      false, replace);
  ::close(from);
  return ok;
}

// A platform path with what the host knows of it.
struct Target {
  plat::PlatformPath path;
  plat::HostPath host;
  struct stat st {};
  // Set by a failing map or map_existing, for the caller to report.
  DWORD error = 0;

  // Maps the name without requiring that anything exists there.
  bool map(LPCWSTR name) { return plat::map_path(name, path, host, error); }
  // For a path that must name something that exists; fills `st`.
  bool map_existing(LPCWSTR name) {
    if (!map(name)) return false;
    // The resolver's own look, when it made one, is the stat just taken.
    if (host.exists && host.have_stat) {
      st = host.st;
      return true;
    }
    // Without the resolver's stat, one is taken here.
    if (host.exists && ::stat(host.host.c_str(), &st) == 0) return true;
    // The error the host path gives for what is missing.
    error = host.missing_error();
    return false;
  }
};

// Equal device and inode mean one file, whatever names reach it.
bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The host path up to its last '/': "/a/b/c" gives "/a/b"; with no '/', the whole string.
std::string folder_of(const std::string &host) { return host.substr(0, host.rfind('/')); }

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  Target file;
  if (!file.map_existing(lpFileName)) return fail(file.error);
  // Folders, read-only locations and read-only files are refused before any permission check.
  if (S_ISDIR(file.st.st_mode) || file.host.read_only || plat::is_read_only(file.st)) return fail(ERROR_ACCESS_DENIED);
  if (!plat::may_delete(file.path, false, file.error)) return fail(file.error);
  if (::unlink(file.host.host.c_str()) != 0) return fail(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  // The file's cached contents and security are dropped only after the unlink succeeds.
  plat::forget_cached_file(file.host.host);
  plat::forget_security(file.path);
  return done();
}

PLATAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  Target from, to;
  if (!from.map_existing(lpExistingFileName)) return fail(from.error);
  if (!to.map(lpNewFileName)) return fail(to.error);
  // A folder cannot be copied.
  if (S_ISDIR(from.st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!to.host.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  if (to.host.read_only) return fail(ERROR_ACCESS_DENIED);
  // A target that fails to stat is treated as absent and needs create permission instead.
  if (to.host.exists && ::stat(to.host.host.c_str(), &to.st) == 0) {
    if (bFailIfExists) return fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(to.st.st_mode) || plat::is_read_only(to.st)) return fail(ERROR_ACCESS_DENIED);
    // Copying a file onto itself is refused.
    if (same_file(from.st, to.st)) return fail(ERROR_SHARING_VIOLATION);
    if (!plat::may_access(to.path, false, FILE_WRITE_DATA, to.error)) return fail(to.error);
  } else if (!plat::may_create(to.path, false, to.error)) {
    return fail(to.error);
  }
  DWORD error = 0;
  // Without replacing, a file that appeared meanwhile is not replaced.
  if (!copy_file(from.host.host, to.host.host, error, !bFailIfExists)) return fail(error);
  plat::forget_cached_file(to.host.host);
  return done();
}

PLATAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  // Delayed moves are not supported, and a null new name is refused.
  if (lpNewFileName == nullptr || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) return fail(ERROR_INVALID_PARAMETER);
  Target from, to;
  if (!from.map(lpExistingFileName)) return fail(from.error);
  if (!to.map(lpNewFileName)) return fail(to.error);
  DWORD error = 0;
  // A test-injected failure, keyed by both paths, comes before any existence check.
  if (plat::injected_call_failure(PLAT_CALL_MOVE_FILE, {from.path.key(), to.path.key()}, error)) return fail(error);
  if (!from.map_existing(lpExistingFileName)) return fail(from.error);
  // The root cannot be moved.
  if (from.host.read_only || to.host.read_only || from.path.is_root()) return fail(ERROR_ACCESS_DENIED);
  if (!to.host.parent_exists || to.path.is_root()) return fail(ERROR_PATH_NOT_FOUND);
  const bool folder_moved = S_ISDIR(from.st.st_mode);
  if (!plat::may_delete(from.path, folder_moved, error)) return fail(error);
  std::string destination = to.host.host;
  // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced.
  bool no_replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) == 0;
  if (to.host.exists && ::stat(to.host.host.c_str(), &to.st) == 0) {
    if (same_file(from.st, to.st)) {
      // The same file under another spelling: only the name's case changes.
      destination = folder_of(to.host.host) + "/" + plat::utf16_to_utf8(to.path.parts.back());
      no_replace = false;
    } else if (no_replace) {
      return fail(ERROR_ALREADY_EXISTS);
    } else if (S_ISDIR(to.st.st_mode) || S_ISDIR(from.st.st_mode) || plat::is_read_only(to.st)) {
      return fail(ERROR_ACCESS_DENIED);
    } else if (!plat::may_delete(to.path, false, error)) {
      return fail(error);
    }
  }
  // to.st is zeroed when no target was found, so a new name always needs create permission.
  if (!same_file(from.st, to.st) && !plat::may_create(to.path, folder_moved, error)) return fail(error);
  const char *source = from.host.host.c_str();
  // RENAME_NOREPLACE makes the no-replace check and the rename one step.
  int moved = no_replace ? ::renameat2(AT_FDCWD, source, AT_FDCWD, destination.c_str(), RENAME_NOREPLACE)
                         : ::rename(source, destination.c_str());
  if (moved != 0 && no_replace && errno == EINVAL)  // a file system without no-replace renames
    moved = ::rename(source, destination.c_str());
  // A rename across file systems becomes copy and delete, only with MOVEFILE_COPY_ALLOWED and only
  // for files.
  if (moved != 0 && errno == EXDEV) {
    if ((dwFlags & MOVEFILE_COPY_ALLOWED) == 0 || S_ISDIR(from.st.st_mode)) return fail(ERROR_NOT_SAME_DEVICE);
    if (!copy_file(from.host.host, destination, error)) return fail(error);
    ::unlink(source);
    moved = 0;
  }
  // EEXIST is reported as ERROR_ALREADY_EXISTS; other errors are mapped from errno.
  if (moved != 0) return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  plat::forget_cached_file(from.host.host);
  plat::forget_cached_file(destination);
  // The file's security follows it to the new path.
  plat::move_security(from.path, to.path);
  // Write-through: the move is on the disk, in both folders, when the call returns.
  if ((dwFlags & MOVEFILE_WRITE_THROUGH) != 0 && plat::durable_writes()) {
    // The destination folder is flushed, and the source folder too when it differs.
    const std::string from_folder = folder_of(from.host.host), to_folder = folder_of(destination);
    if (!plat::flush_folder(to_folder) || (from_folder != to_folder && !plat::flush_folder(from_folder)))
      return fail(plat::error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  }
  return done();
}

PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  Target folder;
  if (!folder.map(lpPathName)) return fail(folder.error);
  // Anything already at the path, file or folder, gives ERROR_ALREADY_EXISTS.
  if (folder.host.exists) return fail(ERROR_ALREADY_EXISTS);
  if (!folder.host.parent_exists) return fail(ERROR_PATH_NOT_FOUND);
  if (folder.host.read_only) return fail(ERROR_ACCESS_DENIED);
  if (!plat::may_create(folder.path, true, folder.error)) return fail(folder.error);
  if (::mkdir(folder.host.host.c_str(), plat::kOwnerFolderMode) != 0)
    return fail(plat::error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  (void)::chmod(folder.host.host.c_str(), plat::kOwnerFolderMode);  // past the umask
  // Security is applied only after the folder exists.
  plat::apply_creation_security(folder.path, lpSecurityAttributes);
  return done();
}

PLATAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  Target folder;
  if (!folder.map_existing(lpPathName)) return fail(folder.error);
  // map_existing follows links, so a link to a folder passes this check.
  if (!S_ISDIR(folder.st.st_mode)) return fail(ERROR_DIRECTORY);
  // The root cannot be removed.
  if (folder.path.is_root() || folder.host.read_only) return fail(ERROR_ACCESS_DENIED);
  if (!plat::may_delete(folder.path, true, folder.error)) return fail(folder.error);
  const std::string &host = folder.host.host;
  struct stat link {};
  // A link to a folder is removed as itself; what it points at stays.
  if (::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (::unlink(host.c_str()) != 0) return fail(plat::error_from_errno(errno, ERROR_PATH_NOT_FOUND));
    plat::forget_security(folder.path);
    return done();
  }
  // A non-empty folder gets a second try after remove_abandoned_temporaries.
  if (::rmdir(host.c_str()) != 0 && errno == ENOTEMPTY) plat::remove_abandoned_temporaries(host);
  // ENOENT counts as success, which covers the first rmdir having already removed the folder.
  if (::rmdir(host.c_str()) != 0 && errno != ENOENT) return fail(plat::error_from_errno(errno, ERROR_PATH_NOT_FOUND));
  plat::forget_security(folder.path);
  return done();
}

PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  Target file;
  if (!file.map_existing(lpFileName)) {
    SetLastError(file.error);
    return INVALID_FILE_ATTRIBUTES;
  }
  SetLastError(ERROR_SUCCESS);
  // Attributes from the stat, plus read-only for read-only locations, plus those kept by
  // SetFileAttributesW.
  return plat::attributes_of(file.st) | (file.host.read_only ? FILE_ATTRIBUTE_READONLY : 0) |
         plat::kept_attributes(file.path);
}

PLATAPI BOOL WINAPI PlatGetChangeStamp(LPCWSTR lpFileName, PlatChangeStamp *lpStamp) {
  if (lpStamp == nullptr) return fail(ERROR_INVALID_PARAMETER);
  Target file;
  if (!file.map_existing(lpFileName)) return fail(file.error);
  const plat::ChangeStamp stamp = plat::ChangeStamp::of(file.st);
  *lpStamp = PlatChangeStamp{};
  lpStamp->device = static_cast<ULONGLONG>(stamp.device);
  lpStamp->inode = static_cast<ULONGLONG>(stamp.inode);
  lpStamp->size = static_cast<ULONGLONG>(stamp.size);
  lpStamp->changedSeconds = static_cast<LONGLONG>(stamp.changed.tv_sec);
  lpStamp->changedNanoseconds = static_cast<LONG>(stamp.changed.tv_nsec);
  // Settled once the change is old enough against the change clock, or at once under the test
  // fault.
  lpStamp->settled = stamp.settled_before(plat::change_clock_now()) || plat::fault(PLAT_FAULT_FILE_SETTLED_AT_ONCE) != 0
                         ? TRUE
                         : FALSE;
  return done();
}

PLATAPI BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  Target file;
  if (!file.map_existing(lpFileName)) return fail(file.error);
  if (file.host.read_only) return fail(ERROR_ACCESS_DENIED);
  if (!plat::may_access(file.path, S_ISDIR(file.st.st_mode), FILE_WRITE_ATTRIBUTES, file.error)) return fail(file.error);
  // Only the read-only bit reaches the host file.
  if (!plat::set_read_only(file.host.host, (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0, file.error))
    return fail(file.error);
  // The full set is kept per path for GetFileAttributesW to return.
  plat::keep_attributes(file.path, dwFileAttributes);
  return done();
}

PLATAPI DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR *lpFilePart) {
  plat::PlatformPath path;
  DWORD error = 0;
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Parsed without touching the host, so the path need not exist.
  if (!plat::parse_platform_path(std::u16string_view(lpFileName, plat::wide_length(lpFileName)), path, error)) {
    SetLastError(error);
    return 0;
  }
  const std::u16string text = path.text();
  // Too small or null returns the size needed with its terminator: a 10-character path with a
  // 10-character buffer returns 11; with 11 it copies and returns 10.
  if (lpBuffer == nullptr || nBufferLength <= text.size()) return static_cast<DWORD>(text.size() + 1);
  text.copy(lpBuffer, text.size());
  lpBuffer[text.size()] = 0;
  // The file part starts after the last backslash; the root has none.
  if (lpFilePart != nullptr) *lpFilePart = path.is_root() ? nullptr : lpBuffer + text.rfind(u'\\') + 1;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

}  // extern "C"
