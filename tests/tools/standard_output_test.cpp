// What the tools print on their standard output reaches it, or they say it
// did not: each tool's listing forms, run with the output on a full device,
// given closed and as a file of a full disk, exit 3 with one line naming the
// standard output and the system's reason; through a pipe the same forms
// print and exit as always. A standard error given closed changes no exit
// code.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "mini_pdf.hpp"
#include "notation.hpp"

namespace {
namespace standard_output_test {

namespace fs = std::filesystem;
using melv::test::Finished;
using melv::test::root;

// A tool's form and the code it ends with when its output arrives.
struct Form {
  const char *tool;  // its file name in the build's program folder
  std::vector<std::string> args;
  int code = 0;
};

std::string program(const char *tool) { return std::string(MELV_PROGRAM_DIR) + "/" + tool; }

// Runs the form through the shell with `redirections` after it.
Finished run_redirected(const Form &form, const std::string &redirections) {
  std::string command = "\"$0\"";
  for (std::size_t i = 1; i <= form.args.size(); ++i) command += " \"$" + std::to_string(i) + "\"";
  std::vector<std::string> args = {"-c", command + " " + redirections, program(form.tool)};
  args.insert(args.end(), form.args.begin(), form.args.end());
  return melv::test::run_program("/bin/sh", args);
}

// The lines of the error stream that name the standard output.
std::vector<std::string> output_lines(const std::string &err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.find("standard output") != std::string::npos) lines.push_back(line);
  return lines;
}

// Where the output goes and what the system says of a write there.
struct Place {
  const char *redirections;
  const char *reason;
};
constexpr Place kUnwritable[] = {
    {">/dev/full", "No space left on device"},
    {">&-", "Bad file descriptor"},
};

// Each form prints through a pipe; into each place it cannot write, it
// exits 3 with the one line; the form's own code otherwise.
void expect_each_form_says_when_its_output_is_lost(const std::vector<Form> &forms) {
  for (const Form &form : forms) {
    std::string shown = form.tool;
    for (const std::string &arg : form.args) shown += " " + arg;
    SCOPED_TRACE(shown);
    const Finished piped = run_redirected(form, "");
    ASSERT_EQ(piped.code(), form.code) << piped.err;
    EXPECT_NE(piped.out, "") << "the form prints";
    EXPECT_EQ(output_lines(piped.err), std::vector<std::string>{});
    for (const Place &place : kUnwritable) {
      SCOPED_TRACE(place.redirections);
      const Finished lost = run_redirected(form, place.redirections);
      EXPECT_EQ(lost.code(), 3) << lost.err;
      EXPECT_EQ(output_lines(lost.err),
                std::vector<std::string>{std::string(form.tool) + ": (standard output): cannot write: " +
                                         place.reason})
          << lost.err;
    }
  }
}

// A printer of this driver, set up as melvprint sets up its own.
void set_up_printer() {
  melv::test::write_platform_ini("");
  melv::test::write_file("page.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const Finished print =
      melv::test::run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--vector", "--dpi", "600",
                                                    "--no-pictures", "--out", (root() / "page.melv").string(),
                                                    (root() / "page.pdf").string()});
  ASSERT_EQ(print.code(), 0) << print.err;
  const Finished set = melv::test::run_program(MELV_TOOL_MELVJC, {"Kestro MELV", "set", "user-code", "4711"});
  ASSERT_EQ(set.code(), 0) << set.err;
}

TEST(StandardOutput, ThePrintersToolsSayWhenTheirOutputIsLost) {
  set_up_printer();
  expect_each_form_says_when_its_output_is_lost({
      {"melvset", {"Kestro MELV"}},
      {"melvset", {"Kestro MELV", "-l"}},
      {"melvjc", {"Kestro MELV"}},
      {"melvjc", {"Kestro MELV", "get", "user-code"}},
      {"melvspool", {"data", "Kestro MELV"}},
      {"melvspool", {"data", "Kestro MELV", "DsSpooler\\printerName"}},
      {"melvspool", {"jobs", "Kestro MELV"}},
      {"melvspool", {"device", "Kestro MELV"}},
  });
}

