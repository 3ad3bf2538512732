// Reading a tool's input, bounded, with the system's reason for every failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The limit as a person reads it: "64 MiB", "1 GiB", "1000 bytes".
std::string limit_text(std::uint64_t largest) {
  if (largest >= (std::uint64_t{1} << 30) && largest % (std::uint64_t{1} << 30) == 0)
    return std::to_string(largest >> 30) + " GiB";
  if (largest >= (std::uint64_t{1} << 20) && largest % (std::uint64_t{1} << 20) == 0)
    return std::to_string(largest >> 20) + " MiB";
  return std::to_string(largest) + (largest == 1 ? " byte" : " bytes");
}

}  // namespace

void open_standard_descriptors() {
  static constexpr struct {
    int fd;
    int access;  // the other way round from the descriptor's use
  } kStandard[] = {{STDIN_FILENO, O_WRONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_RDONLY}};
  for (const auto &s : kStandard) {
    if (::fcntl(s.fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open.
    const int fd = ::open("/dev/null", s.access | O_NOCTTY);
    if (fd >= 0 && fd != s.fd) {
      ::dup2(fd, s.fd);
      ::close(fd);
    }
  }
}

int input_error(const Tool &tool, std::ostream &err, std::string_view path, int error, std::uint64_t largest) {
  err << tool.name << ": " << display_name(path) << ": cannot read: " << std::strerror(error);
  if (error == EFBIG) err << " (more than " << limit_text(largest) << ")";
  if (error == ESPIPE) err << " (not a regular file)";
  err << '\n';
  return kExitFileError;
}

std::optional<std::string> read_input(const Tool &tool, std::ostream &err, const std::string &path,
                                      std::istream &standard_input, std::uint64_t largest, InputKind kind) {
  std::string bytes;
  int error = 0;
  if (path == "-" && &standard_input == &std::cin) {
    // Through the descriptor: std::cin reports a failed read as the end of
    // the input, and a tool would take what came before it as the whole.
    read_descriptor(STDIN_FILENO, bytes, error, largest);
  } else if (path == "-") {
    char chunk[65536];
    while (standard_input) {
      standard_input.read(chunk, sizeof chunk);
      const auto got = static_cast<std::size_t>(standard_input.gcount());
      if (got > largest - bytes.size()) {
        error = EFBIG;
        break;
      }
      bytes.append(chunk, got);
    }
    if (error == 0 && standard_input.bad()) error = EIO;
  } else {
    read_file(path, bytes, error, largest, kind);
  }
  if (error != 0) {
    input_error(tool, err, path, error, largest);
    return std::nullopt;
  }
  return bytes;
}

std::vector<std::pair<int, std::string>> data_lines(std::string_view text, char comment) {
  std::vector<std::pair<int, std::string>> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != comment) lines.emplace_back(number, std::move(line));
  }
  return lines;
}

LineRead read_line(int fd, std::string &line, std::size_t largest, int &error) {
  const auto wiped = [&line](LineRead result) {
    std::fill(line.begin(), line.end(), '\0');
    line.clear();
    return result;
  };
  line.clear();
  // A "\r" before the line's end is no part of the line: one byte more.
  for (bool any = false;;) {
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return wiped(LineRead::failed);
    }
    if (got == 0 && !any) return LineRead::none;
    if (got == 0 || byte == '\n') break;
    any = true;
    if (line.size() > largest) return wiped(LineRead::too_long);
    line += byte;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > largest ? wiped(LineRead::too_long) : LineRead::line;
}

bool read_file(const std::string &path, std::string &bytes, int &error, std::uint64_t largest, InputKind kind) {
  bytes.clear();
  // Non-blocking while its kind is unknown: a FIFO is not waited on.
  const int wait = kind == InputKind::regular_file ? O_NONBLOCK : 0;
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait)};
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    error = errno;
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
    return false;
  }
  if (!S_ISREG(status.st_mode) && kind == InputKind::regular_file) {
    error = ESPIPE;
    return false;
  }
  if (S_ISREG(status.st_mode)) {
    if (static_cast<std::uint64_t>(status.st_size) > largest) {
      error = EFBIG;
      return false;
    }
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  if (wait != 0) ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  return read_descriptor(file.fd, bytes, error, largest);
}

bool read_descriptor(int fd, std::string &bytes, int &error, std::uint64_t largest) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
    } else if (static_cast<std::uint64_t>(got) > largest - bytes.size()) {
      error = EFBIG;  // grown past the limit while read
    } else {
      bytes.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
  }
}

}  // namespace melv::tool
