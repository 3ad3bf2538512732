// Whether the state root can hold the machine, and the one report of a root
// that cannot: every file call would otherwise fail on its own with a bare
// "path not found", and the user would never learn why.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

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

// An entry of the root its owner cannot use, named with the command that
// gives the owner back its use: every call that needs it would otherwise
// fail deep inside with a bare "access denied" that names no file. Only
// the owner's own entries and only for a user the modes hold (root passes
// through them); a file only in the layer's own stores (`stores`: not on
// the machine's disks, whose files are the users' to keep as they will).
bool usable_by_owner(const struct stat &st, const std::string &path, bool stores, std::string &why) {
  const uid_t self = ::geteuid();
  if (self == 0 || st.st_uid != self) return true;
  if (S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXU) != S_IRWXU) {
    why = path + ": a folder of the state root has mode " + mode_text(st.st_mode) +
          ": its owner must be able to list, enter and write it (chmod u+rwx " + path + ")";
    return false;
  }
  if (stores && S_ISREG(st.st_mode) && (st.st_mode & (S_IRUSR | S_IWUSR)) == 0) {
    why = path + ": a file of the state root has mode " + mode_text(st.st_mode) +
          ": its owner must be able to read it (chmod u+rw " + path + ")";
    return false;
  }
  return true;
}

// The folders the layer keeps its stores in, below the root: each is made
// when missing, so one with something else in its place (a file, a FIFO)
// stops every call that needs it, far from where its name is known.
constexpr const char *kStoreFolders[] = {"registry", "registry/users", "spooler",      "spooler/printers",
                                         "spooler/drivers", "locks", "locks/files", "locks/mutexes", "keys",
                                         "companions", "security", "devices", "printservers"};

// Moves what stands in the place of the store folder `folder` (a file, a
// FIFO) aside beside it, never deleting it, and makes the folder anew: what
// the folder held went with whatever replaced it, and the stores' own
// checks then name what is missing. The new name, or empty when it cannot
// be moved.
std::string set_aside_folder(int root, const std::string &folder) {
  for (int n = 1; n < 100; ++n) {
    const std::string aside = folder + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    if (::renameat2(root, folder.c_str(), root, aside.c_str(), RENAME_NOREPLACE) == 0) {
      ::mkdirat(root, folder.c_str(), 0700);
      return aside;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Whether the stores' folders are folders (a link is judged where the walk
// meets it). A spooler's folder with something else in its place is set
// aside and made anew (set_aside_folder): the tools then name each printer
// or driver whose record it took, with the add that puts it back, which a
// removal named here would leave for a second run to find. `why` names the first other folder, or one that cannot be set
// aside, and the removal that lets the next run make it anew.
bool store_folders_are_folders(int root, const std::string &path, std::string &why) {
  for (const char *folder : kStoreFolders) {
    struct stat st {};
    if (::fstatat(root, folder, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))
      continue;
    const std::string host = path + "/" + folder;
    const char *what = S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISREG(st.st_mode) ? "a file" : "no folder";
    if (std::string_view(folder).starts_with("spooler") && st.st_uid == ::geteuid()) {
      if (const std::string aside = set_aside_folder(root, folder); !aside.empty()) {
        std::fprintf(stderr, "melvplat: %s: a folder of the state root was %s; set aside as %s/%s, the folder made anew\n",
                     host.c_str(), what, path.c_str(), aside.c_str());
        continue;
      }
    }
    why = host + ": a folder of the state root is " + what + ": remove it (rm " + host +
          ") and the next run makes it anew";
    return false;
  }
  return true;
}

// Whether the entry `name` of `folder` is a link to a folder out of the
// root (`inside`: the root's real path and a '/'): whatever is written
// below it would land out of the root, in files the root's user never
// looked at. `why` names it with the copy that keeps what it leads to in
// the root instead.
bool links_out(int folder, const std::string &name, const std::string &path, const std::string &inside,
               std::string &why) {
  struct stat st {};
  char real[PATH_MAX];
  if (::fstatat(folder, name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode) ||
      ::realpath(path.c_str(), real) == nullptr || (std::string(real) + "/").starts_with(inside))
    return false;
  why = path + ": a folder of the state root is a link out of it, to " + real +
        ": the root keeps nothing through a link; put a copy of what it leads to in its place (rm " + path +
        " && cp -R " + real + " " + path + ")";
  return true;
}

// Checks the entries below `folder` (open, at host path `path`): each
// folder must be the owner's alone, as the layer and the tools make them,
// and every entry one its owner can use (usable_by_owner; `in_stores`:
// `folder` lies in the layer's own stores). A folder of
// this process's user that others can write (an earlier version made them
// so) is put right; one that belongs to another user, or that others can
// write and this process cannot change, is refused with `why`; so is a
// link to a folder out of the root (links_out, `inside` the root's real
// path and a '/').
bool owner_only_folders(int folder, const std::string &path, const std::string &inside, uid_t root_owner, int depth,
                        bool in_stores, std::string &why) {
  DIR *dir = ::fdopendir(::dup(folder));
  if (dir == nullptr) return true;  // cannot be read: the calls that need it say so
  bool fine = true;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string inner = path + "/" + name;
    const bool stores = depth > 1 ? in_stores : name != "drives" && name != "unc";
    if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && links_out(folder, name, inner, inside, why)) {
      fine = false;
      break;
    }
    if (entry->d_type != DT_DIR) {
      struct stat st {};
      if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
          ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
          !usable_by_owner(st, inner, stores, why)) {
        fine = false;
        break;
      }
      if (entry->d_type != DT_UNKNOWN || !S_ISDIR(st.st_mode)) continue;
    }
    // Never through a link: what a link names is not the root's.
    struct stat own {};
    if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode) &&
        !usable_by_owner(own, inner, stores, why)) {
      fine = false;
      break;
    }
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (sub < 0) continue;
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
    if (fine && depth < kDeepestFolder)
      fine = owner_only_folders(sub, inner, inside, root_owner, depth + 1, stores, why);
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
  char real[PATH_MAX];
  const std::string inside = std::string(::realpath(root.c_str(), real) != nullptr ? real : root.c_str()) + "/";
  const bool owner_only = fd < 0 || (store_folders_are_folders(fd, root, why) &&
                                     owner_only_folders(fd, root, inside, status.st_uid, 1, true, why));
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
