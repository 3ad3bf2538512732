// `melvspool add` replaces the driver's files whole, as the platform's
// spooler installs a driver: a file held under another name (a link, as a
// temporary root's files are links into melvprint's kept set-up) keeps its
// bytes, an add that fails for lack of space or is killed leaves every old
// file as it was, and what a killed add left is gone after the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {
namespace replaced_files_test {

namespace fs = std::filesystem;

const fs::path kDriverDir = fs::path(MELV_SPOOL_FIXTURES) / "driver";
constexpr const char *kDriverFiles[] = {"melvgr.dll", "kestro.mdd", "melvui.dll",
                                        "melvuius.hlp", "melvexc.dll", "devdata.dll"};

Finished melvspool(std::vector<std::string> args) { return run_program(MELV_SPOOL_TOOL, std::move(args)); }

fs::path DriverFolder() { return host_path(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3"); }

// The test driver with other bytes in each file: `grown` bytes more.
fs::path OtherDriver(const std::string &name, std::size_t grown) {
  const fs::path dir = root() / "host" / name;
  fs::create_directories(dir);
  fs::copy_file(kDriverDir / "driver.ini", dir / "driver.ini");
  for (const char *file : kDriverFiles)
    write_file(fs::relative(dir / file, root()), name + " " + std::string(grown, 'x') + read_file(kDriverDir / file));
  return dir;
}

// Every file of the driver folder by name and bytes.
std::map<std::string, std::string> FolderBytes(const fs::path &folder) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// A file as another name of it shows it: bytes and last change.
struct Held {
  fs::path link;
  std::string bytes;
  struct timespec written {};
};

TEST(ReplacedFiles, AFileLinkedUnderAnotherNameKeepsItsBytes) {
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  fs::create_directories(root() / "held");
  std::vector<Held> held;
  for (const auto &entry : fs::directory_iterator(DriverFolder())) {
    Held h{root() / "held" / entry.path().filename(), read_file(entry.path())};
    fs::create_hard_link(entry.path(), h.link);
    struct stat st {};
    ASSERT_EQ(::stat(h.link.c_str(), &st), 0);
    h.written = st.st_mtim;
    held.push_back(h);
  }
  ASSERT_EQ(held.size(), std::size(kDriverFiles) + 1) << "with the job-control library";

  const fs::path second = OtherDriver("second", 0);
  const Finished added = melvspool({"add", "Second", "--driver-dir", second.string()});
  ASSERT_EQ(added.code(), 0) << added.err;
  for (const Held &h : held) {
    SCOPED_TRACE(h.link.filename().string());
    EXPECT_EQ(read_file(h.link), h.bytes) << "never written through another name";
    struct stat st {};
    ASSERT_EQ(::stat(h.link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, h.written.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, h.written.tv_nsec);
    EXPECT_EQ(st.st_nlink, 1u) << "its name now names the new file";
  }
  for (const char *file : kDriverFiles)
    EXPECT_EQ(read_file(DriverFolder() / file), read_file(second / file)) << file;
  EXPECT_EQ(FolderBytes(DriverFolder()).size(), held.size()) << "no temporary left";
}

// The driver folder on a file system with too little room for the new
// files: the add fails with the system's words and the old files stay.
TEST(ReplacedFiles, AnAddThatFailsForLackOfSpaceLeavesTheOldFiles) {
  const fs::path folder = DriverFolder();
  fs::create_directories(folder);
  std::map<std::string, std::string> old;
  for (const char *file : kDriverFiles) old[file] = "the installed " + std::string(file) + " " + std::string(3000, 'o');
  const fs::path big = OtherDriver("big", 100000);
  const FullDiskRun run =
      run_on_full_disk(folder.string(), old, 8192, MELV_SPOOL_TOOL, {"add", "Second", "--driver-dir", big.string()});
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  for (const auto &[name, bytes] : old)
    EXPECT_TRUE(run.files.count(name) == 1 && run.files.at(name) == bytes) << name << ": as it was";
  EXPECT_EQ(run.files.size(), old.size()) << "no temporary left";
}

// An add killed while it writes (the platform's crash fault: half of a
// write, then SIGKILL) leaves the old files; the next add removes what it
// left and installs.
TEST(ReplacedFiles, AKilledAddLeavesTheOldFilesAndTheNextCleansUp) {
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  const std::map<std::string, std::string> before = FolderBytes(DriverFolder());
  const fs::path second = OtherDriver("second", 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatTestSetFault(PLAT_FAULT_FILE_WRITE_CRASH, 1);
    std::istringstream in;
    std::ostringstream out, err;
    ::_exit(melv::spool::run({"add", "Second", "--driver-dir", second.string()}, in, out, err));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::map<std::string, std::string> after = FolderBytes(DriverFolder());
  for (const auto &[name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << ": as it was";
  EXPECT_EQ(after.size(), before.size() + 1) << "the killed add's temporary";

  const Finished next = melvspool({"add", "Third", "--driver-dir", second.string()});
  ASSERT_EQ(next.code(), 0) << next.err;
  after = FolderBytes(DriverFolder());
  EXPECT_EQ(after.size(), before.size()) << "the killed add's temporary is gone";
  for (const char *file : kDriverFiles) EXPECT_EQ(after[file], read_file(second / file)) << file;
}

}  // namespace replaced_files_test
}  // namespace
}  // namespace melv::test
