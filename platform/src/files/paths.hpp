// Platform paths and the one place where they meet the host.
//
// Inside the system every path stays platform-shaped ("C:\Windows\...",
// "\\server\share\..."), because the driver's own path logic depends on drive
// letters, backslashes and the 260-character limit. Every layer call that
// touches the host file system goes through parse_platform_path() and
// resolve_host_path() (or map_path(), both at once); nothing else turns a
// platform path into a host path. Layout under the state root:
//
//   drives/<letter>/...            drive X: (lower-case letter)
//   unc/<server>/<share>/...       \\server\share
//   locks/files/<hash>             per-file locks (host_files.hpp)
//
// The layer's registry and spooler stores, modules and resources build on
// these functions; a loaded module's platform name comes from
// platform_path_of_host(), or is a reserved one added with
// reserve_read_only_path().
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "plat/errors.h"
#include "plat/types.h"

namespace plat {

// A platform path taken apart and normalised: empty components and "." are
// gone, ".." is applied without climbing above the root, trailing dots and
// blanks of a component are dropped.
struct PlatformPath {
  enum class Kind { Drive, Unc };
  Kind kind = Kind::Drive;
  char16_t drive = u'C';  // upper case, for Kind::Drive
  std::u16string server;  // for Kind::Unc
  std::u16string share;
  std::vector<std::u16string> parts;  // components below the root

  // "C:\a\b", "C:\" or "\\srv\share\a": the one spelling of this path.
  std::u16string text() const;
  // text() in upper case: equal for every spelling that names one file.
  std::u16string key() const;
  bool is_root() const { return parts.empty(); }
};

// File: every component must be a valid name. Pattern: the last component may
// hold the wildcards '*' and '?' and keeps its trailing dots.
enum class PathUse { File, Pattern };

// Parses a platform path. Refusals: ERROR_PATH_NOT_FOUND for an empty path,
// ERROR_FILENAME_EXCED_RANGE for MAX_PATH characters or more,
// ERROR_INVALID_NAME for a relative or host path or a bad component.
bool parse_platform_path(std::u16string_view text, PlatformPath &out, DWORD &error, PathUse use = PathUse::File);

// Where a platform path lives on the host.
struct HostPath {
  std::string host;            // UTF-8 host path
  bool exists = false;         // the whole path exists
  bool parent_exists = false;  // the folder that would hold it exists
  bool read_only = false;      // a reserved name: only ever read
  bool have_stat = false;      // `st` holds what the host said of `host`
  struct stat st {};

  // The platform's error for "not there": file or path not found.
  DWORD missing_error() const { return parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }
};

// Resolves component by component: an exact host name first, else one that
// matches without regard to case (the first in byte order when several do);
// components that do not exist keep the caller's spelling. Fails with
// ERROR_PATH_NOT_FOUND for a missing drive, ERROR_BAD_NETPATH or
// ERROR_BAD_NET_NAME for a missing server or share.
bool resolve_host_path(const PlatformPath &path, HostPath &out, DWORD &error);

// parse_platform_path() then resolve_host_path() for a NUL-terminated path.
bool map_path(const char16_t *text, PlatformPath &path, HostPath &host, DWORD &error, PathUse use = PathUse::File);

// The platform name of a host directory entry, or false for names the
// platform cannot spell (a forbidden character, trailing dot or blank,
// invalid UTF-8, "." and ".."). The layer's own temporary and lock files carry
// a '|' in their names, so they never show through the platform API.
bool platform_name_of(std::string_view host_name, std::u16string &name);

// A platform name that resolves, read-only, to one host file and to nothing
// else (the module loader gives these to modules outside the state root).
void reserve_read_only_path(std::u16string_view platform_path, const std::string &host_file);
void release_read_only_path(std::u16string_view platform_path);

// The way back: the platform path of a host file below the state root's
// drives/ or unc/ folders, spelt as the host spells it. False for a file
// elsewhere, for one whose platform path would need MAX_PATH characters or
// more, and for one whose platform path would not resolve back to it.
bool platform_path_of_host(const std::string &host_file, std::u16string &platform_path);

// Drops what the path code remembers of the state root (its machine folders).
void forget_machine_folders();

}  // namespace plat
