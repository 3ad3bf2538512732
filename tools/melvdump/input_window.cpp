// Mapping the stream and letting the decoded part go.
#include "input_window.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace melv::dump {

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// An unlinked file in the temporary folder, open for reading and writing.
int temporary_file(int &error) {
  const char *folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without O_TMPFILE: a named file removed at once.
  std::string name = std::string(folder) + "/melvdump-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

InputWindow::~InputWindow() {
  if (base_ != nullptr) ::munmap(base_, size_);
  if (fd_ >= 0) ::close(fd_);
}

bool InputWindow::map(int fd, int &error) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = errno;
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    // A pipe or device: copied into a file that can be mapped.
    return copy_and_map(
        [fd](char *chunk, std::size_t size, int &read_error) -> long {
          for (;;) {
            const ssize_t got = ::read(fd, chunk, size);
            if (got >= 0 || errno != EINTR) {
              if (got < 0) read_error = errno;
              return got;
            }
          }
        },
        error);
  }
  size_ = static_cast<std::size_t>(status.st_size);
  if (size_ == 0) return true;
  void *mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    error = errno;
    size_ = 0;
    return false;
  }
  ::madvise(mapped, size_, MADV_SEQUENTIAL);
  base_ = mapped;
  // Kept for read(); without it, read() serves the mapping.
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return true;
}

bool InputWindow::copy_and_map(const std::function<long(char *, std::size_t, int &)> &read_chunk, int &error) {
  Descriptor file{temporary_file(error)};
  if (file.fd < 0) return false;
  char chunk[65536];
  for (;;) {
    int read_error = 0;
    const long got = read_chunk(chunk, sizeof chunk, read_error);
    if (got < 0) {
      error = read_error != 0 ? read_error : EIO;
      return false;
    }
    if (got == 0) break;
    for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
      const ssize_t put = ::write(file.fd, chunk + done, static_cast<std::size_t>(got) - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        error = errno;
        return false;
      }
      done += static_cast<std::size_t>(put);
    }
  }
  return map(file.fd, error);
}

bool InputWindow::open_file(const std::string &path, int &error) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    error = errno;
    return false;
  }
  return map(file.fd, error);
}

bool InputWindow::open_stream(std::istream &in, int &error) {
  return copy_and_map(
      [&in](char *chunk, std::size_t size, int &) -> long {
        if (!in) return 0;
        in.read(chunk, static_cast<std::streamsize>(size));
        return in.bad() ? -1 : static_cast<long>(in.gcount());
      },
      error);
}

Bytes InputWindow::read(std::uint64_t offset, std::size_t length) {
  reading_ = true;
  if (offset >= size_) return {};
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  if (offset >= window_offset_ && offset - window_offset_ + length <= window_size_)
    return Bytes(window_.get() + (offset - window_offset_), length);
  if (fd_ < 0 || length > read_window_) return bytes().subspan(static_cast<std::size_t>(offset), length);
  // Not cleared: every byte handed out is read from the file first.
  if (!window_) window_.reset(new std::uint8_t[window_capacity_ = std::min<std::size_t>(read_window_, size_)]);
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(window_capacity_, size_ - offset));
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd_, window_.get() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  window_offset_ = offset;
  window_size_ = got;
  // A file that no longer gives its bytes is read as mapped, as it was.
  if (got < length) return bytes().subspan(static_cast<std::size_t>(offset), length);
  return Bytes(window_.get(), length);
}

void InputWindow::populate_ahead(std::uint64_t offset) {
  // Mapped in ahead of the decoder a stretch at a time: one call fills the
  // page tables of many pages, where faulting each page in on its first
  // read costs a trap per page.
  const std::uint64_t ahead = release_step_ / 2;
  if (reading_ || offset + ahead / 2 < populated_ || populated_ >= size_) return;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t from = std::max(populated_, offset) / page * page;
  const std::uint64_t to = std::min<std::uint64_t>(offset + ahead, size_);
#ifdef MADV_POPULATE_READ
  // Advice only: a kernel without it leaves the pages to fault in.
  if (to > from) ::madvise(static_cast<std::uint8_t *>(base_) + from, static_cast<std::size_t>(to - from), MADV_POPULATE_READ);
#endif
  populated_ = to;
}

void InputWindow::release_before(std::uint64_t offset) {
  if (base_ == nullptr) return;
  populate_ahead(offset);
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // Half a step behind the decoder stays mapped in, so a header it looks at
  // again costs no read from the file.
  const std::uint64_t margin = release_step_ / 2;
  if (offset < released_ + release_step_ + margin) return;
  std::uint64_t end = std::min<std::uint64_t>(offset - margin, size_) / page * page;
  if (end <= released_) return;
  ::madvise(static_cast<std::uint8_t *>(base_) + released_, static_cast<std::size_t>(end - released_), MADV_DONTNEED);
  released_ = end;
}

}  // namespace melv::dump
