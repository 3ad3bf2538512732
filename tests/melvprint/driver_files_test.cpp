// The driver's files of a state root (its libraries, description, cache
// file, default files and the system folder's files) are only ever
// replaced, never written into: what holds one under another name (a job
// that has it loaded, the kept set-up a temporary root links it to) keeps
// its bytes through an add, a job and a save, each run as a user runs it;
// an add killed half-way through its renames is finished by the next job.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// A file of the driver that only reads it (a library, the description),
// damaged after its add, each way a file can be, each met by another tool:
// the tool loads nothing of it and exits 3 with one line naming the file
// and the add that installs it again. That add, under the printer's own
// name, does so and keeps the printer; the link's target outside the root
// stays as it was, and the job after prints with the printer's defaults.
TEST(DriverFiles, ADamagedOneIsNamedWithTheAddThatInstallsItAgain) {
  MakeStateRoot();
  write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string out = (root() / "page.melv").string();
  const std::vector<std::string> job = {"--root", root().string(), "--no-pictures", "--out", out,
                                        (root() / "page.pdf").string()};
  ASSERT_EQ(run_program(MELV_TOOL_MELVPRINT, job).code(), 0);
  const Finished saved = run_program(MELV_TOOL_MELVSET, {"Kestro MELV", "--save", "-o", "COPIES=3"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  const fs::path folder = root() / "drives/c/Windows/system32/spool/drivers/x64/3";
  const fs::path outside = root().string() + ".outside";
  fs::create_directories(outside);
  const auto replace = [](const fs::path &file, const std::string &bytes) {
    fs::remove_all(file);
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const struct {
    const char *what;
    const char *file;
    std::function<void(const fs::path &)> damage;
    const char *says;
    const char *tool;
  } cases[] = {
      {"emptied", "melvgr.dll", [&](const fs::path &f) { replace(f, ""); }, "is empty (the add installed ",
       MELV_TOOL_MELVPRINT},
      {"cut in half", "kestro.mdd", [](const fs::path &f) { fs::resize_file(f, fs::file_size(f) / 2); },
       " bytes, not the ", MELV_TOOL_MELVPRINT},
      {"written over in its middle", "melvui.dll",
       [](const fs::path &f) {
         std::fstream file(f, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(static_cast<std::streamoff>(fs::file_size(f) / 2));
         file << std::string(4096, '\x5a');
       },
       "holds other bytes than the add installed", MELV_TOOL_MELVSET},
      {"a FIFO", "NRVJC64.DLL", [](const fs::path &f) { fs::remove(f), ::mkfifo(f.c_str(), 0600); },
       "is not a regular file", MELV_TOOL_MELVJC},
      {"a folder", "melvout.DLL",
       [&](const fs::path &f) {
         fs::remove(f);
         fs::create_directories(f);
         std::ofstream(f / "inside") << "a file in the folder";
       },
       "is a folder", MELV_TOOL_MELVPRINT},
      {"a link out of the root", "MELVUIUS.DLL",
       [&](const fs::path &f) {
         fs::rename(f, outside / "MELVUIUS.DLL");
         fs::create_symlink(outside / "MELVUIUS.DLL", f);
       },
       "is a link", MELV_TOOL_MELVSET},
  };
  std::map<std::string, std::string> installed;
  for (const auto &c : cases) installed[c.file] = read_file(folder / c.file);
  const std::string melvspool_folder = fs::path(MELV_TOOL_MELVSPOOL).parent_path().string();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(folder / c.file);
    const Finished met = c.tool == std::string(MELV_TOOL_MELVPRINT) ? run_program(c.tool, job)
                         : c.tool == std::string(MELV_TOOL_MELVSET)
                             ? run_program(c.tool, {"Kestro MELV", "-o", "COPIES=2"})
                             : run_program(c.tool, {"Kestro MELV", "get", "job-password"});
    EXPECT_EQ(met.code(), 3) << met.err;
    const std::string name = fs::path(c.tool).filename().string();
    const std::string start =
        name + ": Kestro MELV: the driver's file C:\\Windows\\system32\\spool\\drivers\\x64\\3\\" + c.file + " ";
    std::vector<std::string> lines;
    std::istringstream err(met.err);
    for (std::string line; std::getline(err, line);)
      if (line.starts_with(name + ": ")) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << met.err;
    EXPECT_EQ(lines[0].find(start), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says, start.size()), std::string::npos) << lines[0];
    const std::size_t command = lines[0].find(": melvspool add "), end = lines[0].rfind(" installs the driver's");
    ASSERT_TRUE(command != std::string::npos && end != std::string::npos) << lines[0];
    const std::string repair = lines[0].substr(command + 2, end - command - 2);
    const Finished repaired = run_program("/bin/sh", {"-c", "PATH=" + melvspool_folder + ":$PATH " + repair});
    ASSERT_EQ(repaired.code(), 0) << repair << ": " << repaired.err;
    EXPECT_TRUE(read_file(folder / c.file) == installed[c.file]) << "installed again";
  }
  EXPECT_TRUE(read_file(outside / "MELVUIUS.DLL") == installed["MELVUIUS.DLL"]) << "the link's target as it was";
  fs::remove_all(outside);
  const Finished printed = run_program(MELV_TOOL_MELVPRINT, job);
  ASSERT_EQ(printed.code(), 0) << printed.err;
  const Finished pjl = run_program(MELV_TOOL_MELVDUMP, {"--pjl", out});
  EXPECT_NE(pjl.out.find("@PJL SET QTY = 3"), std::string::npos) << "the printer's defaults: " << pjl.out;
}

}  // namespace driver_files_test
}  // namespace
}  // namespace melv::test
