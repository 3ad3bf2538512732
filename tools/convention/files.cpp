// Reading a tool's input with the system's reason for every failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

std::optional<std::string> read_input(const Tool &tool, std::ostream &err, const std::string &path,
                                      std::istream &standard_input) {
  if (path == "-") {
    std::string bytes((std::istreambuf_iterator<char>(standard_input)), std::istreambuf_iterator<char>());
    if (standard_input.bad()) {
      file_error(tool, err, path, "read", EIO);
      return std::nullopt;
    }
    return bytes;
  }
  std::string bytes;
  int error = 0;
  if (!read_file(path, bytes, error)) {
    file_error(tool, err, path, "read", error);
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

bool read_file(const std::string &path, std::string &bytes, int &error) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    error = errno;
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
    return false;
  }
  bytes.clear();
  if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace melv::tool
