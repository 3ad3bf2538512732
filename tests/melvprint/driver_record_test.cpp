// The records a job meets in a state root as someone else may have written
// them. The record of an add's renames (".melvspool-renames" in the driver
// folder): a record whose lines name anything but the add's own
// temporaries beside the driver folder's files, or one that cannot be read
// as a record, renames nothing. The job that meets it exits 3 and says how
// to repair it; the next add removes it and installs whole. Hashes of every
// file of the state root and of a folder outside it, before and after, show
// that nothing else changes. A job also removes what a killed add left
// beside the driver's files. The spooler's own records damaged: the next
// job or add repairs them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <xxhash.h>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "install_files.hpp"
#include "mini_pdf.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "print_support.hpp"
#include "tool_convention.hpp"

namespace melv::test {
namespace {
namespace driver_record_test {

namespace fs = std::filesystem;

constexpr const char *kDriverFolder = "C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
constexpr const char *kRecordName = ".melvspool-renames";
// A process id beyond any the system gives: a killed add's.
constexpr const char *kGonePid = "4000001";

fs::path DriverFolder() { return root() / "drives/c/Windows/system32/spool/drivers/x64/3"; }

// A folder outside the state root, beside it, gone with the test.
class Outside {
 public:
  Outside() : path_(root().string() + ".outside") { fs::create_directories(path_); }
  ~Outside() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Outside(const Outside &) = delete;
  Outside &operator=(const Outside &) = delete;
  const fs::path &path() const { return path_; }

 private:
  fs::path path_;
};

// The XXH3 hash of a file's bytes, read a megabyte at a time (the
// driver's libraries are megabytes, hashed again and again).
XXH64_hash_t FileHash(const fs::path &file) {
  XXH3_state_t *state = XXH3_createState();
  XXH3_64bits_reset(state);
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  std::vector<char> chunk(std::size_t{1} << 20);
  for (ssize_t got = 0; fd >= 0 && (got = ::read(fd, chunk.data(), chunk.size())) > 0;)
    XXH3_64bits_update(state, chunk.data(), static_cast<std::size_t>(got));
  if (fd >= 0) ::close(fd);
  const XXH64_hash_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return hash;
}

// Every entry below `top` by its path: its kind, mode and owner, and a file's
// size and XXH3 hash of its bytes, or a link's target. `skip` leaves out
// folders (the test's own output).
std::map<std::string, std::string> Hashes(const fs::path &top, const std::vector<fs::path> &skip = {}) {
  std::map<std::string, std::string> hashes;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (std::find(skip.begin(), skip.end(), it->path()) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    if (S_ISLNK(st.st_mode)) {
      what += " -> " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISREG(st.st_mode)) {
      // A sparse record of gigabytes is told by its size.
      const bool hashed = st.st_size <= (std::int64_t{64} << 20);
      what += " " + std::to_string(st.st_size) + " " + std::to_string(hashed ? FileHash(it->path()) : 0);
    }
    hashes[it->path().lexically_relative(top).string()] = what;
  }
  return hashes;
}

// The paths whose entries differ between two hashings.
std::vector<std::string> Changed(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after) {
  std::vector<std::string> changed;
  for (const auto &[path, what] : before)
    if (!after.contains(path) || after.at(path) != what) changed.push_back(path);
  for (const auto &[path, what] : after)
    if (!before.contains(path)) changed.push_back(path);
  return changed;
}

// A state root with melvprint's printer, a page to print and the victims
// of a hostile record: a user's files of the machine (and of a share), the
// driver's settings, and files outside the root that a link in the driver
// folder reaches.
class Machine {
 public:
  explicit Machine(const fs::path &outside) : outside_(outside) {
    MakeStateRoot();
    write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
    fs::create_directories(root() / "out");
    const Finished set_up = Job();
    EXPECT_EQ(set_up.code(), 0) << set_up.err;
    for (const char *victim : {"drives/c/Users/victim/a.txt", "drives/c/Users/victim/b.txt",
                               "unc/server/share/a.txt", "unc/server/share/b.txt"})
      write_file(victim, std::string("the user's ") + victim);
    for (const char *settings : {"drives/c/_melv/nrvusers.ini", "drives/c/_melv/melvsets.ini"})
      if (!fs::exists(root() / settings)) write_file(settings, std::string("the driver's ") + settings);
    for (const char *victim : {"a.txt", "b.txt"})
      write_file(fs::relative(outside_ / victim, root()), std::string("the user's ") + victim + " outside");
    for (const auto &entry : fs::directory_iterator(DriverFolder()))
      installed_[entry.path().filename()] = read_file(entry.path());
  }

