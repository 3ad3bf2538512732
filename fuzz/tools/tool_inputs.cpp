// Outside bytes through the tools' bounded reader and melvdump's window: a
// file, the standard input and a copy of a stream are read whole up to a
// limit and refused past it with one message; one line (a value melvjc
// reads) is read to its end and no further, or refused past the limit with
// nothing kept; the window hands out the file's own bytes whatever it is
// asked, and a file cut while it is read gives fewer bytes, never others,
// and a decoding through it ends.
//
// The input: a byte for the limit, one for the reader's kind, one for the
// window's size, one for where the file is cut, then the content; the
// content's bytes also say which pieces the window is asked for.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "input_window.hpp"
#include "model.hpp"
#include "tool_convention.hpp"

namespace {

constexpr melv::tool::Tool kTool{"fuzz", "usage: fuzz\n"};

// Where the files go: the run's state root (scripts/fuzz makes one in RAM).
const std::string &file_path() {
  static const std::string path = [] {
    const char *folder = std::getenv("MELVPLAT_ROOT");
    return std::string(folder && *folder ? folder : "/tmp") + "/tool_input." + std::to_string(::getpid());
  }();
  return path;
}

bool put(const std::string &path, const std::string &bytes) {
  return melv::tool::write_whole_file(path, bytes) == 0;
}

// A refusal is one line that names the limit.
void check_refusal(const std::string &message) {
  if (message.empty() || message.find('\n') != message.size() - 1 || message.find("(more than ") == std::string::npos)
    __builtin_trap();
}

void check_reader(const std::string &content, std::uint64_t limit, melv::tool::InputKind kind) {
  const bool fits = content.size() <= limit;
  for (const bool from_file : {false, true}) {
    std::istringstream in(content);
    std::ostringstream err;
    const auto got = melv::tool::read_input(kTool, err, from_file ? file_path() : "-", in, limit, kind);
    if (got.has_value() != fits || (got && *got != content)) __builtin_trap();
    if (!got) check_refusal(err.str());
  }
  std::istringstream in(content);
  melv::dump::InputWindow copy(melv::dump::InputWindow::kReadWindow, limit);
  int error = 0;
  if (copy.open_stream(in, error) != fits || (!fits && error != EFBIG)) __builtin_trap();
  if (fits && (copy.size() != content.size() || copy.read(0, content.size()).size() != content.size())) __builtin_trap();
}

// One line of the content read from a descriptor, as the standard input.
void check_line(const std::string &content, std::size_t limit) {
  const int fd = ::memfd_create("line", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0)
    __builtin_trap();
  std::string line = "earlier";
  int error = 0;
  const melv::tool::LineRead read = melv::tool::read_line(fd, line, limit, error);
  const auto taken = static_cast<std::size_t>(::lseek(fd, 0, SEEK_CUR));
  ::close(fd);
  const std::size_t end = std::min(content.find('\n'), content.size());
  std::string expected = content.substr(0, end);
  if (!expected.empty() && expected.back() == '\r') expected.pop_back();
  if (content.empty()) {
    if (read != melv::tool::LineRead::none || !line.empty() || taken != 0) __builtin_trap();
  } else if (expected.size() <= limit) {
    if (read != melv::tool::LineRead::line || line != expected || taken != std::min(end + 1, content.size()))
      __builtin_trap();
  } else if (read != melv::tool::LineRead::too_long || !line.empty() || taken > limit + 2) {
    __builtin_trap();
  }
}

// Reads pieces of the file through a window, cutting it half-way.
void check_window(const std::string &content, std::size_t window_size, std::uint64_t cut_at) {
  melv::dump::InputWindow window(window_size);
  int error = 0;
  if (!window.open_file(file_path(), error) || window.size() != content.size()) __builtin_trap();
  const std::uint8_t *asks = reinterpret_cast<const std::uint8_t *>(content.data());
  const std::size_t pairs = std::min<std::size_t>(content.size() / 2, 64);
  for (std::size_t i = 0; i < pairs; ++i) {
    if (i == pairs / 2 && ::truncate(file_path().c_str(), static_cast<off_t>(cut_at)) != 0) __builtin_trap();
    const std::uint64_t offset = (asks[2 * i] * 131u) % (content.size() + 2);
    const std::size_t length = (asks[2 * i + 1] * 7u) % (2 * window_size + 3);
    const melv::dump::Bytes got = window.read(offset, length);
    const std::size_t most = offset < content.size() ? std::min<std::size_t>(length, content.size() - offset) : 0;
    if (got.size() > most) __builtin_trap();
    if (got.size() && std::string(reinterpret_cast<const char *>(got.data()), got.size()) != content.substr(offset, got.size()))
      __builtin_trap();
    if (got.size() < most && window.cut() >= content.size()) __builtin_trap();
  }
  // A decoding through the window of a file cut meanwhile ends.
  melv::dump::Options options;
  options.read = [&window](std::uint64_t offset, std::size_t length) { return window.read(offset, length); };
  melv::dump::Sink none;
  melv::dump::decode_stream(window.size(), options, none);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const std::uint64_t limit = std::uint64_t{data[0]} * 13;
  const auto kind = data[1] & 1 ? melv::tool::InputKind::regular_file : melv::tool::InputKind::any;
  const std::size_t window_size = 1 + data[2];
  const std::string content(reinterpret_cast<const char *>(data) + 4, size - 4);
  const std::uint64_t cut_at = content.empty() ? 0 : (data[3] * 257u) % content.size();
  if (!put(file_path(), content)) return 0;
  check_reader(content, limit, kind);
  check_line(content, static_cast<std::size_t>(limit));
  check_window(content, window_size, cut_at);
  ::unlink(file_path().c_str());
  return 0;
}
