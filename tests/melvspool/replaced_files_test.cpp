// `melvspool add` replaces the driver's files whole, as the platform's
// spooler installs a driver: a file held under another name (a link, as a
// temporary root's files are links into melvprint's kept set-up) keeps its
// bytes, an add that fails for lack of space or is killed while it writes
// leaves every old file as it was, one killed at any of its renames leaves
// one whole set, and what a killed add left is gone after the next, which
// removes nothing else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "install_files.hpp"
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

// The names of a folder's entries.
std::set<std::string> Names(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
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
  ASSERT_EQ(held.size(), std::size(kDriverFiles) + 2) << "with the job-control library and the record of their sums";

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

// An add killed just before each step of putting its files in place (the
// install's fault): before its record of the renames is kept, the old
// files stay whole; once it is kept, whatever renames were done, the next
// job (finish_interrupted_install, as melvprint calls it before it loads
// the driver) finds the new files whole, never some new beside some old,
// and the next add leaves nothing of the killed one beside them.
TEST(ReplacedFiles, AnAddKilledAtAnyStepOfItsRenamesLeavesOneWholeSet) {
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(melv::spool::run({"add", "First", "--driver-dir", kDriverDir.string()}, in, out, err), 0) << err.str();
  // The files that differ between the two drivers (the job-control library
  // comes from the build for both): bytes by name.
  const auto driver_files = [] {
    std::map<std::string, std::string> files;
    for (const char *file : kDriverFiles) files[file] = read_file(DriverFolder() / file);
    return files;
  };
  const std::map<std::string, std::string> old_files = driver_files();
  const std::set<std::string> names = Names(DriverFolder());
  const fs::path second = OtherDriver("second", 0);
  std::map<std::string, std::string> new_files;
  for (const char *file : kDriverFiles) new_files[file] = read_file(second / file);
  // Keeping the record, a rename for each file, removing the record.
  const long steps = static_cast<long>(names.size()) + 2;
  for (long step = 1; step <= steps + 1; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    for (const std::string &name : Names(DriverFolder()))
      if (names.count(name) == 0) fs::remove(DriverFolder() / name);
    for (const auto &[name, bytes] : old_files) write_file(fs::relative(DriverFolder() / name, root()), bytes);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlatTestSetFault(melv::spool::kInstallKillFault, step);
      std::ostringstream child_out, child_err;
      ::_exit(melv::spool::run({"add", "Second", "--driver-dir", second.string()}, in, child_out, child_err));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (step > steps) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no step is left to stop at: " << status;
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string why;
    ASSERT_TRUE(melv::spool::finish_interrupted_install(why)) << why;
    if (step > 1) {
      EXPECT_TRUE(driver_files() == new_files) << "the new files";
      EXPECT_EQ(Names(DriverFolder()), names) << "nothing of the install beside them";
      continue;
    }
    EXPECT_TRUE(driver_files() == old_files) << "the old files";
    ASSERT_EQ(melv::spool::run({"add", "Next", "--driver-dir", second.string()}, in, out, err), 0) << err.str();
    EXPECT_TRUE(driver_files() == new_files);
    EXPECT_EQ(Names(DriverFolder()), names) << "nothing of the killed add left beside the files";
  }
}

// What the sweep before an add removes: the temporaries a killed add left,
// its own and marked as the tools mark theirs, whose writer is gone; never a
// user's file that only bears such a name, another user's file, nor the
// temporary of an add still writing (its lock held) in a process this one
// cannot see (another process namespace sharing the root).
TEST(ReplacedFiles, TheSweepBeforeAnAddRemovesOnlyWhatAKilledAddLeft) {
  struct Case {
    const char *name;
    bool marked;
    bool another_users;
    bool locked;
    bool survives;
  };
  // Process ids beyond any the system gives.
  const Case cases[] = {
      {"readme.txt.~melvspool-4000000-notes", false, false, false, true},
      {"melvgr.dll.~melvspool-4000001-0", true, true, false, true},
      {"kestro.mdd.~melvspool-4000002-1", true, false, true, true},
      {".notes.txt.4000003-abcdefgh.part", false, false, false, true},
      {".melvgr.dll.4000004-abcdefgh.part", true, true, false, true},
      {".melvui.dll.4000005-abcdefgh.part", true, false, true, true},
      {".kestro.mdd.4000006-abcdefgh.part", true, false, false, false},
  };
  const bool can_chown = ::geteuid() == 0;
  const fs::path folder = DriverFolder();
  fs::create_directories(folder);
  std::vector<int> locks;
  for (const Case &c : cases) {
    if (c.another_users && !can_chown) continue;
    const fs::path file = folder / c.name;
    write_file(fs::relative(file, root()), std::string("made by the test as ") + c.name);
    ASSERT_EQ(::chmod(file.c_str(), c.marked ? 0600 | S_ISVTX : 0600), 0);
    if (c.another_users) {
      ASSERT_EQ(::chown(file.c_str(), melv::test::kAnotherUser, melv::test::kAnotherUser), 0);
    }
    if (c.locked) {
      locks.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
  }
  const Finished added = melvspool({"add", "First", "--driver-dir", kDriverDir.string()});
  for (const int fd : locks) ::close(fd);
  ASSERT_EQ(added.code(), 0) << added.err;
  for (const Case &c : cases) {
    if (c.another_users && !can_chown) continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder / c.name), c.survives);
    if (c.survives) {
      EXPECT_EQ(read_file(folder / c.name), std::string("made by the test as ") + c.name);
    }
  }
  for (const char *file : kDriverFiles) EXPECT_EQ(read_file(folder / file), read_file(kDriverDir / file)) << file;
}