  Finished Job() const {
    return run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--no-pictures", "--out",
                                             (root() / "out/page.melv").string(), (root() / "page.pdf").string()});
  }
  Finished Add(const std::string &printer) const {
    return run_program(MELV_TOOL_MELVSPOOL, {"add", printer, "--driver-dir", (root() / "melvprint-driver").string()});
  }
  // The state root and the outside folder, each by its entries' hashes;
  // not the job's output nor the lock files of the processes.
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> all = Hashes(root(), {root() / "out", root() / "locks"});
    for (const auto &[path, what] : Hashes(outside_)) all["(outside)/" + path] = what;
    return all;
  }
  // Learns what an add changes when it meets no record: the driver's own
  // set-up of the new printer (its settings, the registry, the spooler's
  // records).
  void LearnWhatAnAddChanges() {
    const std::map<std::string, std::string> before = Everything();
    const Finished added = Add("Reference");
    EXPECT_EQ(added.code(), 0) << added.err;
    for (const std::string &path : Changed(before, Everything())) addsOwn_.insert(path);
  }
  // Whether an add of a printer may change `path`: the driver folder, the
  // spooler's records (by the printer's name) and what it changed above.
  bool AddsOwn(const std::string &path) const {
    return path.starts_with("drives/c/Windows/system32/spool/drivers/x64/3/") || path.starts_with("spooler/") ||
           addsOwn_.contains(path);
  }
  // The driver folder as the add left it, nothing beside its files.
  void Reset() const {
    for (const auto &entry : fs::directory_iterator(DriverFolder()))
      if (!installed_.contains(entry.path().filename())) fs::remove_all(entry.path());
  }
  const std::map<fs::path, std::string> &installed() const { return installed_; }

 private:
  fs::path outside_;
  std::map<fs::path, std::string> installed_;
  std::set<std::string> addsOwn_;
};

// What the job that met a damaged record says: the record, what damaged
// it, and the repair.
void ExpectTheJobRefuses(const Finished &job, const std::string &damage) {
  EXPECT_EQ(job.code(), 3) << job.err;
  EXPECT_NE(job.err.find(std::string("melvprint: ") + kDriverFolder + kRecordName), std::string::npos) << job.err;
  EXPECT_NE(job.err.find("the record of an unfinished driver install is damaged (" + damage + ")"), std::string::npos)
      << job.err;
  EXPECT_NE(job.err.find("adding a printer with melvspool add repairs it"), std::string::npos) << job.err;
}

// The next add removes it, says so, and installs whole, changing nothing
// but what any add changes.
void ExpectTheAddRepairs(const Machine &machine, const std::string &printer) {
  const std::map<std::string, std::string> before = machine.Everything();
  const Finished added = machine.Add(printer);
  ASSERT_EQ(added.code(), 0) << added.err;
  EXPECT_NE(added.err.find("melvspool: note: "), std::string::npos) << added.err;
  EXPECT_NE(added.err.find("is damaged"), std::string::npos) << added.err;
  struct stat st {};
  EXPECT_NE(::lstat((DriverFolder() / kRecordName).c_str(), &st), 0) << "the record is gone";
  for (const auto &[name, bytes] : machine.installed())
    EXPECT_TRUE(read_file(DriverFolder() / name) == bytes) << name << ": installed whole";
  for (const std::string &path : Changed(before, machine.Everything()))
    EXPECT_TRUE(machine.AddsOwn(path)) << path << ": changed by the add";
}

void WriteRecord(const std::string &lines) {
  write_file(fs::relative(DriverFolder() / kRecordName, root()), "melvspool renames\n" + lines + "end\n");
}

