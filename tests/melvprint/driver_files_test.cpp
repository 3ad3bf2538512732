// The driver's files of a state root (its libraries, description, cache
// file, default files and the system folder's files) are only ever
// replaced, never written into: what holds one under another name (a job
// that has it loaded, the kept set-up a temporary root links it to) keeps
// its bytes through an add, a job and a save, each run as a user runs it;
// an add killed half-way through its renames is finished by the next job.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "install_files.hpp"
#include "mini_pdf.hpp"
#include "plat/testing.h"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace driver_files_test {

namespace fs = std::filesystem;

// A file of the root's system folder, held under a second name: its
// bytes, size and last write as they were when it was linked.
struct Held {
  fs::path name;
  fs::path link;
  std::string bytes;
  struct stat status {};
};

// Links every file below the root's system folder (the driver folder
// among them) into `into`.
std::vector<Held> HoldSystemFiles(const fs::path &into) {
  fs::remove_all(into);
  fs::create_directories(into);
  std::vector<Held> held;
  const fs::path system = root() / "drives/c/Windows";
  for (const auto &entry : fs::recursive_directory_iterator(system)) {
    if (!entry.is_regular_file()) continue;
    Held h{fs::relative(entry.path(), system), into / std::to_string(held.size()), read_file(entry.path())};
    fs::create_hard_link(entry.path(), h.link);
    ::stat(h.link.c_str(), &h.status);
    held.push_back(std::move(h));
  }
  return held;
}

