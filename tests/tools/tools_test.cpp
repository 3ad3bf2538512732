// Every program the project builds, outside its tests, run the way a
// newcomer meets it: the same answers to --help, --version and an unknown
// option, and for a file that is missing, a folder, empty or random bytes
// the exit code of the convention and a message that names the tool and the
// file. A printer that is not there is an input that cannot be read in
// every tool that takes one, and its name is shown escaped. The faults the
// tools share read the same in each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "notation.hpp"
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
  const char *name;  // also its file name in the build's program folder
  ArgumentsFor arguments;  // empty: the tool reads no file
  // Exit codes for a missing file, a folder, an empty file, random bytes.
  int missing, folder, empty, random;

  std::string program() const { return std::string(MELV_PROGRAM_DIR) + "/" + name; }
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

// One row for every program of MELV_BUILT_PROGRAMS (names separated by
// commas), the build-time ones included.
const std::vector<UserTool> &user_tools() {
  static const std::vector<UserTool> tools = {
      {"melvdesc", [](const std::string &path) { return std::vector<std::string>{path}; }, 3, 3, 1, 1},
      {"melvdump", [](const std::string &path) { return std::vector<std::string>{"--check", path}; }, 3, 3, 1, 1},
      {"melvspool",
       [](const std::string &path) {
         return std::vector<std::string>{"add", "P", "--driver-dir", MELV_SPOOL_DRIVER, "--devmode", path};
       },
       3, 3, 1, 1},
      {"melvres",
       [](const std::string &path) {
         return std::vector<std::string>{
             "-l", "0x411", "--image", (root() / "out.bin").string(), "--source", (root() / "out.c").string(), path};
       },
       3, 3, 0, 1},
      {"melv-modelgen", modelgen_arguments, 3, 3, 1, 1},
      {"melvprint",
       [](const std::string &path) {
         return std::vector<std::string>{"--out", (root() / "out.melv").string(), path};
       },
       3, 3, 1, 1},
      {"melv-platform-info", nullptr, 0, 0, 0, 0},
      {"melvjc", nullptr, 0, 0, 0, 0},
      {"melvset", nullptr, 0, 0, 0, 0},
      {"melvpages", nullptr, 0, 0, 0, 0},
      {"melv-pagegen", pagegen_arguments, 3, 3, 1, 1},
      {"melvshot",
       [](const std::string &path) {
         return std::vector<std::string>{path, "1", (root() / "out.png").string()};
       },
       3, 3, 3, 3},
      // Programs the build runs to make its own sources and fixtures.
      {"mksample", nullptr, 0, 0, 0, 0},
      {"melv-sample-page", nullptr, 0, 0, 0, 0},
      {"make_sheet_icon", nullptr, 0, 0, 0, 0},
      {"devdata_make_pictures", nullptr, 0, 0, 0, 0},
      {"melv_make_ui_pictures", nullptr, 0, 0, 0, 0},
      {"make_bitmaps", nullptr, 0, 0, 0, 0},
      {"make_icons", nullptr, 0, 0, 0, 0},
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
    const Finished help = run_program(t.program(), {"--help"});
    EXPECT_EQ(help.code(), 0) << help.err;
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + t.name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run_program(t.program(), {"-h"}).out, help.out);

    const Finished version = run_program(t.program(), {"--version"});
    EXPECT_EQ(version.code(), 0);
    EXPECT_EQ(version.out, std::string(t.name) + " (Kestro MELV driver) " MELV_DRIVER_VERSION_TEXT "\n");

    const Finished unknown = run_program(t.program(), {"--no-such-option"});
    EXPECT_EQ(unknown.code(), 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              std::string(t.name) + ": unknown option '--no-such-option'\n(try '" + t.name + " --help')\n");
  }
}

// --help and --version whose text cannot reach the standard output (a full
// device, an output given closed): exit 3 and one line that says so, never
// a text lost with exit 0.
TEST(UserTools, HelpAndVersionIntoALostOutputExit3) {
  const struct {
    const char *redirection;
    const char *reason;
  } places[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const UserTool &t : user_tools()) {
    for (const char *option : {"--help", "--version"}) {
      for (const auto &place : places) {
        SCOPED_TRACE(std::string(t.name) + " " + option + " " + place.redirection);
        const Finished run =
            run_program("/bin/sh", {"-c", std::string("\"$0\" ") + option + " " + place.redirection, t.program()});
        EXPECT_EQ(run.code(), 3) << run.err;
        EXPECT_EQ(run.err, std::string(t.name) + ": (standard output): cannot write: " + place.reason + "\n");
      }
    }
  }
}

