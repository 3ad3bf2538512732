// Reading the stream a window at a time (see input_window.hpp).
#include "input_window.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>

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

// Reads a chunk of a descriptor, the system's error number kept.
long read_chunk_of(int fd, char *chunk, std::size_t size, int &read_error) {
  for (;;) {
    const ssize_t got = ::read(fd, chunk, size);
    if (got >= 0 || errno != EINTR) {
      if (got < 0) read_error = errno;
      return got;
    }
  }
}

}  // namespace

InputWindow::~InputWindow() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputWindow::use(int fd, int &error) {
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
    // A pipe or device: copied into a file that can be read at any offset.
    return copy(
        [fd](char *chunk, std::size_t size, int &read_error) { return read_chunk_of(fd, chunk, size, read_error); },
        error);
  }
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    error = errno;
    return false;
  }
  size_ = cut_ = static_cast<std::uint64_t>(status.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool InputWindow::copy(const std::function<long(char *, std::size_t, int &)> &read_chunk, int &error) {
  Descriptor file{temporary_file(error)};
  if (file.fd < 0) return false;
  char chunk[65536];
  std::uint64_t copied = 0;
  for (;;) {
    int read_error = 0;
    const long got = read_chunk(chunk, sizeof chunk, read_error);
    if (got < 0) {
      error = read_error != 0 ? read_error : EIO;
      return false;
    }
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > largest_copy_ - copied) {
      error = EFBIG;  // the unlinked copy goes with its descriptor
      return false;
    }
    copied += static_cast<std::uint64_t>(got);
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
  return use(file.fd, error);
}

bool InputWindow::open_file(const std::string &path, int &error) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    error = errno;
    return false;
  }
  return use(file.fd, error);
}

bool InputWindow::open_stream(std::istream &in, int &error) {
  // std::cin says no more of a failed read than that it failed: the
  // process's standard input is read through its descriptor, so a closed
  // one is refused with the system's reason.
  if (&in == &std::cin) {
    const auto read_input = [](char *chunk, std::size_t size, int &read_error) {
      return read_chunk_of(STDIN_FILENO, chunk, size, read_error);
    };
    return copy(read_input, error);
  }
  return copy(
      [&in](char *chunk, std::size_t size, int &) -> long {
        if (!in) return 0;
        in.read(chunk, static_cast<std::streamsize>(size));
        return in.bad() ? -1 : static_cast<long>(in.gcount());
      },
      error);
}

std::size_t InputWindow::read_at(std::uint8_t *into, std::uint64_t offset, std::size_t length) const {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd_, into + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Bytes InputWindow::read(Window &window, std::uint64_t offset, std::size_t length) {
  if (offset >= size_) return {};
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  if (offset >= window.offset && offset - window.offset + length <= window.size)
    return Bytes(window.bytes.get() + (offset - window.offset), length);
  std::size_t got = 0;
  const std::uint8_t *bytes = nullptr;
  if (length > read_window_) {
    if (length > window.long_capacity) window.long_bytes.reset(new std::uint8_t[window.long_capacity = length]);
    got = read_at(window.long_bytes.get(), offset, length);
    bytes = window.long_bytes.get();
  } else {
    // Not cleared: every byte handed out is read from the file first.
    if (!window.bytes)
      window.bytes.reset(new std::uint8_t[window.capacity = static_cast<std::size_t>(std::min<std::uint64_t>(read_window_, size_))]);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(window.capacity, size_ - offset));
    window.size = got = read_at(window.bytes.get(), offset, want);
    window.offset = offset;
    bytes = window.bytes.get();
  }
  if (got < length) {
    // The file ends before the size it was opened with.
    struct stat status {};
    cut_ = std::min(cut_, offset + got);
    if (::fstat(fd_, &status) == 0) cut_ = std::min(cut_, static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
    return Bytes(bytes, got);
  }
  return Bytes(bytes, length);
}

}  // namespace melv::dump
