// The tools' one reader of outside files: a file, a pipe or device, or the
// standard input is read whole up to the tool's limit and no further, a
// reader that needs a regular file refuses anything else at once, and each
// refusal is one message with the system's reason; a line is read to its
// end and no further.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "fresh_root.hpp"
#include "plat/files.h"
#include "tool_convention.hpp"

namespace {
namespace input_files_test {

namespace tool = melv::tool;
using melv::test::root;

constexpr tool::Tool kTool{"demo", "usage: demo FILE\n"};

// A tool that names no limit of its own reads as much as the platform
// layer reads whole of a file.
static_assert(tool::kLargestInput == PLAT_LARGEST_READ_FILE);

TEST(ToolInputs, ReadUpToTheLimitAndRefusedPastIt) {
  constexpr std::uint64_t kLimit = 100;
  melv::test::write_file("at-limit", std::string(kLimit, 'a'));
  melv::test::write_file("past-limit", std::string(kLimit + 1, 'b'));
  std::filesystem::create_directories(root() / "folder");
  ASSERT_EQ(::mkfifo((root() / "fifo").c_str(), 0600), 0);
  const std::string fifo = (root() / "fifo").string();
  struct Case {
    const char *what;
    std::string path;
    std::string standard_input;
    tool::InputKind kind;
    std::string bytes;    // what is read, when it is
    const char *message;  // else the one message's end
  };
  const Case cases[] = {
      {"a file at the limit", (root() / "at-limit").string(), "", tool::InputKind::any, std::string(kLimit, 'a'), nullptr},
      {"a file past the limit", (root() / "past-limit").string(), "", tool::InputKind::any, "",
       "past-limit: cannot read: File too large (more than 100 bytes)"},
      {"the standard input at the limit", "-", std::string(kLimit, 'c'), tool::InputKind::regular_file,
       std::string(kLimit, 'c'), nullptr},
      {"the standard input past the limit", "-", std::string(kLimit + 1, 'd'), tool::InputKind::regular_file, "",
       "(standard input): cannot read: File too large (more than 100 bytes)"},
      {"an endless device", "/dev/zero", "", tool::InputKind::any, "",
       "/dev/zero: cannot read: File too large (more than 100 bytes)"},
      {"a device where a regular file is needed", "/dev/zero", "", tool::InputKind::regular_file, "",
       "/dev/zero: cannot read: Illegal seek (not a regular file)"},
      {"a FIFO with no writer where a regular file is needed", fifo, "", tool::InputKind::regular_file, "",
       "fifo: cannot read: Illegal seek (not a regular file)"},
      {"a folder", (root() / "folder").string(), "", tool::InputKind::any, "", "folder: cannot read: Is a directory"},
      {"a missing file", (root() / "missing").string(), "", tool::InputKind::regular_file, "",
       "missing: cannot read: No such file or directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.standard_input);
    std::ostringstream err;
    const std::optional<std::string> got = tool::read_input(kTool, err, c.path, in, kLimit, c.kind);
    if (c.message == nullptr) {
      ASSERT_TRUE(got.has_value()) << err.str();
      EXPECT_EQ(*got, c.bytes);
      EXPECT_EQ(err.str(), "");
      continue;
    }
    EXPECT_FALSE(got.has_value());
    const std::string message = err.str();
    EXPECT_EQ(message.rfind("demo: ", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find(std::string(c.message) + "\n"), std::string::npos) << message;
  }
  // The helpers' reader says the same with the error number.
  std::string bytes = "earlier";
  int error = 0;
  EXPECT_FALSE(tool::read_file("/dev/zero", bytes, error, kLimit));
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(bytes, "") << "nothing of a refused input is kept";
  EXPECT_FALSE(tool::read_file(fifo, bytes, error, kLimit, tool::InputKind::regular_file));
  EXPECT_EQ(error, ESPIPE);
}

// The process's own standard input: what a pipe carries is read whole,
// and a read that fails (a folder in its place) is reported as the failure
// it is, never taken for the end of the input.
TEST(ToolInputs, TheStandardInputsReadErrorsAreReported) {
  std::filesystem::create_directories(root() / "folder");
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const auto read_with_input = [&](int fd, std::ostringstream &err) {
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    std::optional<std::string> got = tool::read_input(kTool, err, "-", std::cin, 100);
    ::dup2(saved, STDIN_FILENO);
    std::cin.clear();
    return got;
  };
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::write(pipe_ends[1], "piped", 5), 5);
  ::close(pipe_ends[1]);
  std::ostringstream piped_err;
  EXPECT_EQ(read_with_input(pipe_ends[0], piped_err), std::optional<std::string>("piped")) << piped_err.str();

  std::ostringstream err;
  EXPECT_EQ(read_with_input(::open((root() / "folder").c_str(), O_RDONLY | O_DIRECTORY), err), std::nullopt);
  EXPECT_EQ(err.str(), "demo: (standard input): cannot read: Is a directory\n");
  ::close(saved);
}

// One line of a secret or a value, as melvjc reads it: no further than its
// end or one byte past the limit, whatever follows (an endless device), and
// nothing of it kept unless it is a whole line within the limit.
TEST(ToolInputs, OneLineIsReadUpToItsEndAndTheLimit) {
  constexpr std::size_t kLimit = 8;
  struct Case {
    const char *what;
    std::string input;
    tool::LineRead read;
    std::string line;
    std::string left;  // what stays unread
  };
  const Case cases[] = {
      {"no input", "", tool::LineRead::none, "", ""},
      {"a line", "1234\nnext\n", tool::LineRead::line, "1234", "next\n"},
      {"a line of a terminal's end", "1234\r\nnext", tool::LineRead::line, "1234", "next"},
      {"the last line without its end", "1234", tool::LineRead::line, "1234", ""},
      {"an empty line given on purpose", "\nnext", tool::LineRead::line, "", "next"},
      {"a line at the limit", "12345678\r\n", tool::LineRead::line, "12345678", ""},
      {"a line past the limit", "123456789\nnext", tool::LineRead::too_long, "", "next"},
      {"bytes without end", std::string(4096, '\0'), tool::LineRead::too_long, "", std::string(4096 - kLimit - 2, '\0')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::close(ends[1]);
    std::string line = "earlier";
    int error = 0;
    EXPECT_EQ(tool::read_line(ends[0], line, kLimit, error), c.read);
    EXPECT_EQ(line, c.line);
    std::string left(c.input.size(), '\0');
    left.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(ends[0], left.data(), left.size()), 0)));
    EXPECT_EQ(left, c.left) << "read no further than needed";
    ::close(ends[0]);
  }
  // A read that fails is no line, and says why.
  const int folder = ::open(root().c_str(), O_RDONLY | O_DIRECTORY);
  std::string line = "earlier";
  int error = 0;
  EXPECT_EQ(tool::read_line(folder, line, kLimit, error), tool::LineRead::failed);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(line, "");
  ::close(folder);
}

}  // namespace input_files_test
}  // namespace
