// Whether the state root can hold the machine, and the one report of a root
// that cannot: every file call would otherwise fail on its own with a bare
// "path not found", and the user would never learn why.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "host_files.hpp"
#include "plat/errors.h"
#include "plat/host.h"
#include "stores/platform_ini.hpp"
#include "state_root.hpp"

namespace plat {

bool check_state_root(const std::string &root, std::string &why, DWORD &error) {
  struct stat status {};
  if (::stat(root.c_str(), &status) != 0 && errno == ENOENT) make_host_folders(root);
  if (::stat(root.c_str(), &status) != 0) {
    const int reason = errno;
    why = "the state root " + root +
          (reason == ENOENT || reason == EACCES ? " cannot be made (" : " cannot be reached (") +
          std::strerror(reason) + ")";
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    why = "the state root " + root + " is not a folder (" + std::strerror(ENOTDIR) + ")";
    error = ERROR_DIRECTORY;
    return false;
  }
  if (::access(root.c_str(), W_OK | X_OK) != 0) {
    why = "the state root " + root + " cannot be written (" + std::strerror(errno) + ")";
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  // Another user who can write the root can move the machine's folders
  // aside and put their own in their place (the driver's libraries among
  // them).
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    why = "the state root " + root + " can be written by other users (mode " + mode +
          "; chmod go-w makes it the owner's alone)";
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  return true;
}

void report_unusable_root_once(const std::string &root) {
  static std::mutex lock;
  static std::set<std::string> *reported = new std::set<std::string>;  // outlives every static destructor
  std::string why;
  DWORD error = 0;
  if (check_state_root(root, why, error)) return;
  std::lock_guard<std::mutex> guard(lock);
  if (reported->insert(root).second) std::fprintf(stderr, "melvplat: %s\n", why.c_str());
}

}  // namespace plat

extern "C" {

PLATAPI BOOL PlatCheckStateRoot(char *lpWhy, DWORD nSize) {
  std::string why;
  DWORD error = 0;
  if (plat::check_state_root(plat::state_root(), why, error)) {
    if (lpWhy != nullptr && nSize > 0) lpWhy[0] = '\0';
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (lpWhy != nullptr && nSize > 0) {
    const size_t length = std::min<size_t>(why.size(), nSize - 1);
    why.copy(lpWhy, length);
    lpWhy[length] = '\0';
  }
  SetLastError(error);
  return FALSE;
}

}  // extern "C"
