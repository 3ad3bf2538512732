// Writing a tool's outputs whole: a cut file under the final name (a full
// disk, a killed run) would pass for a good one, so the bytes go to a
// temporary that takes the final name only once it is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// Another name is tried only when a file of the drawn name exists (left by
// a killed run, or put there by someone else); this many tries end it.
constexpr int kTemporaryTries = 32;
// The final name's bytes kept in the temporary's name, which must stay
// within the 255 bytes a name may have.
constexpr std::size_t kNameKept = 200;

// A temporary in the final name's folder, so that the rename stays within
// one file system: ".NAME.XXXXXXXX.part", hidden and telling whose it is.
std::string temporary_name(const std::string &path, std::mt19937 &random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, base) + "." + path.substr(base, kNameKept) + ".";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name + ".part";
}

// Writes every byte to `fd`; false with errno set. A write that takes
// nothing counts as a full disk.
bool write_all(int fd, std::string_view bytes, WriteCall write) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Writes into the device or FIFO at `path`; nullopt when what is there now
// is a regular file after all (it was replaced meanwhile), else the error
// number (0 done).
std::optional<int> write_into_special(const std::string &path, std::string_view bytes, WriteCall write) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  int error = write_all(fd, bytes, write) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Writes `bytes` to a new temporary, syncs it (a delayed-allocation file
// system may only report a full disk there) and renames it to `path`;
// the error number, 0 done. Nothing of the temporary outlives a failure.
int replace_file(const std::string &path, std::string_view bytes, WriteCall write) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::string temporary;
  int fd = -1;
  for (int i = 0; i < kTemporaryTries && fd < 0; ++i) {
    temporary = temporary_name(path, random);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = write_all(fd, bytes, write) ? 0 : errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

int write_whole_file(const std::string &path, std::string_view bytes, WriteCall write) {
  if (write == nullptr) write = ::write;
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (path.empty()) return ENOENT;
  if (path.back() == '/' || (exists && S_ISDIR(existing.st_mode))) return EISDIR;
  // A device or FIFO is the caller's to name; a temporary beside /dev/null
  // would replace the device itself.
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
    if (const std::optional<int> error = write_into_special(path, bytes, write)) return *error;
  return replace_file(path, bytes, write);
}

bool write_output(const Tool &tool, std::ostream &err, const std::string &path, std::string_view bytes,
                  WriteCall write) {
  const int error = write_whole_file(path, bytes, write);
  if (error != 0) file_error(tool, err, path, "write", error);
  return error == 0;
}

}  // namespace melv::tool
