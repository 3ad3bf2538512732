// Writing a tool's outputs whole: a cut file under the final name (a full
// disk, a killed run) would pass for a good one, so the bytes go to a
// temporary that takes the final name only once it is complete. What holds
// nothing a cut could spoil (a device, a FIFO, the standard output) is
// written into instead: a temporary beside /dev/null would replace the
// device itself. A name is followed through its links as the system's own
// tools follow it (output_target.hpp): the temporary lies beside the file a
// link names, and the link stays.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <utility>

#include "output_target.hpp"
#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// Another name is tried only when a file of the drawn name exists (left by
// a killed run, or put there by someone else); this many tries end it.
constexpr int kTemporaryTries = 32;

// Closes a descriptor when it goes out of scope.
struct ClosedAtEnd {
  int fd;
  ~ClosedAtEnd() {
    if (fd >= 0) ::close(fd);
  }
};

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

// Copies a file's bytes into `fd`; the error number, 0 done.
int copy_into(const std::string &file, int fd, WriteCall write) {
  const ClosedAtEnd source{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (source.fd < 0) return errno;
  static thread_local char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.fd, chunk, sizeof chunk);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (!write_all(fd, std::string_view(chunk, static_cast<std::size_t>(got)), write)) return errno;
  }
}

// Opens what `target` names for writing into it when it is a device, a FIFO
// or one of the process's descriptors: the descriptor (`own` whether it is
// ours to close); nullopt when it is a file (replaced at `target.path`),
// else -1 with the error in `error`.
std::optional<int> open_special(OutputTarget &target, bool &own, int &error) {
  if (target.kind == OutputTarget::Kind::file) return std::nullopt;
  if (target.kind == OutputTarget::Kind::descriptor) {
    struct stat status {};
    if (::fstat(target.descriptor, &status) != 0) {
      error = errno;
      return -1;
    }
    own = false;
    return target.descriptor;
  }
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode)) {  // replaced meanwhile: a file after all
    ::close(fd);
    target.kind = OutputTarget::Kind::file;
    return std::nullopt;
  }
  own = true;
  return fd;
}

}  // namespace

int create_temporary_beside(const std::string &path, std::string &temporary) {
  for (int i = 0; i < kTemporaryTries; ++i) {
    temporary = temporary_beside(path);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666 | kTemporaryMark);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Takes the mark off a finished temporary once it has its final name (the
// file keeps the permissions the umask gave it). Never before the rename: a
// run killed between the two would leave an unmarked temporary, which no
// later run may remove.
void unmark(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && (status.st_mode & kTemporaryMark) != 0)
    ::fchmod(fd, status.st_mode & 07777 & ~kTemporaryMark);
}

// Flushes a folder's entries to the disk (a rename's).
void sync_folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const ClosedAtEnd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

// Writes `bytes` to a new temporary, syncs it (a delayed-allocation file
// system may only report a full disk there) and renames it to `path`;
// the error number, 0 done. Nothing of the temporary outlives a failure.
int replace_file(const std::string &path, std::string_view bytes, WriteCall write) {
  std::string temporary;
  const ClosedAtEnd fd{create_temporary_beside(path, temporary)};
  if (fd.fd < 0) return errno;
  int error = write_all(fd.fd, bytes, write) ? 0 : errno;
  if (error == 0 && ::fsync(fd.fd) != 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  else unmark(fd.fd);
  return error;
}

}  // namespace

std::string temporary_beside(const std::string &path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 random(std::random_device{}());
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, base) + "." + path.substr(base, kTemporaryNameKept) + "." + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name + ".part";
}

int write_whole_file(const std::string &path, std::string_view bytes, WriteCall write) {
  if (write == nullptr) write = ::write;
  if (path.empty()) return ENOENT;
  if (path.back() == '/') return EISDIR;
  OutputTarget target;
  int error = find_output_target(path, target);
  if (error != 0) return error;
  bool own = false;
  if (const std::optional<int> fd = open_special(target, own, error)) {
    if (*fd < 0) return error;
    error = write_all(*fd, bytes, write) ? 0 : errno;
    if (own && ::close(*fd) != 0 && error == 0) error = errno;
    return error;
  }
  return replace_file(target.path, bytes, write);
}

bool write_output(const Tool &tool, std::ostream &err, const std::string &path, std::string_view bytes,
                  WriteCall write) {
  const int error = write_whole_file(path, bytes, write);
  if (error != 0) file_error(tool, err, path, "write", error);
  return error == 0;
}

OutputFile::OutputFile(WriteCall write) : write_(write != nullptr ? write : ::write) {}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (fd_ >= 0) ::close(fd_);
  if (own_into_) ::close(into_);
}

int OutputFile::open(const std::string &path) {
  if (path.empty()) return ENOENT;
  path_ = path;
  if (path == "-") {
    into_ = descriptor_ = 1;
    return 0;
  }
  if (path.back() == '/') return EISDIR;
  OutputTarget target;
  int error = find_output_target(path, target);
  if (error != 0) return error;
  if (const std::optional<int> fd = open_special(target, own_into_, error)) {
    if (*fd < 0) return error;
    into_ = *fd;
    if (!own_into_) descriptor_ = *fd;
    return 0;
  }
  path_ = target.path;
  const std::size_t slash = path_.rfind('/');
  remove_stale_temporaries(slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash));
  fd_ = create_temporary_beside(path_, temporary_);
  if (fd_ < 0) {
    temporary_.clear();
    return errno;
  }
  return 0;
}

int OutputFile::fill_from(const std::string &file) {
  if (into_ >= 0) {
    source_ = file;
    return 0;
  }
  if (fd_ < 0 || temporary_.empty()) return EBADF;
  struct stat made {};
  if (write_ == ::write && ::fstat(fd_, &made) == 0) {
    // Marked and locked as the temporary it replaces, moved in, then given
    // the temporary's permissions and put on the disk: out of the folder
    // it came from first, where it keeps that folder's owner-only mode
    // whatever becomes of this run, and marked before it moves, so that a
    // run killed at any point leaves nothing a later run cannot remove.
    const int job = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (job >= 0 && ::fstat(job, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == made.st_dev &&
        ::flock(job, LOCK_EX | LOCK_NB) == 0 && ::fchmod(job, (st.st_mode & 0700) | kTemporaryMark) == 0 &&
        ::rename(file.c_str(), temporary_.c_str()) == 0) {
      ::close(std::exchange(fd_, job));
      return ::fchmod(job, made.st_mode & 07777) == 0 && ::fsync(job) == 0 ? 0 : errno;
    }
    if (job >= 0) ::close(job);
  }
  if (const int error = copy_into(file, fd_, write_)) return error;
  return ::fsync(fd_) == 0 ? 0 : errno;
}

int OutputFile::place() {
  if (into_ >= 0) {
    int error = source_.empty() ? EBADF : copy_into(source_, into_, write_);
    if (own_into_) {
      own_into_ = false;
      if (::close(into_) != 0 && error == 0) error = errno;
    }
    into_ = -1;
    return error;
  }
  return place_as(path_);
}

int OutputFile::place_as(const std::string &name) {
  if (into_ >= 0 || temporary_.empty()) return EINVAL;
  if (::rename(temporary_.c_str(), name.c_str()) != 0) return errno;
  temporary_.clear();
  unmark(fd_);
  sync_folder_of(name);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  return 0;
}

}  // namespace melv::tool