// A temporary of the driver file `name` as an add makes one: marked, the
// user's, named for a process that is gone.
std::string PlantTemporary(const std::string &name, const std::string &bytes) {
  const std::string temporary = "." + name + "." + kGonePid + "-abcdefgh.part";
  write_file(fs::relative(DriverFolder() / temporary, root()), bytes);
  EXPECT_EQ(::chmod((DriverFolder() / temporary).c_str(), 0600 | tool::kTemporaryMark), 0);
  return temporary;
}

TEST(DriverRecord, HostileLinesRenameNothingAndTheNextAddInstallsWhole) {
  const Outside outside;
  Machine machine(outside.path());
  machine.LearnWhatAnAddChanges();
  const std::string driver = kDriverFolder;
  const std::string out = outside.path().string();
  struct Hostile {
    const char *what;
    // The record's lines, after whatever the case puts in the driver
    // folder; empty when the test cannot make it here.
    std::function<std::string()> lines;
    const char *damage;  // as the job names it
  };
  const Hostile cases[] = {
      {"another folder's files", [] { return std::string("C:\\Users\\victim\\a.txt\tC:\\Users\\victim\\b.txt\n"); },
       "line 1: C:\\Users\\victim\\b.txt is not a file of the driver folder"},
      {"the driver's settings",
       [] { return std::string("C:\\_melv\\nrvusers.ini\tC:\\_melv\\melvsets.ini\n"); },
       "line 1: C:\\_melv\\melvsets.ini is not a file of the driver folder"},
      {"a way out through ..",
       [&] {
         const std::string up = driver + "..\\..\\..\\..\\..\\..\\Users\\victim\\";
         return up + "a.txt\t" + up + "b.txt\n";
       },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\..\\..\\..\\..\\..\\..\\Users\\victim\\b.txt is not a "
       "file of the driver folder"},
      {"host paths", [&] { return out + "/a.txt\t" + out + "/b.txt\n"; }, ""},
      {"a share's files", [] { return std::string("\\\\server\\share\\a.txt\t\\\\server\\share\\b.txt\n"); },
       "line 1: \\\\server\\share\\b.txt is not a file of the driver folder"},
      // Within the root: one out of it is named by the root's check first.
      {"a link out of the folder",
       [&] {
         fs::create_directories(root() / "drives/c/Users/victim");
         fs::create_directory_symlink(root() / "drives/c/Users/victim", DriverFolder() / "away");
         return driver + "away\\a.txt\t" + driver + "away\\b.txt\n";
       },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\away\\b.txt is not a file of the driver folder"},
      {"a device as a temporary",
       [&] {
         const std::string temporary = std::string(".melvgr.dll.") + kGonePid + "-abcdefgh.part";
         if (::mknod((DriverFolder() / temporary).c_str(), S_IFCHR | S_ISVTX | 0600, makedev(1, 3)) != 0)
           return std::string();
         return driver + temporary + "\t" + driver + "melvgr.dll\n";
       },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\.melvgr.dll.4000001-abcdefgh.part is not a temporary "
       "the tools made"},
      {"a device's name",
       [&] { return driver + PlantTemporary("NUL", "a temporary") + "\t" + driver + "NUL\n"; },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\NUL is not a file of the driver folder"},
      {"a file of the user's linked in as a temporary",
       [&] {
         const fs::path mine = outside.path() / "mine.dll";
         write_file(fs::relative(mine, root()), "the user's own file");
         const std::string temporary = std::string(".melvgr.dll.") + kGonePid + "-abcdefgh.part";
         if (::chmod(mine.c_str(), 0600 | tool::kTemporaryMark) != 0 ||
             ::link(mine.c_str(), (DriverFolder() / temporary).c_str()) != 0)
           return std::string();
         return driver + temporary + "\t" + driver + "melvgr.dll\n";
       },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\.melvgr.dll.4000001-abcdefgh.part is a hard link, "
       "not a temporary the tools made"},
      {"a driver's file set onto another", [&] { return driver + "melvgr.dll\t" + driver + "melvui.dll\n"; },
       "line 1: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\melvgr.dll is no temporary of melvui.dll"},
      {"a sound line before a hostile one",
       [&] {
         return driver + PlantTemporary("melvui.dll", "a new melvui.dll") + "\t" + driver + "melvui.dll\n" +
                "C:\\Users\\victim\\a.txt\tC:\\Users\\victim\\b.txt\n";
       },
       "line 2: C:\\Users\\victim\\b.txt is not a file of the driver folder"},
  };
  int added = 0;
  for (const Hostile &c : cases) {
    SCOPED_TRACE(c.what);
    machine.Reset();
    const std::string lines = c.lines();
    const std::string damage =
        *c.damage != '\0' ? c.damage : "line 1: " + out + "/b.txt is not a file of the driver folder";
    if (lines.empty()) {
      std::cout << "skipped: " << c.what << " cannot be made here (" << std::strerror(errno) << ")\n";
      continue;
    }
    WriteRecord(lines);
    const std::map<std::string, std::string> before = machine.Everything();
    ExpectTheJobRefuses(machine.Job(), damage);
    EXPECT_EQ(Changed(before, machine.Everything()), std::vector<std::string>{}) << "nothing renamed";
    ExpectTheAddRepairs(machine, "Added " + std::to_string(++added));
  }
  machine.Reset();
  const Finished printed = machine.Job();
  EXPECT_EQ(printed.code(), 0) << printed.err;
}

// A record that cannot be read as one: too large, no regular file, or
// reached through a link. Nothing waits on it.
TEST(DriverRecord, AnUnreadableRecordIsDamagedAndTheNextAddRemovesIt) {
  const Outside outside;
  Machine machine(outside.path());
  machine.LearnWhatAnAddChanges();
  const fs::path record = DriverFolder() / kRecordName;
  const std::string sound = "melvspool renames\nend\n";
  write_file(fs::relative(outside.path() / "record", root()), sound);
  const struct {
    const char *what;
    std::function<bool()> make;
    const char *damage;
  } cases[] = {
      {"a sparse file of 2 GB",
       [&] {
         const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         const bool made = fd >= 0 && ::ftruncate(fd, off_t{2} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return made;
       },
       "it is larger than a record can be"},
      {"a FIFO", [&] { return ::mkfifo(record.c_str(), 0600) == 0; }, "it is not a regular file"},
      {"a device", [&] { return ::mknod(record.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
       "it is not a regular file"},
      {"an empty folder", [&] { return ::mkdir(record.c_str(), 0700) == 0; }, "it is a folder"},
      {"a folder holding a record",
       [&] {
         write_file(fs::relative(record / "record", root()), sound);
         return true;
       },
       "it is a folder"},
      {"a link to a record outside",
       [&] { return ::symlink((outside.path() / "record").c_str(), record.c_str()) == 0; }, "it is a link"},
      {"a link to itself", [&] { return ::symlink(record.c_str(), record.c_str()) == 0; }, "it is a link"},
  };
  int added = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    machine.Reset();
    if (!c.make()) {
      std::cout << "skipped: " << c.what << " cannot be made here (" << std::strerror(errno) << ")\n";
      continue;
    }
    const std::map<std::string, std::string> before = machine.Everything();
    ExpectTheJobRefuses(machine.Job(), c.damage);
    EXPECT_EQ(Changed(before, machine.Everything()), std::vector<std::string>{});
    ExpectTheAddRepairs(machine, "Added " + std::to_string(++added));
  }
  EXPECT_EQ(read_file(outside.path() / "record"), sound) << "a link's target stays";
}

// An add killed while it writes its files, before its record is kept or
// after it: the next job leaves the driver folder holding the driver's
// files alone, as the next add would.
TEST(DriverRecord, AJobRemovesWhatAKilledAddLeft) {
  const Outside outside;
  const Machine machine(outside.path());
  const struct {
    const char *what;
    const char *fault;
    long value;
  } kills[] = {
      {"while it writes", PLAT_FAULT_FILE_WRITE_CRASH, 1},
      {"before its record is kept", spool::kInstallKillFault, 1},
      {"after its record is kept", spool::kInstallKillFault, 2},
  };
  for (const auto &kill : kills) {
    SCOPED_TRACE(kill.what);
    machine.Reset();
    const std::string printer = std::string("Killed ") + kill.what;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlatTestSetFault(kill.fault, kill.value);
      std::istringstream in;
      std::ostringstream child_out, child_err;
      ::_exit(spool::run({"add", printer, "--driver-dir", (root() / "melvprint-driver").string()}, in, child_out,
                         child_err));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::size_t beside = 0;
    for (const auto &entry : fs::directory_iterator(DriverFolder()))
      beside += machine.installed().contains(entry.path().filename()) ? 0 : 1;
    ASSERT_GT(beside, 0u) << "the killed add left its temporaries or its record";
    const Finished job = machine.Job();
    ASSERT_EQ(job.code(), 0) << job.err;
    for (const auto &entry : fs::directory_iterator(DriverFolder()))
      EXPECT_TRUE(machine.installed().contains(entry.path().filename())) << entry.path().filename() << " is left";
    for (const auto &[name, bytes] : machine.installed()) EXPECT_TRUE(fs::exists(DriverFolder() / name)) << name;
  }
}

// The spooler's records damaged outside the tools: the job that meets one
// prints (the layer names what it set aside), or exits 3 with one line
// naming the record's file and the add that repairs it, never printing on
// another printer of the driver, with that one's defaults, nor on its own
// set up anew without the settings saved in the lost record; after that
// add the job prints.
TEST(DriverRecord, DamagedSpoolerRecordsEndInAJobThatPrintsOrTheirRepair) {
  const Outside outside;
  const Machine machine(outside.path());
  ASSERT_EQ(machine.Add("Another").code(), 0);
  const Finished saved = run_program(MELV_TOOL_MELVSET, {"Another", "--save", "-o", "COPIES=7"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  const std::string printer_record = "spooler/printers/KESTRO%0020MELV.printer";
  const std::string driver_record = "spooler/drivers/KESTRO%0020MELV%0020DRIVER.driver";
  const std::string driver_dir = (root() / "melvprint-driver").string();
  const std::string readd = "(melvspool add 'Kestro MELV' --driver-dir " + driver_dir + " --port " +
                            (root() / "drives/c/melvprint/port").string() + ")";
  const struct {
    const char *what;
    std::string file;
    std::string bytes;
    std::string job_says;  // empty: the job prints
    std::vector<std::string> repair;
  } cases[] = {
      {"an empty printer record", printer_record, "",
       "melvprint: " + (root() / printer_record).string() + ": the spooler's record of printer 'Kestro MELV' is "
       "damaged, set aside as " + (root() / printer_record).string() + ".damaged with the settings saved in it: add "
       "the printer again " + readd,
       {"add", "Kestro MELV", "--driver-dir", driver_dir, "--port", (root() / "drives/c/melvprint/port").string()}},
      {"job numbers of other bytes", "spooler/jobs.ids", std::string(300, '\xa5'), "", {}},
      {"a cut driver record", driver_record, read_file(root() / driver_record).substr(0, 100),
       "melvprint: " + (root() / driver_record).string() + ": the spooler's record of driver 'Kestro MELV Driver' "
       "of printer 'Kestro MELV' is damaged, set aside as " + (root() / driver_record).string() + ".damaged: "
       "melvspool add 'Kestro MELV' --driver-dir " + driver_dir + " installs the driver's files again",
       {"add", "Kestro MELV", "--driver-dir", driver_dir}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.file, c.bytes);
    const Finished job = machine.Job();
    EXPECT_NE(job.err.find("melvplat: the spooler's record of "), std::string::npos) << job.err;
    if (c.job_says.empty()) {
      EXPECT_EQ(job.code(), 0) << job.err;
      EXPECT_NE(job.out.find("printer:    Kestro MELV\n"), std::string::npos) << job.out;
      const Finished pjl = run_program(MELV_TOOL_MELVDUMP, {"--pjl", (root() / "out/page.melv").string()});
      EXPECT_EQ(pjl.out.find("@PJL SET QTY = 7"), std::string::npos) << "not the other's defaults: " << pjl.out;
      continue;
    }
    EXPECT_EQ(job.code(), 3) << job.err;
    std::vector<std::string> said;
    std::istringstream lines(job.err);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("melvprint: ")) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>{c.job_says}) << job.err;
    const Finished add = run_program(MELV_TOOL_MELVSPOOL, c.repair);
    ASSERT_EQ(add.code(), 0) << add.err;
    const Finished next = machine.Job();
    EXPECT_EQ(next.code(), 0) << next.err;
    EXPECT_NE(next.out.find("printer:    Kestro MELV\n"), std::string::npos) << next.out;
  }
}

}  // namespace driver_record_test
}  // namespace
}  // namespace melv::test
