// PlatHostPath and PlatPlatformPath: the host side of a platform path and
// back, for tools and tests.
#include "host_files.hpp"
#include "paths.hpp"
#include "plat/errors.h"
#include "plat/host.h"
#include "stores/platform_ini.hpp"

extern "C" {

// Maps a platform path to its host path. On failure it sets the last error from map_path and
// returns 0. When the buffer is null or too small (nSize must exceed the length), it returns the
// length plus one for the terminator and leaves the last error alone. Otherwise it copies,
// terminates and returns the length. Example: for host path "/a/b", nSize 4 returns 5, and nSize 5
// writes "/a/b" plus a null and returns 4.
PLATAPI DWORD PlatHostPath(LPCWSTR lpPlatformPath, char *lpHostPath, DWORD nSize) {
  plat::PlatformPath path;
  plat::HostPath host;
  DWORD error = 0;
  if (!plat::map_path(lpPlatformPath, path, host, error)) {
    SetLastError(error);
    return 0;
  }
  if (lpHostPath == nullptr || nSize <= host.host.size()) return static_cast<DWORD>(host.host.size() + 1);
  host.host.copy(lpHostPath, host.host.size());
  lpHostPath[host.host.size()] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(host.host.size());
}

// Does the reverse, with the same sizing rule. A null host path, or one outside the mapping, gives
// ERROR_PATH_NOT_FOUND and 0.
PLATAPI DWORD PlatPlatformPath(const char *lpHostPath, LPWSTR lpPlatformPath, DWORD nSize) {
  std::u16string path;
  if (lpHostPath == nullptr || !plat::platform_path_of_host(lpHostPath, path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (lpPlatformPath == nullptr || nSize <= path.size()) return static_cast<DWORD>(path.size() + 1);
  path.copy(lpPlatformPath, path.size());
  lpPlatformPath[path.size()] = u'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// Follows the same sizing rule, but has no failure case of its own.
PLATAPI DWORD PlatHostStateRoot(char *lpHostPath, DWORD nSize) {
  const std::string root = plat::state_root();
  if (lpHostPath == nullptr || nSize <= root.size()) return static_cast<DWORD>(root.size() + 1);
  root.copy(lpHostPath, root.size());
  lpHostPath[root.size()] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(root.size());
}

// Reports nothing: a null or unmappable folder is skipped without setting an error.
PLATAPI void PlatRemoveAbandonedTemporaries(LPCWSTR lpFolder) {
  plat::PlatformPath path;
  plat::HostPath host;
  DWORD error = 0;
  if (lpFolder != nullptr && plat::map_path(lpFolder, path, host, error)) plat::remove_abandoned_temporaries(host.host);
}

}  // extern "C"
