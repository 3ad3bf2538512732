// The run's MELV file (see job_output.hpp).
#include "job_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace melv::print {

namespace {

constexpr int kNameTries = 100;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string FolderOf(const std::string &path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Makes a new file of a random name beside the final one → its descriptor,
// -1 with errno.
int CreateBeside(const std::string &path, std::string &name) {
  std::random_device random;
  const std::filesystem::path final(path);
  for (int i = 0; i < kNameTries; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    name = (final.parent_path() / ("." + final.filename().string() + suffix)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Flushes a folder's entries to the disk (the rename's).
void SyncFolder(const std::string &folder) {
  const Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

OutputFile::OutputFile(OutputWrite write) : write_(write != nullptr ? write : ::write) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::create(const std::string &path, const std::string &input, std::string &why) {
  struct stat target {}, source {};
  if (::stat(path.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) {
      why = std::strerror(EISDIR);
      return false;
    }
    if (input != "-" && ::stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino) {
      why = "it is the input";
      return false;
    }
  }
  std::string name;
  fd_ = CreateBeside(path, name);
  if (fd_ < 0) {
    why = std::strerror(errno);
    return false;
  }
  temporary_ = name;
  return true;
}

bool OutputFile::move_in(const std::string &job_file) {
  struct stat made {};
  if (write_ != ::write || ::fstat(fd_, &made) != 0) return false;
  const Descriptor job{::open(job_file.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (job.fd < 0 || ::fstat(job.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != made.st_dev) return false;
  // On the disk before it takes the temporary's name; it keeps the
  // temporary's permissions, not the spooler's.
  return ::fchmod(job.fd, made.st_mode & 07777) == 0 && ::fsync(job.fd) == 0 &&
         ::rename(job_file.c_str(), temporary_.c_str()) == 0;
}

bool OutputFile::fill_from(const std::string &job_file, int &error) {
  if (fd_ < 0) {
    error = EBADF;
    return false;
  }
  if (move_in(job_file)) {
    error = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    return error == 0;
  }
  const Descriptor job{::open(job_file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (job.fd < 0) {
    error = errno;
    return false;
  }
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(job.fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write_(fd_, chunk + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error = put < 0 ? errno : EIO;
        return false;
      }
      done += put;
    }
  }
  const int fd = fd_;
  fd_ = -1;
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  error = synced != 0 ? synced : closed;
  return error == 0;
}

bool OutputFile::move_to(const std::string &name, int &error) {
  if (temporary_.empty() || ::rename(temporary_.c_str(), name.c_str()) != 0) {
    error = temporary_.empty() ? ENOENT : errno;
    return false;
  }
  temporary_.clear();
  SyncFolder(FolderOf(name));
  return true;
}

OutputFolder::~OutputFolder() {
  if (!made_.empty()) ::rmdir(made_.c_str());
}

bool OutputFolder::create(const std::string &path, int &error) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  std::filesystem::create_directories(path, ec);
  if (!ec && !std::filesystem::is_directory(path, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    error = ec.value();
    return false;
  }
  if (!existed) made_ = path;
  return true;
}

}  // namespace melv::print