TEST(StandardOutput, TheFileAndMachineToolsSayWhenTheirOutputIsLost) {
  melv::test::write_platform_ini("");
  const std::vector<std::uint8_t> stream = melv::test::fixture("one_page.melvhex");
  melv::test::write_file("one_page.melv", std::string(stream.begin(), stream.end()));
  const std::string melv = (root() / "one_page.melv").string();
  const std::string description = MELV_SOURCE_DIR "/data/kestro.mdd";
  const fs::path dash = fs::current_path() / "-";
  const bool dash_was_there = fs::exists(fs::symlink_status(dash));
  expect_each_form_says_when_its_output_is_lost({
      {"melvspool", {"list"}},
      {"melvspool", {"forms"}},
      {"melvdump", {melv}},
      {"melvdump", {"--records", melv}},
      {"melvdesc", {description}},
      {"melvdesc", {"--dump", description}},
      {"melv-platform-info", {}},
      {"mksample", {"-"}},
  });
  if (!dash_was_there) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dash))) << "\"-\" is the standard output, no file's name";
    std::error_code ignored;
    fs::remove(dash, ignored);
  }
}

// melvprint's stream on its standard output: the one line it always said,
// not a second one.
TEST(StandardOutput, MelvprintsStreamIntoALostOutputIsSaidOnce) {
  melv::test::write_file("page.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const Form form{"melvprint",
                  {"--root", (root() / "state").string(), "--vector", "--dpi", "600", "--out", "-",
                   (root() / "page.pdf").string()}};
  for (const Place &place : kUnwritable) {
    SCOPED_TRACE(place.redirections);
    const Finished lost = run_redirected(form, place.redirections);
    EXPECT_EQ(lost.code(), 3) << lost.err;
    EXPECT_EQ(output_lines(lost.err),
              std::vector<std::string>{std::string("melvprint: (standard output): cannot write: ") + place.reason})
        << lost.err;
  }
}

// The output a file on a full disk: the same, in the system's words.
TEST(StandardOutput, AFileOfAFullDiskIsAnOutputLost) {
  melv::test::write_platform_ini("");
  const fs::path folder = root() / "full";
  fs::create_directories(folder);
  const melv::test::FullDiskRun run =
      melv::test::run_on_full_disk(folder.string(), {}, 0, "/bin/sh",
                                   {"-c", "exec \"$0\" --dump \"$1\" >\"$2\"", program("melvdesc"),
                                    MELV_SOURCE_DIR "/data/kestro.mdd", (folder / "dump.txt").string()});
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_EQ(output_lines(run.err),
            std::vector<std::string>{"melvdesc: (standard output): cannot write: No space left on device"})
      << run.err;
}

// The error stream is the tools' word about a run, not its result: given
// closed, the run ends as it would have, a lost output included.
TEST(StandardOutput, AClosedErrorStreamChangesNoExitCode) {
  melv::test::write_platform_ini("");
  const std::string description = MELV_SOURCE_DIR "/data/kestro.mdd";
  melv::test::write_file("faulty.mdd", "*FileVersion: \"1.0\"\n*NoSuchKeyword: x\n");
  const struct {
    Form form;
    const char *redirections;
    int code;
  } cases[] = {
      {{"melvdesc", {description}}, "2>&-", 0},
      {{"melvdesc", {(root() / "faulty.mdd").string()}}, "2>&-", 1},
      {{"melvdesc", {description}}, ">/dev/full 2>&-", 3},
      {{"melvspool", {"list"}}, ">&- 2>&-", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.form.tool) + " " + c.redirections);
    const Finished run = run_redirected(c.form, c.redirections);
    EXPECT_EQ(run.code(), c.code) << run.out;
  }
}

}  // namespace standard_output_test
}  // namespace
