// melvprint and the tools around it run as programs, as a user runs them:
// settings saved with melvset reach the printed job and -n changes the
// copies of one job only; the job-control values of the printer melvprint
// set up are kept, a secret never in clear on disk; a PDF comes from the
// standard input; without --root it prints in MELVPLAT_ROOT; a run stopped by
// SIGTERM leaves no temporary state root.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace program_test {

namespace fs = std::filesystem;

constexpr const char *kPrinter = "Kestro MELV";
// A page of no paper's size (100 x 150 mm): it is fitted to the paper chosen.
const std::string kOddPage = MiniPdf("0 0 0 rg 100 100 50 50 re f", "", {}, "0 0 283.465 425.197");

// melvprint in vector mode at 600 dpi on the test's root, into `output`.
Finished Melvprint(const std::string &output, std::vector<std::string> more, const std::string &pdf = "odd.pdf") {
  MakeStateRoot();
  std::vector<std::string> args = {"--root", root().string(), "--vector", "--dpi", "600", "--out",
                                   (root() / output).string()};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back((root() / pdf).string());
  return run_program(MELV_TOOL_MELVPRINT, args);
}

std::string JobStart(const std::string &output) {
  return run_program(MELV_TOOL_MELVDUMP, {"--pjl", (root() / output).string()}).out;
}

// Whether any file below `folder` holds `text` (read in one piece each:
// the driver's libraries are large).
bool AnyFileHolds(const fs::path &folder, const std::string &text) {
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes(static_cast<size_t>(entry.file_size()), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(AsPrograms, SavedSettingsReachTheJobAndCopiesChangeForOneJobOnly) {
  write_file("odd.pdf", kOddPage);
  ASSERT_EQ(Melvprint("first.melv", {}).code(), 0) << "sets up the printer";
  const Finished listed = run_program(MELV_TOOL_MELVSET, {kPrinter, "-l"});
  ASSERT_EQ(listed.code(), 0) << listed.err;
  for (const char *line : {"\nCOPIES (number of copies): 1-999 = 1\n", "\nDUPLEX (two-sided printing): ON OFF*\n",
                           "\nAPLPAGESIZE (paper size of the document's pages): "})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << " in\n" << listed.out;
  const Finished saved =
      run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "COPIES=3", "-o", "DUPLEX=ON", "-o", "APLPAGESIZE=LETTER"});
  ASSERT_EQ(saved.code(), 0) << saved.err << saved.out;
  EXPECT_NE(saved.out.find("saved as the defaults of Kestro MELV"), std::string::npos) << saved.out;

  const struct {
    const char *name;
    std::vector<std::string> args;
    const char *copies;
  } jobs[] = {
      {"the saved defaults", {"--printer", kPrinter}, "QTY = 3 "},
      {"two copies for this job", {"--printer", kPrinter, "-n", "2"}, "QTY = 2 "},
      {"the defaults again", {}, "QTY = 3 "},
  };
  for (const auto &job : jobs) {
    SCOPED_TRACE(job.name);
    const Finished printed = Melvprint("job.melv", job.args);
    ASSERT_EQ(printed.code(), 0) << printed.err;
    const std::string pjl = JobStart("job.melv");
    EXPECT_NE(pjl.find(job.copies), std::string::npos) << pjl;
    EXPECT_NE(pjl.find("DUPLEX = LONGEDGE "), std::string::npos) << pjl;
    EXPECT_NE(pjl.find("PAPER = LETTER "), std::string::npos) << pjl;
  }
  const Finished refused = Melvprint("refused.melv", {"-o", "COPIES=5000"});
  EXPECT_EQ(refused.code(), 1);
  EXPECT_EQ(refused.err, "melvprint: COPIES=5000: the printer allows 1-999\n");
  EXPECT_FALSE(fs::exists(root() / "refused.melv"));
  EXPECT_FALSE(fs::exists(root() / "refused.melv.pages"));
}