// What the platform refuses to replace or remove (a file without its write
// bit) is the tools' own in the driver folder: an add replaces a read-only
// or unreadable driver file, and a kept record of the renames that is
// read-only is finished and cleared by the next job, whoever made it so.
TEST(ReplacedFiles, ReadOnlyFilesAndRecordsAreReplacedAndCleared) {
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  const fs::path second = OtherDriver("second", 0);
  const fs::path record = DriverFolder() / ".melvspool-renames";
  const struct {
    const char *what;
    fs::path file;
    mode_t mode;
  } cases[] = {
      {"a read-only driver file", DriverFolder() / "melvui.dll", 0444},
      {"a driver file of mode 000", DriverFolder() / "kestro.mdd", 0},
      {"a read-only record", record, 0400},
      {"a record of mode 000", record, 0},
  };
  int added = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path &from = added % 2 == 0 ? second : kDriverDir;
    if (c.file == record) write_file(fs::relative(record, root()), "melvspool renames\nend\n");
    ASSERT_EQ(::chmod(c.file.c_str(), c.mode), 0);
    if (c.file == record && ::geteuid() == 0) {
      // The next job finishes what the record lists and clears it.
      std::string why;
      EXPECT_TRUE(melv::spool::finish_interrupted_install(why)) << why;
      EXPECT_FALSE(fs::exists(fs::symlink_status(record))) << "cleared by the job";
      write_file(fs::relative(record, root()), "melvspool renames\nend\n");
      ASSERT_EQ(::chmod(record.c_str(), c.mode), 0);
    }
    const Finished add = melvspool({"add", "Added " + std::to_string(++added), "--driver-dir", from.string()});
    ASSERT_EQ(add.code(), 0) << add.err;
    EXPECT_EQ(add.err.find("melvspool: cannot"), std::string::npos) << add.err;
    for (const char *file : kDriverFiles) EXPECT_EQ(read_file(DriverFolder() / file), read_file(from / file)) << file;
    EXPECT_FALSE(fs::exists(fs::symlink_status(record))) << "no record left";
    EXPECT_EQ(Names(DriverFolder()).size(), std::size(kDriverFiles) + 2) << "nothing beside the files and their sums";
  }
}

