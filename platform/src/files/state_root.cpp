// Whether the state root can hold the machine, and the one report of a root
// that cannot: every file call would otherwise fail on its own with a bare
// "path not found", and the user would never learn why.
#include <dirent.h>
#include <fcntl.h>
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

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// Folders deeper than this below the root are not looked at: none of the
// machine's lies so deep, and the walk holds one descriptor a level.
constexpr int kDeepestFolder = 32;

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Checks the folders below `folder` (open, at host path `path`): each must
// be the owner's alone, as the layer and the tools make them. One of this
// process's user that others can write (an earlier version made them so)
// is put right; one that belongs to another user, or that others can write
// and this process cannot change, is refused with `why`.
bool owner_only_folders(int folder, const std::string &path, uid_t root_owner, int depth, std::string &why) {
  DIR *dir = ::fdopendir(::dup(folder));
  if (dir == nullptr) return true;  // cannot be read: the calls that need it say so
  bool fine = true;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) continue;
    // Never through a link: what a link names is not the root's.
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (sub < 0) continue;
    const std::string inner = path + "/" + name;
    struct stat st {};
    if (::fstat(sub, &st) == 0) {
      const uid_t self = ::geteuid();
      if (st.st_uid != self && st.st_uid != root_owner && st.st_uid != 0) {
        why = "the folder " + inner + " of the state root belongs to another user (uid " + std::to_string(st.st_uid) +
              "), who can change what it holds";
        fine = false;
      } else if ((st.st_mode & kOthersWrite) != 0 &&
                 (st.st_uid != self || ::fchmod(sub, st.st_mode & ~(S_IRWXG | S_IRWXO)) != 0)) {
        why = "the folder " + inner + " of the state root can be written by other users (mode " +
              mode_text(st.st_mode) + ", owner uid " + std::to_string(st.st_uid) + ")";
        fine = false;
      }
    }
    if (fine && depth < kDeepestFolder) fine = owner_only_folders(sub, inner, root_owner, depth + 1, why);
    ::close(sub);
    if (!fine) break;
  }
  ::closedir(dir);
  return fine;
}

}  // namespace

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
  if ((status.st_mode & kOthersWrite) != 0) {
    why = "the state root " + root + " can be written by other users (mode " + mode_text(status.st_mode) +
          "; chmod go-w makes it the owner's alone)";
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  // So can one of another user who can write a folder of it: C:\Windows
  // put aside and their own in its place.
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool owner_only = fd < 0 || owner_only_folders(fd, root, status.st_uid, 1, why);
  if (fd >= 0) ::close(fd);
  if (!owner_only) error = ERROR_ACCESS_DENIED;
  return owner_only;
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