// Without --root melvprint prints in MELVPLAT_ROOT, as the other tools do:
// on the printer whose settings a user saved there, naming the root; a
// printer that is not there is named with the root looked in. The device
// fonts go with the job whether the printer was saved or not.
TEST(AsPrograms, WithoutRootItPrintsOnThePrinterOfMelvplatRoot) {
  write_file("odd.pdf", kOddPage);
  ASSERT_EQ(Melvprint("first.melv", {}).code(), 0) << "sets up the printer";
  EXPECT_NE(JobStart("first.melv").find("@PJL SET DEVFONTID = "), std::string::npos) << "never saved";
  const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "COPIES=3"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  const std::vector<std::string> job = {"--vector", "--no-pictures", "--out", (root() / "job.melv").string(),
                                        (root() / "odd.pdf").string()};
  const Finished printed = run_program(MELV_TOOL_MELVPRINT, job);
  ASSERT_EQ(printed.code(), 0) << printed.err;
  EXPECT_NE(printed.out.find("\nprinter:    Kestro MELV\nroot:       " + root().string() + " (MELVPLAT_ROOT)\n"),
            std::string::npos)
      << printed.out;
  const std::string pjl = JobStart("job.melv");
  EXPECT_NE(pjl.find("QTY = 3 "), std::string::npos) << pjl;
  EXPECT_NE(pjl.find("@PJL SET DEVFONTID = "), std::string::npos) << "saved";
  std::vector<std::string> elsewhere = {"--printer", "My Kestro"};
  elsewhere.insert(elsewhere.end(), job.begin(), job.end());
  const Finished missing = run_program(MELV_TOOL_MELVPRINT, elsewhere);
  EXPECT_EQ(missing.code(), 3);
  EXPECT_EQ(missing.err, "melvprint: My Kestro: no such printer in the state root " + root().string() + "\n");
}

TEST(AsPrograms, JobControlWorksOnThePrinterSetUpAndKeepsItsSecretOffTheDiskInClear) {
  write_file("odd.pdf", kOddPage);
  ASSERT_EQ(Melvprint("first.melv", {}).code(), 0) << "sets up the printer";
  const std::string secret = "Qv8cR3t";
  write_file("secret.txt", secret + "\n");
  const Finished set = run_program("/bin/sh", {"-c", std::string("exec '") + MELV_TOOL_MELVJC + "' '" + kPrinter +
                                                         "' set job-password - < '" + (root() / "secret.txt").string() +
                                                         "'"});
  ASSERT_EQ(set.code(), 0) << set.err;
  fs::remove(root() / "secret.txt");
  const Finished shown = run_program(MELV_TOOL_MELVJC, {kPrinter, "get", "job-password"});
  EXPECT_EQ(shown.code(), 0) << shown.err;
  EXPECT_EQ(shown.out.find(secret), std::string::npos) << shown.out;
  EXPECT_FALSE(AnyFileHolds(root(), secret));
}

TEST(AsPrograms, APdfFromTheStandardInputPrints) {
  MakeStateRoot();
  write_file("odd.pdf", kOddPage);
  const Finished printed = run_program(
      "/bin/sh", {"-c", std::string("exec '") + MELV_TOOL_MELVPRINT + "' --root '" + root().string() +
                            "' --vector --dpi 600 --out '" + (root() / "in.melv").string() + "' - < '" +
                            (root() / "odd.pdf").string() + "'"});
  ASSERT_EQ(printed.code(), 0) << printed.err;
  EXPECT_NE(printed.out.find("input:      (standard input)\n"), std::string::npos) << printed.out;
  EXPECT_NE(JobStart("in.melv").find("JOBNAME = \"standard input\""), std::string::npos);
}

// Waits until a folder appears in the watched one.
bool FolderCreated(int watch) {
  alignas(inotify_event) char events[4096];
  pollfd ready{watch, POLLIN, 0};
  while (::poll(&ready, 1, 90000) == 1) {
    const ssize_t got = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto *event = reinterpret_cast<const inotify_event *>(events + at);
      if (event->mask & IN_ISDIR) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

TEST(AsPrograms, StoppedBySigtermItLeavesNoStateRoot) {
  write_file("odd.pdf", kOddPage);
  const fs::path temporary = root() / "tmp";
  fs::create_directories(temporary);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, temporary.c_str(), IN_CREATE), 0);
  const char *before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  // Without a root named, as a user without MELVPLAT_ROOT runs it (env
  // execs it: the signal reaches melvprint).
  Child run("/usr/bin/env", {"-u", "MELVPLAT_ROOT", MELV_TOOL_MELVPRINT, "--out", (root() / "stopped.melv").string(),
                             (root() / "odd.pdf").string()});
  if (before != nullptr) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(FolderCreated(watch)) << "the run makes its state root";
  ::close(watch);
  run.signal(SIGTERM);
  const int status = run.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << " " << run.err();
  EXPECT_TRUE(fs::is_empty(temporary)) << "the temporary state root is gone";
  EXPECT_FALSE(fs::exists(root() / "stopped.melv"));
  for (const auto &entry : fs::directory_iterator(root()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

}  // namespace program_test
}  // namespace
}  // namespace melv::test