// A read-only driver file with other names is not made writable (that
// would change it where those lie): the add that meets it once its record
// is kept, and the job after, name it with its mode and the repair, which
// then finishes the install; the other name keeps its bytes and mode.
TEST(ReplacedFiles, AFileThatRefusesToBeReplacedIsNamedWithItsMode) {
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  const fs::path file = DriverFolder() / "melvui.dll", held = root() / "held.dll";
  fs::create_hard_link(file, held);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const std::string held_bytes = read_file(held);
  const fs::path second = OtherDriver("second", 0);
  const std::string said = file.string() + " has mode 0444 and 2 names: remove it (rm " + file.string() +
                           ") and the next job or add finishes the install";
  const Finished add = melvspool({"add", "Second", "--driver-dir", second.string()});
  EXPECT_EQ(add.code(), 3) << add.err;
  EXPECT_NE(add.err.find("melvspool: cannot copy melvui.dll into the driver folder: access denied (5); " + said),
            std::string::npos)
      << add.err;
  std::string why;
  EXPECT_FALSE(melv::spool::finish_interrupted_install(why));
  EXPECT_NE(why.find(said), std::string::npos) << why;
  ASSERT_TRUE(fs::remove(file));
  EXPECT_TRUE(melv::spool::finish_interrupted_install(why)) << why;
  for (const char *name : kDriverFiles) EXPECT_EQ(read_file(DriverFolder() / name), read_file(second / name)) << name;
  EXPECT_EQ(Names(DriverFolder()).size(), std::size(kDriverFiles) + 2) << "nothing beside the files and their sums";
  struct stat st {};
  ASSERT_EQ(::stat(held.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(read_file(held), held_bytes);
}

// The next job (finish_interrupted_install, as melvprint calls it) and the
// next add both refuse, each saying `said` (the add `add_said`, when the
// state root's check it runs first names it otherwise), and the add
// removes nothing.
void ExpectTheJobAndTheAddRefuse(const std::string &said, const std::string &add_said = {}) {
  std::string why;
  EXPECT_FALSE(melv::spool::finish_interrupted_install(why));
  EXPECT_NE(why.find(said), std::string::npos) << why;
  const Finished add = melvspool({"add", "Second", "--driver-dir", kDriverDir.string()});
  EXPECT_EQ(add.code(), 3) << add.err;
  EXPECT_NE(add.err.find(add_said.empty() ? said : add_said), std::string::npos) << add.err;
  EXPECT_EQ(add.err.find("removed"), std::string::npos) << add.err;
}

// A driver folder reached through a link out of the state root (the folder
// itself, or one on the way to it) is refused by the job and by the add
// alike, naming the link: nothing is renamed or written where it leads.
// Once the link is gone the add installs.
TEST(ReplacedFiles, ADriverFolderLinkedOutOfTheRootIsRefused) {
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  const fs::path outside = root().string() + ".outside";
  struct Gone {
    fs::path path;
    ~Gone() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } gone{outside};
  const struct {
    const char *what;
    fs::path link;
    fs::path folder;  // where the driver folder's files lie outside
  } cases[] = {
      {"the driver folder", DriverFolder(), outside},
      {"a folder on the way", DriverFolder().parent_path(), outside / "3"},
  };
  const std::string temporary = ".melvgr.dll.4000001-abcdefgh.part";
  const std::string folder = "C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(outside);
    // What an add left there: its temporary and a sound record of it.
    write_file(fs::relative(c.folder / temporary, root()), "a new melvgr.dll");
    ASSERT_EQ(::chmod((c.folder / temporary).c_str(), 0600 | S_ISVTX), 0);
    write_file(fs::relative(c.folder / "melvgr.dll", root()), "the user's own file");
    write_file(fs::relative(c.folder / ".melvspool-renames", root()),
               "melvspool renames\n" + folder + temporary + "\t" + folder + "melvgr.dll\nend\n");
    const std::set<std::string> before = Names(c.folder);
    const fs::path kept = c.link.string() + ".kept";
    fs::rename(c.link, kept);
    fs::create_directory_symlink(outside, c.link);
    const std::string said = "the driver folder lies outside the state root: " + c.link.string() + " is a link to " +
                             outside.string() + "; remove the link";
    ExpectTheJobAndTheAddRefuse(said, c.link.string() + ": a folder of the state root is a link out of it, to " +
                                          fs::canonical(outside).string());
    EXPECT_EQ(Names(c.folder), before) << "nothing renamed or written there";
    EXPECT_EQ(read_file(c.folder / "melvgr.dll"), "the user's own file");
    fs::remove(c.link);
    fs::rename(kept, c.link);
  }
  const Finished add = melvspool({"add", "Second", "--driver-dir", kDriverDir.string()});
  EXPECT_EQ(add.code(), 0) << add.err;
}

// A file in the place of the driver folder, or of a folder on the way to
// it: the add names it and the command that moves it aside, not a change of
// mode that cannot repair it; once it is moved, the add makes the folders
// anew.
TEST(ReplacedFiles, AFileOnTheWayToTheDriverFolderIsNamedWithItsSettingAside) {
  const struct {
    const char *what;
    fs::path entry;
  } cases[] = {
      {"the driver folder", DriverFolder()},
      {"a folder on the way", DriverFolder().parent_path().parent_path()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
    fs::remove_all(c.entry);
    write_file(fs::relative(c.entry, root()), "a file where the folder was");
    const Finished refused = melvspool({"add", "Second", "--driver-dir", kDriverDir.string()});
    EXPECT_EQ(refused.code(), 3) << refused.err;
    const std::string host = c.entry.string();
    EXPECT_NE(refused.err.find(host + " is a file in place of a folder: move it aside (mv " + host + " " + host +
                               ".damaged)"),
              std::string::npos)
        << refused.err;
    fs::rename(c.entry, host + ".damaged");
    const Finished added = melvspool({"add", "Second", "--driver-dir", kDriverDir.string()});
    EXPECT_EQ(added.code(), 0) << added.err;
    for (const char *file : kDriverFiles)
      EXPECT_EQ(read_file(DriverFolder() / file), read_file(kDriverDir / file)) << file;
    fs::remove(host + ".damaged");
  }
}

// A driver folder its user cannot list, enter or write (root can use every
// folder): the add, and a job with a record to finish there, say what to
// change, and nothing that was not done; a job with nothing to finish only
// reads the folder.
TEST(ReplacedFiles, ADriverFolderItsUserCannotUseIsSaidWithWhatToChange) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can use every folder";
  ASSERT_EQ(melvspool({"add", "First", "--driver-dir", kDriverDir.string()}).code(), 0);
  const fs::path folder = DriverFolder();
  struct Restored {
    fs::path folder;
    ~Restored() { ::chmod(folder.c_str(), 0700); }
  } restored{folder};
  for (const mode_t mode : {0500, 0}) {
    SCOPED_TRACE(mode);
    write_file(fs::relative(folder / ".melvspool-renames", root()), "melvspool renames\nend\n");
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    const std::string said = folder.string() + " has mode " + octal +
                             " (Permission denied): its owner must be able to list, enter and write it (chmod u+rwx " +
                             folder.string() + ")";
    ExpectTheJobAndTheAddRefuse(said);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_TRUE(fs::remove(folder / ".melvspool-renames"));
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  std::string why;
  EXPECT_TRUE(melv::spool::finish_interrupted_install(why)) << why;
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(melvspool({"add", "Second", "--driver-dir", kDriverDir.string()}).code(), 0);
}

}  // namespace replaced_files_test
}  // namespace
}  // namespace melv::test
