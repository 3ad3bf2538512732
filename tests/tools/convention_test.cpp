// The convention every tool follows: argument forms through getopt_long, the
// answers to --help and --version, usage errors, the standard descriptors
// open from the start, input bytes escaped in messages, and the files a
// tool makes in a machine's folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_convention.hpp"

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{"demo", "usage: demo [--flag] [--value V] FILE\n"};
constexpr tool::OptionRow kOptions[] = {{"flag", 'f', false}, {"value", 'v', true}};

struct Parsed {
  std::optional<int> done;
  tool::Arguments arguments;
  std::string out;
  std::string err;
};

Parsed parse(const std::vector<std::string> &args, tool::Operands order = tool::Operands::anywhere) {
  Parsed p;
  std::ostringstream out, err;
  p.done = tool::parse_arguments(kTool, kOptions, args, p.arguments, out, err, order);
  p.out = out.str();
  p.err = err.str();
  return p;
}

// Every accepted form gives the same options and operands.
TEST(ToolConvention, ArgumentForms) {
  const std::vector<std::vector<std::string>> forms = {
      {"--flag", "--value=3", "file"}, {"--flag", "--value", "3", "file"}, {"-f", "-v", "3", "file"}, {"-fv3", "file"},
      {"file", "--value", "3", "-f"},  {"--fl", "--val=3", "file"},
  };
  for (const auto &form : forms) {
    const Parsed p = parse(form);
    SCOPED_TRACE(form.front());
    ASSERT_FALSE(p.done) << p.err;
    EXPECT_TRUE(p.arguments.has("flag"));
    ASSERT_NE(p.arguments.value("value"), nullptr);
    EXPECT_EQ(*p.arguments.value("value"), "3");
    EXPECT_EQ(p.arguments.operands, std::vector<std::string>{"file"});
  }
  // "-" is an operand; "--" ends the options; the last of a repeated value counts.
  const Parsed p = parse({"-", "--value=1", "--value=2", "--", "--flag"});
  ASSERT_FALSE(p.done);
  EXPECT_EQ(p.arguments.operands, (std::vector<std::string>{"-", "--flag"}));
  EXPECT_FALSE(p.arguments.has("flag"));
  EXPECT_EQ(*p.arguments.value("value"), "2");
  EXPECT_EQ(p.arguments.options.size(), 2u);
  // A command word ends the options when asked.
  const Parsed command = parse({"-f", "add", "--value", "1"}, tool::Operands::stop_at_first);
  ASSERT_FALSE(command.done);
  EXPECT_TRUE(command.arguments.has("flag"));
  EXPECT_EQ(command.arguments.operands, (std::vector<std::string>{"add", "--value", "1"}));
}

TEST(ToolConvention, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  const std::string hint = "\n(try 'demo --help')\n";
  const Case cases[] = {
      {{"--help"}, 0, kTool.usage, ""},
      {{"x", "-h", "--bogus"}, 0, kTool.usage, ""},
      {{"--version"}, 0, tool::version_text(kTool) + "\n", ""},
      {{"--bogus"}, 2, "", "demo: unknown option '--bogus'" + hint},
      {{"--bogus=1"}, 2, "", "demo: unknown option '--bogus'" + hint},
      {{"-q"}, 2, "", "demo: unknown option '-q'" + hint},
      {{"--value"}, 2, "", "demo: option '--value' needs a value" + hint},
      {{"-v"}, 2, "", "demo: option '-v' needs a value" + hint},
      {{"--flag=1"}, 2, "", "demo: option '--flag' takes no value" + hint},
      {{"--help=1"}, 2, "", "demo: option '--help' takes no value" + hint},
      {{"--\x1b[2J"}, 2, "", "demo: unknown option '--\\x1b[2J'" + hint},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.front());
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.done);
    EXPECT_EQ(*p.done, c.code);
    EXPECT_EQ(p.out, c.out);
    EXPECT_EQ(p.err, c.err);
  }
  EXPECT_EQ(tool::version_text(kTool).rfind("demo (Kestro MELV driver) ", 0), 0u);
}

// A standard descriptor its parent left closed is open once a tool has
// started, the other way round: the next file the tool opens takes another
// number, and a read of the input or a write of an output fails as on a
// closed descriptor.
TEST(ToolConvention, ClosedStandardDescriptorsAreOpenedOnNothing) {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    SCOPED_TRACE(fd);
    const int saved = ::dup(fd);
    ASSERT_GE(saved, 0);
    ::close(fd);
    const Parsed p = parse({"file"});
    const int opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    char byte = 0;
    const ssize_t used = fd == STDIN_FILENO ? ::read(fd, &byte, 1) : ::write(fd, "x", 1);
    const int error = errno;
    // Put back before anything is reported; a file that took the number goes with it.
    if (opened > STDERR_FILENO) ::close(opened);
    ::dup2(saved, fd);
    ::close(saved);
    EXPECT_FALSE(p.done) << p.err;
    EXPECT_GT(opened, STDERR_FILENO);
    EXPECT_EQ(used, -1);
    EXPECT_EQ(error, EBADF);
  }
}

// Data files' lines keep their numbers, lose a CR, and leave out empty and
// comment lines; a last line without its line break still counts.
TEST(ToolConvention, DataLines) {
  using Lines = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(tool::data_lines("", '#'), Lines{});
  EXPECT_EQ(tool::data_lines("a\tb\r\n\n# note\r\nc", '#'), (Lines{{1, "a\tb"}, {4, "c"}}));
  EXPECT_EQ(tool::data_lines("\r\n x # kept\n;x\n", ';'), (Lines{{2, " x # kept"}}));
}

TEST(ToolConvention, EscapedInput) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac",
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac"},  // valid UTF-8 stays
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                    // a C1 control
      {"\xe9t\xe9", "\\xe9t\\xe9"},         // Latin-1 bytes
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong form
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xf0\x9f\x98", "\\xf0\\x9f\\x98"},  // cut short
  };
  for (const Case &c : cases) EXPECT_EQ(tool::escaped(c.bytes), c.shown);
  EXPECT_EQ(tool::display_name("-"), "(standard input)");
}

// A file a tool writes where the platform keeps a machine is its own new
// file whatever lay there: never written through a link or a second name
// (which may reach a file out of the machine), never waiting on a FIFO.
TEST(ToolConvention, AnOwnerFileIsWrittenAsItsOwnFile) {
  namespace fs = std::filesystem;
  std::string made = (fs::temp_directory_path() / "melvowner.XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const fs::path folder = made;
  const fs::path outside = folder / "outside";
  const struct {
    const char *what;
    void (*plant)(const fs::path &to, const fs::path &at);
  } cases[] = {
      {"nothing", [](const fs::path &, const fs::path &) {}},
      {"a file", [](const fs::path &, const fs::path &at) { std::ofstream(at) << "old bytes, longer than the new"; }},
      {"a hard link", [](const fs::path &to, const fs::path &at) { fs::create_hard_link(to, at); }},
      {"a link", [](const fs::path &to, const fs::path &at) { fs::create_symlink(to, at); }},
      {"a FIFO", [](const fs::path &, const fs::path &at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = folder / "driver.ini";
    fs::remove(file);
    std::ofstream(outside, std::ios::trunc) << "outside";
    c.plant(outside, file);
    EXPECT_EQ(tool::write_owner_file(file.string(), "new"), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "outside");
  }
  fs::remove_all(folder);
}

}  // namespace
