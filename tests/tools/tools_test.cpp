// Every user tool run as a program, the way a newcomer meets it: the same
// answers to --help, --version and an unknown option, and for a file that is
// missing, a folder, empty or random bytes the exit code of the convention
// and a message that names the tool and the file. A state root that is no
// folder is reported by every tool that needs one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::root;
using melv::test::run_program;

// How a tool is given the file the bad-input cases are about: its arguments
// for a path, set up in the test's root.
using ArgumentsFor = std::function<std::vector<std::string>(const std::string &path)>;

struct UserTool {
  const char *name;
  const char *program;
  ArgumentsFor arguments;  // empty: the tool reads no file
  // Exit codes for a missing file, a folder, an empty file, random bytes.
  int missing, folder, empty, random;
};

// melv-modelgen reads a folder of data files: the case's file stands in for
// one of them in a copy of the model's data.
std::vector<std::string> modelgen_arguments(const std::string &path) {
  const fs::path data = root() / "model";
  fs::remove_all(data);
  fs::copy(MELV_MODEL_DATA, data, fs::copy_options::recursive);
  fs::remove(data / "items.tsv");
  if (fs::exists(path)) fs::copy(path, data / "items.tsv", fs::copy_options::recursive);
  return {data.string(), (root() / "generated").string()};
}

// melv-pagegen reads the model's data and a string table: the case's file
// stands in for the string table.
std::vector<std::string> pagegen_arguments(const std::string &path) {
  return {MELV_MODEL_DATA, path, (root() / "pages.mrc").string()};
}

const std::vector<UserTool> &user_tools() {
  static const std::vector<UserTool> tools = {
      {"melvdesc", MELV_TOOL_MELVDESC, [](const std::string &path) { return std::vector<std::string>{path}; }, 3, 3, 1,
       1},
      {"melvdump", MELV_TOOL_MELVDUMP,
       [](const std::string &path) {
         return std::vector<std::string>{"--check", path};
       },
       3, 3, 1, 1},
      {"melvspool", MELV_TOOL_MELVSPOOL,
       [](const std::string &path) {
         return std::vector<std::string>{"add", "P", "--driver-dir", MELV_SPOOL_DRIVER, "--devmode", path};
       },
       3, 3, 1, 1},
      {"melvres", MELV_TOOL_MELVRES,
       [](const std::string &path) {
         return std::vector<std::string>{
             "-l", "0x411", "--image", (root() / "out.bin").string(), "--source", (root() / "out.c").string(), path};
       },
       3, 3, 0, 1},
      {"melv-modelgen", MELV_TOOL_MODELGEN, modelgen_arguments, 3, 3, 1, 1},
      {"melvprint", MELV_TOOL_MELVPRINT,
       [](const std::string &path) {
         return std::vector<std::string>{"--out", (root() / "out.melv").string(), path};
       },
       3, 3, 1, 1},
      {"melv-platform-info", MELV_TOOL_PLATFORM_INFO, nullptr, 0, 0, 0, 0},
      {"melvjc", MELV_TOOL_MELVJC, nullptr, 0, 0, 0, 0},
      {"melvset", MELV_TOOL_MELVSET, nullptr, 0, 0, 0, 0},
      {"melvpages", MELV_TOOL_MELVPAGES, nullptr, 0, 0, 0, 0},
      {"melv-pagegen", MELV_TOOL_PAGEGEN, pagegen_arguments, 3, 3, 1, 1},
      {"melvshot", MELV_TOOL_MELVSHOT,
       [](const std::string &path) {
         return std::vector<std::string>{path, "1", (root() / "out.png").string()};
       },
       3, 3, 3, 3},
  };
  return tools;
}

// Bytes no tool can take for its input, the same on every run.
std::string random_bytes() {
  std::string bytes;
  std::uint32_t state = 0x2545F491u;
  for (int i = 0; i < 4096; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(UserTools, HelpVersionAndUnknownOptions) {
  for (const UserTool &t : user_tools()) {
    SCOPED_TRACE(t.name);
    const Finished help = run_program(t.program, {"--help"});
    EXPECT_EQ(help.code(), 0) << help.err;
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + t.name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run_program(t.program, {"-h"}).out, help.out);

    const Finished version = run_program(t.program, {"--version"});
    EXPECT_EQ(version.code(), 0);
    EXPECT_EQ(version.out, std::string(t.name) + " (Kestro MELV driver) " MELV_DRIVER_VERSION_TEXT "\n");

    const Finished unknown = run_program(t.program, {"--no-such-option"});
    EXPECT_EQ(unknown.code(), 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              std::string(t.name) + ": unknown option '--no-such-option'\n(try '" + t.name + " --help')\n");
  }
}

TEST(UserTools, BadFilesGetTheConventionsExitAndANamedMessage) {
  melv::test::write_file("inputs/empty", "");
  melv::test::write_file("inputs/random", random_bytes());
  fs::create_directories(root() / "inputs/folder");
  struct Input {
    const char *what;
    std::string path;
    int UserTool::*code;
  };
  const Input inputs[] = {
      {"a missing file", (root() / "inputs/missing").string(), &UserTool::missing},
      {"a folder", (root() / "inputs/folder").string(), &UserTool::folder},
      {"an empty file", (root() / "inputs/empty").string(), &UserTool::empty},
      {"random bytes", (root() / "inputs/random").string(), &UserTool::random},
  };
  for (const UserTool &t : user_tools()) {
    if (!t.arguments) continue;
    for (const Input &input : inputs) {
      SCOPED_TRACE(std::string(t.name) + " given " + input.what);
      const std::vector<std::string> args = t.arguments(input.path);
      const Finished run = run_program(t.program, args);
      EXPECT_EQ(run.code(), t.*input.code) << run.err;
      if (t.*input.code == 0) continue;
      // The message names the tool first, then the file (the copy under its
      // data-file name for melv-modelgen).
      EXPECT_EQ(run.err.rfind(std::string(t.name) + ": ", 0), 0u) << run.err;
      const std::string file = std::string(t.name) == "melv-modelgen" ? "/model/items.tsv" : input.path;
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
  }
}

// MELVPLAT_ROOT naming a regular file: every tool that works on the machine
// refuses, naming the root and the reason.
TEST(UserTools, AStateRootThatIsNoFolder) {
  melv::test::write_file("not-a-folder", "x");
  const std::string file_root = (root() / "not-a-folder").string();
  const std::string real_root = root().string();
  PlatTestSetRoot(file_root.c_str());  // children get the root in use
  const Finished list = run_program(MELV_TOOL_MELVSPOOL, {"list"});
  const Finished info = run_program(MELV_TOOL_PLATFORM_INFO, {});
  const Finished values = run_program(MELV_TOOL_MELVJC, {"Kestro A"});
  PlatTestSetRoot(real_root.c_str());
  for (const Finished &run : {list, info, values}) {
    EXPECT_EQ(run.code(), 3) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the state root " + file_root + " is not a folder (Not a directory)"), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(list.err.rfind("melvspool: ", 0), 0u);
  EXPECT_EQ(info.err.rfind("melv-platform-info: ", 0), 0u);
  EXPECT_EQ(values.err.rfind("melvjc: ", 0), 0u);
}

}  // namespace
