// What an output's name stands for (see output_target.hpp). The links are
// followed one at a time rather than by realpath(3): the descriptor links of
// /proc name pipes and terminals with texts that are no paths, and a link
// planted in a shared folder must be judged before it is followed.
#include "output_target.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace melv::tool {

namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

// `text` as a descriptor number, or -1.
int descriptor_number(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && fd >= 0 ? fd : -1;
}

// The names that stand for a descriptor whether /proc is there or not.
int named_descriptor(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"})
    if (path.starts_with(folder)) return descriptor_number(path.substr(folder.size()));
  return -1;
}

// Whether a resolved folder is this process's descriptor folder:
// /proc/PID/fd, or /proc/PID/task/TID/fd of one of its threads.
bool own_descriptor_folder(std::string_view folder) {
  const std::string process = "/proc/" + std::to_string(::getpid());
  if (!folder.starts_with(process)) return false;
  folder.remove_prefix(process.size());
  if (folder == "/fd") return true;
  if (!folder.starts_with("/task/") || !folder.ends_with("/fd")) return false;
  folder = folder.substr(6, folder.size() - 9);
  return !folder.empty() && folder.find_first_not_of("0123456789") == std::string_view::npos;
}

// The system's protection of links in shared folders: in a sticky folder
// others can write, a link is followed only by its owner or when the
// folder's owner made it (someone else's link there may point anywhere).
bool may_follow(const struct stat &link, const std::string &folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return false;
  if ((status.st_mode & S_ISVTX) == 0 || (status.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == ::geteuid() || link.st_uid == status.st_uid;
}

}  // namespace

int find_output_target(const std::string &given, OutputTarget &target) {
  if (const int fd = named_descriptor(given); fd >= 0) {
    target = {OutputTarget::Kind::descriptor, given, fd};
    return 0;
  }
  std::string path = given;
  for (int links = 0;; ++links) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    // A folder on a way this user may not resolve whole (a parent without
    // read permission) is taken as named, as the system's open takes it.
    char resolved[PATH_MAX];
    std::string real;
    if (::realpath(folder.c_str(), resolved) != nullptr) real = resolved;
    else if (errno == EACCES) real = folder;
    else return errno;
    if (own_descriptor_folder(real) && descriptor_number(name) >= 0) {
      target = {OutputTarget::Kind::descriptor, given, descriptor_number(name)};
      return 0;
    }
    const std::string full = (real == "/" ? "" : real) + "/" + name;
    const std::string &named = links == 0 ? given : full;
    struct stat status {};
    if (::lstat(full.c_str(), &status) != 0) {
      if (errno == ENOENT && links == 0) {
        target = {OutputTarget::Kind::file, given, -1};
        return 0;
      }
      return errno;
    }
    if (S_ISLNK(status.st_mode)) {
      if (links == kMostLinks) return ELOOP;
      if (!may_follow(status, real)) return EACCES;
      char text[PATH_MAX];
      const ssize_t length = ::readlink(full.c_str(), text, sizeof text - 1);
      if (length <= 0) return length < 0 ? errno : ENOENT;
      path.assign(text, static_cast<std::size_t>(length));
      if (path.front() != '/') path = (real == "/" ? "" : real) + "/" + path;
      continue;
    }
    if (S_ISDIR(status.st_mode)) return EISDIR;
    target = {S_ISREG(status.st_mode) ? OutputTarget::Kind::file : OutputTarget::Kind::special, named, -1};
    return 0;
  }
}

}  // namespace melv::tool