// A person who installed the tools learns from each one's help how it ends.
TEST(UserTools, EachInstalledToolsHelpGivesItsExitCodes) {
  for (const char *name : {"melvprint", "melvdump", "melvset", "melvjc", "melvspool", "melvpages", "melvshot",
                           "melvdesc", "melv-platform-info"}) {
    SCOPED_TRACE(name);
    const Finished help = run_program(std::string(MELV_PROGRAM_DIR) + "/" + name, {"--help"});
    EXPECT_NE(help.out.find("\nExit: 0 "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("2 usage"), std::string::npos) << help.out;
  }
}

// The files lie in a folder whose name holds a terminal control sequence,
// which every message shows escaped.
TEST(UserTools, BadFilesGetTheConventionsExitAndANamedMessage) {
  const std::string folder = "inputs\x1b[31m\x07", shown = "inputs\\x1b[31m\\x07";
  melv::test::write_file(folder + "/empty", "");
  melv::test::write_file(folder + "/random", random_bytes());
  fs::create_directories(root() / folder / "folder");
  struct Input {
    const char *what;
    const char *name;
    int UserTool::*code;
  };
  const Input inputs[] = {
      {"a missing file", "missing", &UserTool::missing},
      {"a folder", "folder", &UserTool::folder},
      {"an empty file", "empty", &UserTool::empty},
      {"random bytes", "random", &UserTool::random},
  };
  for (const UserTool &t : user_tools()) {
    if (!t.arguments) continue;
    for (const Input &input : inputs) {
      SCOPED_TRACE(std::string(t.name) + " given " + input.what);
      const std::vector<std::string> args = t.arguments((root() / folder / input.name).string());
      const Finished run = run_program(t.program(), args);
      EXPECT_EQ(run.code(), t.*input.code) << run.err;
      if (t.*input.code == 0) continue;
      // The message names the tool first, then the file (the copy under its
      // data-file name for melv-modelgen).
      EXPECT_EQ(run.err.rfind(std::string(t.name) + ": ", 0), 0u) << run.err;
      const std::string file = std::string(t.name) == "melv-modelgen" ? "/model/items.tsv"
                                                                      : (root() / shown / input.name).string();
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    }
  }
}

// A standard input given closed (`<&-`) is one that cannot be read, in
// every tool that reads one for "-": the system's reason, exit 3, never a
// file the tool opened itself read in its place.
TEST(UserTools, AClosedStandardInputCannotBeRead) {
  for (const char *name : {"melvdesc", "melvdump", "melvspool", "melvres", "melvprint"}) {
    SCOPED_TRACE(name);
    const auto row = std::find_if(user_tools().begin(), user_tools().end(),
                                  [&](const UserTool &t) { return std::string_view(t.name) == name; });
    ASSERT_NE(row, user_tools().end());
    std::string command = "\"$0\"";
    for (const std::string &argument : row->arguments("-")) command += " '" + argument + "'";
    const Finished run = run_program("/bin/sh", {"-c", command + " <&-", row->program()});
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_NE(run.err.find(std::string(name) + ": (standard input): cannot read: Bad file descriptor\n"),
              std::string::npos)
        << run.err;
  }
}

// The programs that write files, given a place below a regular file (whose
// name holds a control sequence): exit 3, the place named escaped.
TEST(UserTools, AnOutputThatCannotBeWritten) {
  melv::test::write_file("blocker\x1b[31m", "x");
  const std::string place = (root() / "blocker\x1b[31m/out").string();
  const std::string shown = (root() / "blocker\\x1b[31m/out").string();
  const struct {
    const char *tool;
    std::vector<std::string> args;
  } cases[] = {
      {"mksample", {place}},
      {"melv-sample-page", {place}},
      {"make_sheet_icon", {place}},
      {"devdata_make_pictures", {place}},
      {"melv_make_ui_pictures", {MELV_MODEL_DATA, place}},
      {"melv-modelgen", {MELV_MODEL_DATA, place}},
      {"melv-pagegen", {MELV_MODEL_DATA, MELV_SOURCE_DIR "/data/resources/melvui_us.mrc", place}},
      {"make_bitmaps", {place}},
      {"make_icons", {place}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tool);
    const Finished run = run_program(std::string(MELV_PROGRAM_DIR) + "/" + c.tool, c.args);
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
}

// A program added to the build without a row here would escape every check
// of the convention; a row whose program is gone is stale.
TEST(UserTools, EveryBuiltProgramHasARow) {
  std::vector<std::string> built;
  for (std::string_view list = MELV_BUILT_PROGRAMS; !list.empty();) {
    const std::size_t end = std::min(list.find(','), list.size());
    built.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  ASSERT_FALSE(built.empty());
  for (const std::string &name : built) {
    const bool has_row = std::any_of(user_tools().begin(), user_tools().end(),
                                     [&](const UserTool &t) { return name == t.name; });
    EXPECT_TRUE(has_row) << name << " is built but has no row in user_tools()";
  }
  for (const UserTool &t : user_tools()) {
    EXPECT_NE(std::find(built.begin(), built.end(), t.name), built.end()) << t.name << " is no longer built";
    EXPECT_TRUE(fs::exists(t.program())) << t.program();
  }
}

// Every tool that takes a printer, given one that is not there, whose name
// carries a terminal control sequence: exit 3, the name shown escaped.
TEST(UserTools, AMissingPrinterIsAnInputThatCannotBeRead) {
  melv::test::write_platform_ini("");  // the root holds the machine beside the test's files
  melv::test::write_file("inputs/page.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string name = "No\x1b[2Jbody\x07";
  const std::string shown = "No\\x1b[2Jbody\\x07";
  const std::string pages = (root() / "pages").string();
  const std::string pdf = (root() / "inputs/page.pdf").string();
  const struct {
    const char *tool;
    std::vector<std::string> before, after;  // the arguments around the name
  } cases[] = {
      {"melvjc", {}, {}},
      {"melvjc", {}, {"get", "user-code"}},
      {"melvset", {}, {}},
      {"melvspool", {"data"}, {}},
      {"melvspool", {"data"}, {"x", "sz:y"}},
      {"melvspool", {"remove"}, {}},
      {"melvspool", {"jobs"}, {}},
      {"melvspool", {"device"}, {"--off"}},
      {"melvpages", {pages, "--printer"}, {}},
      {"melvprint", {"--root", root().string(), "--out", (root() / "out.melv").string(), "--printer"}, {pdf}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.before;
    args.push_back(name);
    args.insert(args.end(), c.after.begin(), c.after.end());
    SCOPED_TRACE(std::string(c.tool) + " " + (c.before.empty() ? "" : c.before.front()));
    const Finished run = run_program(std::string(MELV_PROGRAM_DIR) + "/" + c.tool, args);
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find_first_of("\x1b\x07"), std::string::npos) << run.out;
  }
}

// melvdump ends every run with its verdict and exits by it, whether it was
// asked for the dump or the check: a damaged stream never passes.
TEST(UserTools, MelvdumpsVerdictWithAndWithoutCheck) {
  const struct {
    const char *fixture;
    int code;
    const char *verdict;  // the last line after "FILE: "
  } streams[] = {
      {"one_page.melvhex", 0, "valid ("},
      {"unknown_opcode.melvhex", 1, "1 structural fault ("},
      {"block_past_end.melvhex", 4, "truncated, "},
  };
  for (const auto &stream : streams) {
    const std::vector<std::uint8_t> bytes = melv::test::fixture(stream.fixture);
    const std::string file = (root() / stream.fixture).string();
    melv::test::write_file(stream.fixture, std::string(bytes.begin(), bytes.end()));
    for (const bool check : {true, false}) {
      SCOPED_TRACE(std::string(stream.fixture) + (check ? " --check" : " dumped"));
      const Finished run =
          run_program(std::string(MELV_PROGRAM_DIR) + "/melvdump", check ? std::vector<std::string>{"--check", file}
                                                                        : std::vector<std::string>{file});
      EXPECT_EQ(run.code(), stream.code) << run.err;
      ASSERT_FALSE(run.out.empty());
      ASSERT_EQ(run.out.back(), '\n');
      const std::size_t last = run.out.rfind('\n', run.out.size() - 2);
      const std::string verdict = run.out.substr(last == std::string::npos ? 0 : last + 1);
      EXPECT_EQ(verdict.rfind(file + ": " + stream.verdict, 0), 0u) << verdict;
      // Without --check the block list comes first.
      EXPECT_EQ(run.out.size() > verdict.size(), !check) << run.out;
    }
  }
}

// The faults the tools share read the same in every tool that can meet
// them: a printer that is not there, a printer of another driver, one whose
// record or whose driver's record the spooler set aside as damaged, and a
// state root (MELVPLAT_ROOT,
// or melvprint's --root) that is a regular file.
// Each is one line "TOOL: NAME: what", with the convention's exit code, and
// a tool that stops on one leaves no output folder behind.
TEST(UserTools, SharedFaultsReadTheSameInEveryTool) {
  melv::test::write_file("inputs/page.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  melv::test::write_file("not-a-folder", "x");
  // A printer of another driver: its graphics driver is not this driver's.
  for (const char *file : {"otherdrv.dll", "other.dat", "otherui.dll"}) melv::test::write_file(std::string("other/") + file, "x");
  melv::test::write_file("other/driver.ini",
                         "[Driver]\nName = Other Driver\nDriverPath = otherdrv.dll\nDataFile = other.dat\n"
                         "ConfigFile = otherui.dll\n");
  const Finished added = run_program(MELV_TOOL_MELVSPOOL, {"add", "Other", "--driver-dir", (root() / "other").string()});
  ASSERT_EQ(added.code(), 0) << added.err;
  // A printer whose record the spooler set aside as damaged.
  const Finished broken = run_program(MELV_TOOL_MELVSPOOL, {"add", "Broken", "--driver-dir", MELV_SPOOL_DRIVER});
  ASSERT_EQ(broken.code(), 0) << broken.err;
  const fs::path record = root() / "spooler/printers/BROKEN.printer";
  std::string bytes = melv::test::read_file(record);
  ASSERT_FALSE(bytes.empty());
  bytes.insert(bytes.find('\n') + 1, "damage\n");
  melv::test::write_file(fs::relative(record, root()), bytes);
  // A printer whose driver's record is damaged.
  fs::copy(MELV_SPOOL_DRIVER, root() / "undriven");
  std::string ini = melv::test::read_file(root() / "undriven/driver.ini");
  ini.replace(ini.find("Kestro MELV Test Driver"), 23, "Undriven Driver");
  melv::test::write_file("undriven/driver.ini", ini);
  const Finished undriven =
      run_program(MELV_TOOL_MELVSPOOL, {"add", "Undriven", "--driver-dir", (root() / "undriven").string()});
  ASSERT_EQ(undriven.code(), 0) << undriven.err;
  melv::test::write_file("spooler/drivers/UNDRIVEN%0020DRIVER.driver", "damage\n");
  const std::string pdf = (root() / "inputs/page.pdf").string();
  const std::string pages = (root() / "pages").string();
  const std::string file_root = (root() / "not-a-folder").string();
  enum Fault { missing, foreign, damaged, driverless, file };
  const struct {
    const char *tool;
    Fault fault;
    std::vector<std::string> args;
  } cases[] = {
      {"melvjc", damaged, {"Broken"}},
      {"melvset", damaged, {"Broken"}},
      {"melvspool", damaged, {"data", "Broken"}},
      {"melvpages", damaged, {pages, "--printer", "Broken"}},
      {"melvprint", damaged, {"--root", root().string(), "--printer", "Broken", pdf}},
      {"melvjc", driverless, {"Undriven"}},
      {"melvset", driverless, {"Undriven"}},
      {"melvpages", driverless, {pages, "--printer", "Undriven"}},
      {"melvprint", driverless, {"--root", root().string(), "--printer", "Undriven", pdf}},
      {"melvjc", missing, {"Nope"}},
      {"melvset", missing, {"Nope"}},
      {"melvspool", missing, {"data", "Nope"}},
      {"melvspool", missing, {"jobs", "Nope"}},
      {"melvpages", missing, {pages, "--printer", "Nope"}},
      {"melvprint", missing, {"--root", root().string(), "--printer", "Nope", pdf}},
      {"melvjc", foreign, {"Other"}},
      {"melvset", foreign, {"Other", "-l"}},
      {"melvpages", foreign, {pages, "--printer", "Other"}},
      {"melvprint", foreign, {"--root", root().string(), "--printer", "Other", pdf}},
      {"melvjc", file, {"Kestro A"}},
      {"melvset", file, {"Kestro A"}},
      {"melvspool", file, {"list"}},
      {"melv-platform-info", file, {}},
      {"melvpages", file, {pages, "--printer", "Kestro A"}},
      {"melvprint", file, {"--root", file_root, pdf}},
  };
  const std::string real_root = root().string();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + (c.args.empty() ? "" : c.args.front()));
    if (c.fault == file) PlatTestSetRoot(file_root.c_str());  // children get the root in use
    const Finished run = run_program(std::string(MELV_PROGRAM_DIR) + "/" + c.tool, c.args);
    PlatTestSetRoot(real_root.c_str());
    const std::string said =
        c.fault == missing   ? "Nope: no such printer"
        : c.fault == foreign ? "Other: not a printer of this driver"
        : c.fault == damaged ? record.string() + ": the spooler's record of printer Broken is damaged, set aside as "
        : c.fault == driverless
            ? (root() / "spooler/drivers/UNDRIVEN%0020DRIVER.driver").string() +
                  ": the spooler's record of driver 'Undriven Driver' of printer Undriven is damaged, set aside as "
            : file_root + ": the state root is not a folder";
    // One code a fault, whatever tool met it: a damaged record is a
    // printer that cannot be read.
    const int code = c.fault == foreign ? 1 : 3;
    EXPECT_EQ(run.code(), code) << run.err;
    // The tool's one line (the layer may add its own about the record it
    // set aside).
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
      if (line.rfind(std::string(c.tool) + ": ", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind(std::string(c.tool) + ": " + said, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(pages)) << "no output folder is left";
  }
}

}  // namespace