TEST(DriverFiles, NoAddJobOrSaveWritesIntoOne) {
  MakeStateRoot();
  write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string pdf = (root() / "page.pdf").string(), out = (root() / "page.melv").string();
  const Finished set_up = run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--no-pictures", "--out", out, pdf});
  ASSERT_EQ(set_up.code(), 0) << set_up.err;
  struct Step {
    const char *what;
    const char *program;
    std::vector<std::string> args;
  };
  const Step steps[] = {
      {"an add of the same driver", MELV_TOOL_MELVSPOOL,
       {"add", "Second", "--driver-dir", (root() / "melvprint-driver").string(), "--port", "C:\\melvprint\\port1"}},
      {"a job", MELV_TOOL_MELVPRINT, {"--root", root().string(), "--no-pictures", "--out", out, pdf}},
      {"a save", MELV_TOOL_MELVSET, {"Kestro MELV", "--save", "-o", "COPIES=2"}},
      {"a job on the added printer", MELV_TOOL_MELVPRINT,
       {"--root", root().string(), "--printer", "Second", "--no-pictures", "--out", out, pdf}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<Held> held = HoldSystemFiles(root() / "held");
    ASSERT_FALSE(held.empty());
    const Finished run = run_program(step.program, step.args);
    ASSERT_EQ(run.code(), 0) << run.err;
    for (const Held &h : held) {
      SCOPED_TRACE(h.name.string());
      struct stat now {};
      ASSERT_EQ(::stat(h.link.c_str(), &now), 0);
      EXPECT_EQ(now.st_size, h.status.st_size);
      EXPECT_TRUE(now.st_mtim.tv_sec == h.status.st_mtim.tv_sec && now.st_mtim.tv_nsec == h.status.st_mtim.tv_nsec)
          << "never written into";
      EXPECT_EQ(now.st_mode, h.status.st_mode);
      EXPECT_TRUE(read_file(h.link) == h.bytes) << "its bytes as they were";
    }
  }
  fs::remove_all(root() / "held");
}

// The arguments of a one-page job in the test's root, run once there to
// set melvprint's printer up; empty when that job failed.
std::vector<std::string> FirstJob() {
  MakeStateRoot();
  write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string pdf = (root() / "page.pdf").string(), out = (root() / "page.melv").string();
  std::vector<std::string> job = {"--root", root().string(), "--no-pictures", "--out", out, pdf};
  const Finished set_up = run_program(MELV_TOOL_MELVPRINT, job);
  EXPECT_EQ(set_up.code(), 0) << set_up.err;
  return set_up.code() == 0 ? job : std::vector<std::string>();
}

// The driver added again from a folder whose data ini has changed, killed
// once its record of the renames is kept and before the first rename: the
// old data ini is still in place. The next job finishes the renames before
// it loads the driver, prints, and leaves nothing of the add behind.
TEST(DriverFiles, AnAddKilledBeforeItsRenamesIsFinishedByTheNextJob) {
  const std::vector<std::string> job = FirstJob();
  ASSERT_FALSE(job.empty());
  const fs::path newer = root() / "newer-driver";
  fs::copy(root() / "melvprint-driver", newer);
  const std::string data = read_file(newer / "melvdata.ini") + "; changed by the test\n";
  write_file("newer-driver/melvdata.ini", data);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatTestSetFault(spool::kInstallKillFault, 2);
    std::istringstream in;
    std::ostringstream child_out, child_err;
    ::_exit(spool::run({"add", "Second", "--driver-dir", newer.string(), "--port", "C:\\melvprint\\port1"}, in,
                       child_out, child_err));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const fs::path folder = root() / "drives/c/Windows/system32/spool/drivers/x64/3";
  ASSERT_TRUE(read_file(folder / "melvdata.ini") != data) << "no rename was done";

  const Finished printed = run_program(MELV_TOOL_MELVPRINT, job);
  ASSERT_EQ(printed.code(), 0) << printed.err;
  EXPECT_TRUE(read_file(folder / "melvdata.ini") == data) << "the new data ini";
  for (const auto &entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << ": nothing of the add beside the files";
}

// An add killed while the driver sets its new printer up (its first ini
// write, half done) leaves the platform's temporary beside that ini, the
// data ini without its set-up section and the printer without its set-up;
// the next job, or the next add, finishes the set-up and nothing of the
// killed write is left.
TEST(DriverFiles, AnAddKilledWhileTheDriverSetsThePrinterUpIsFinishedByTheNextRun) {
  const std::vector<std::string> job = FirstJob();
  ASSERT_FALSE(job.empty());
  const std::string driver = (root() / "melvprint-driver").string();
  const fs::path folder = root() / "drives/c/Windows/system32/spool/drivers/x64/3";
  const auto set_up_done = [](const std::string &printer) {
    return run_program(MELV_TOOL_MELVSPOOL, {"data", printer, "BatchInstallDone"}).code() == 0;
  };
  const struct {
    const char *what;
    const char *program;
    std::vector<std::string> args;
  } next_runs[] = {
      {"a job", MELV_TOOL_MELVPRINT, job},
      {"an add", MELV_TOOL_MELVSPOOL, {"add", "Next", "--driver-dir", driver, "--port", "C:\\melvprint\\port2"}},
  };
  int round = 0;
  for (const auto &next : next_runs) {
    SCOPED_TRACE(next.what);
    const std::string killed = "Killed " + std::to_string(++round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlatTestSetFault(PLAT_FAULT_PROFILE_WRITE_CRASH, 1);
      std::istringstream in;
      std::ostringstream child_out, child_err;
      ::_exit(spool::run({"add", killed, "--driver-dir", driver, "--port", "C:\\melvprint\\port1"}, in, child_out,
                         child_err, spool::AddedPrinter::kSetUpByDriver));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The platform's temporaries, wherever the set-up was writing.
    const auto left = [] {
      std::vector<std::string> names;
      for (const auto &entry : fs::recursive_directory_iterator(root()))
        if (entry.path().filename().string().starts_with("~|")) names.push_back(entry.path().string());
      return names;
    };
    ASSERT_EQ(left().size(), 1u) << "the killed write's temporary";
    ASSERT_EQ(read_file(folder / "melvdata.ini").find("[BatchInstallDone]"), std::string::npos);
    ASSERT_FALSE(set_up_done(killed));

    const Finished run = run_program(next.program, next.args);
    ASSERT_EQ(run.code(), 0) << run.err;
    EXPECT_EQ(left(), std::vector<std::string>()) << "nothing of the killed write left";
    EXPECT_TRUE(set_up_done(killed)) << "the killed add's printer set up";
    EXPECT_NE(read_file(folder / "melvdata.ini").find("[BatchInstallDone]"), std::string::npos);
  }
}

}  // namespace driver_files_test
}  // namespace
}  // namespace melv::test
