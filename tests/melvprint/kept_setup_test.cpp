// The printer set-up a run without --root keeps in the user's cache: a
// printer copied from it is the printer the driver's own set-up makes (its
// settings, pages and jobs), it serves only the files it was made from and
// only while its own files are as they were kept and its user's alone (one
// that is not is made again, once, and the job prints, never hangs), an add
// in a root copied from it leaves it as it was, and a cache folder others
// can write is passed over, with a note.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "kept_setup.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace kept_setup_test {

namespace fs = std::filesystem;

constexpr const char *kPrinter = "Kestro MELV";

// An environment variable set for a scope, restored after.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    if (const char *was = std::getenv(name)) before_ = was;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before_) ::setenv(name_, before_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  const char *name_;
  std::optional<std::string> before_;
};

// The kept set-ups in the test's cache.
std::vector<fs::path> KeptFolders() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(fs::path(std::getenv("XDG_CACHE_HOME")) / "melvprint", ec))
    if (entry.path().filename().string().starts_with("setup-")) found.push_back(entry.path());
  return found;
}

// Every file of a tree, each by its path and bytes (read in one call: the
// driver's libraries are megabytes).
std::string TreeBytes(const fs::path &top) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::recursive_directory_iterator(top))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string all;
  for (const fs::path &file : files) {
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    all += file.string() + "\n" + bytes + "\n";
  }
  return all;
}

// A program run on another state root than the test's.
Finished OnRoot(const fs::path &state, const std::string &program, std::vector<std::string> args) {
  args.insert(args.begin(), {"MELVPLAT_ROOT=" + state.string(), program});
  return run_program("/usr/bin/env", args);
}

// The seconds a run that sets its printer up is given before it counts as
// hung (waiting on a FIFO, reading a device): it is then killed, and its
// test fails rather than outlasting the suite. Generous, for a sanitizer
// build on a busy machine.
constexpr const char *kHungAfterSeconds = "120";

// melvprint run without --root (so without MELVPLAT_ROOT: a temporary root)
// on a one-page document, its stream into `output` in the test's root;
// ended by a signal (no exit code) when it hung.
Finished PrintWithoutRoot(const std::string &output) {
  if (!fs::exists(root() / "page.pdf")) write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  fs::create_directories(root() / "tmp");
  const ScopedEnv tmpdir("TMPDIR", (root() / "tmp").string());
  return run_program("/usr/bin/timeout",
                     {"-s", "KILL", kHungAfterSeconds, "/usr/bin/env", "-u", "MELVPLAT_ROOT", MELV_TOOL_MELVPRINT,
                      "--vector", "--no-pictures", "--out", (root() / output).string(), (root() / "page.pdf").string()});
}

TEST(KeptSetUp, APrinterCopiedFromItIsTheOneTheDriverSetsUp) {
  write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f BT /F1 24 Tf 72 700 Td (Kept) Tj ET",
                                 "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
  fs::create_directories(root() / "tmp");
  const ScopedEnv tmpdir("TMPDIR", (root() / "tmp").string());
  const auto print = [&](const std::string &output, std::vector<std::string> more) {
    // Without MELVPLAT_ROOT, so that a run without --root takes a temporary root.
    std::vector<std::string> args = {"-u",   "MELVPLAT_ROOT", MELV_TOOL_MELVPRINT, "--dpi", "600", "--vector",
                                     "--no-pictures", "--out", (root() / output).string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((root() / "page.pdf").string());
    const Finished run = run_program("/usr/bin/env", args);
    EXPECT_EQ(run.code(), 0) << output << "\n" << run.err;
    return read_file(root() / output);
  };

  // The first run without --root sets its printer up and keeps it; the
  // next copies it in.
  const std::string first = print("first.melv", {});
  const std::vector<fs::path> kept = KeptFolders();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(print("second.melv", {}), first);
  EXPECT_EQ(KeptFolders(), kept);

  // A root set up by the driver's event, and one copied from the kept set-up.
  const fs::path event = root() / "event", copied = root() / "copied";
  const std::string by_event = print("event.melv", {"--root", event.string()});
  EXPECT_EQ(by_event, first) << "the job of the printer the event set up";
  fs::create_directories(copied);
  const print::KeptSetup setup(print::FindInstallFiles(), MELV_TOOL_MELVPRINT);
  ASSERT_EQ(setup.folder(), kept.front().string());
  ASSERT_TRUE(setup.restore(copied.string()));
  const fs::path settings = copied / "drives/c/_melv/melvsets.ini";
  const std::string settings_before = read_file(settings), kept_before = TreeBytes(kept.front());
  EXPECT_EQ(print("copied.melv", {"--root", copied.string()}), by_event) << "the job of the copied printer";
  EXPECT_EQ(read_file(settings), settings_before) << "the job writes nothing of the printer's settings";
  EXPECT_EQ(TreeBytes(kept.front()), kept_before) << "nor anything of the kept set-up";

  const Finished listed = OnRoot(event, MELV_TOOL_MELVSET, {kPrinter, "-l"});
  ASSERT_EQ(listed.code(), 0) << listed.err;
  EXPECT_EQ(OnRoot(copied, MELV_TOOL_MELVSET, {kPrinter, "-l"}).out, listed.out);
  std::string controls;  // of both languages
  for (const fs::path &state : {event, copied}) {
    SCOPED_TRACE(state.filename().string());
    const fs::path pages = state.string() + ".pages";
    const Finished drawn =
        OnRoot(state, MELV_TOOL_MELVPAGES, {pages.string(), "--printer", kPrinter, "--language", "all", "--check"});
    EXPECT_EQ(drawn.code(), 0) << drawn.out << drawn.err;
    EXPECT_NE(drawn.out.find("check: 0 findings"), std::string::npos) << drawn.out;
    const std::string text = read_file(pages / "us/controls.tsv") + read_file(pages / "gm/controls.tsv");
    EXPECT_FALSE(text.empty());
    if (controls.empty()) controls = text;
    else EXPECT_TRUE(text == controls) << "the pages of the copied printer";
  }

  // The kept printer changed since it was kept (a setting saved into it)
  // is not what a run prints with: it is set up anew, and kept again.
  const Finished saved = OnRoot(kept.front() / "root", MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "COPIES=2"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  EXPECT_EQ(print("third.melv", {}), first);
  EXPECT_EQ(KeptFolders(), kept);
  EXPECT_EQ(print("fourth.melv", {}), first);
}

// The kept set-up damaged since it was kept: a library cut short, the
// printer's record overwritten. The next job notices, sets its printer up
// anew and prints; the set-up is kept again, whole.
TEST(KeptSetUp, ADamagedOneIsMadeAgainAndTheJobPrints) {
  struct Damage {
    const char *what;
    const char *file;  // below the kept root
    bool cut;          // else bytes in its middle overwritten
  };
  const Damage damages[] = {
      {"a cut library", "drives/c/Windows/system32/spool/drivers/x64/3/melvgr.dll", true},
      {"a damaged printer record", "spooler/printers/KESTRO%0020MELV.printer", false},
  };
  const Finished first = PrintWithoutRoot("first.melv");
  ASSERT_EQ(first.code(), 0) << first.err;
  const std::string printed = read_file(root() / "first.melv");
  for (const Damage &damage : damages) {
    SCOPED_TRACE(damage.what);
    const std::vector<fs::path> kept = KeptFolders();
    ASSERT_EQ(kept.size(), 1u);
    const fs::path file = kept.front() / "root" / damage.file;
    const std::string whole = read_file(file);
    ASSERT_GT(whole.size(), 64u);
    if (damage.cut) {
      fs::resize_file(file, whole.size() / 2);
    } else {
      std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(whole.size() / 2));
      out << "damaged";
    }
    const Finished next = PrintWithoutRoot("next.melv");
    ASSERT_EQ(next.code(), 0) << next.err;
    EXPECT_EQ(read_file(root() / "next.melv"), printed);
    EXPECT_EQ(KeptFolders(), kept);
    // Kept again, whole: it serves.
    const fs::path into = root() / "into";
    fs::create_directories(into);
    EXPECT_TRUE(print::KeptSetup(print::FindInstallFiles(), MELV_TOOL_MELVPRINT).restore(into.string()))
        << read_file(file).size() << " of " << whole.size() << " bytes";
    fs::remove_all(into);
  }
}

// What may lie at the kept set-up's stamp or list in place of the file it
// wrote: nothing else is read as one (a FIFO is never waited on, a device
// never read), the set-up is made again, and the job prints.
TEST(KeptSetUpDamage, ItsStampOrListThatIsNoFileIsMadeAgainAndTheJobPrints) {
  const Finished first = PrintWithoutRoot("first.melv");
  ASSERT_EQ(first.code(), 0) << first.err;
  const std::string printed = read_file(root() / "first.melv");
  struct Thing {
    const char *what;
    // Puts it at `at`, where the file keep() wrote was (its bytes in
    // `was`); false when the test cannot.
    bool (*put)(const fs::path &at, const std::string &was);
  };
  const Thing things[] = {
      {"a FIFO", [](const fs::path &at, const std::string &) { return ::mkfifo(at.c_str(), 0600) == 0; }},
      {"a link to /dev/zero",
       [](const fs::path &at, const std::string &) { return ::symlink("/dev/zero", at.c_str()) == 0; }},
      // Where the test may make devices (as root).
      {"a device that never ends",
       [](const fs::path &at, const std::string &) { return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
      {"a folder", [](const fs::path &at, const std::string &) { return ::mkdir(at.c_str(), 0700) == 0; }},
      // The same bytes, elsewhere: a link is no file of the set-up's.
      {"a link to a copy of it",
       [](const fs::path &at, const std::string &was) {
         const fs::path copy = root() / ("copy-of-" + at.filename().string());
         std::ofstream(copy, std::ios::binary) << was;
         return ::symlink(copy.c_str(), at.c_str()) == 0;
       }},
  };
  for (const char *file : {"stamp", "files"}) {
    for (const Thing &thing : things) {
      SCOPED_TRACE(std::string(thing.what) + " at " + file);
      const std::vector<fs::path> kept = KeptFolders();
      ASSERT_EQ(kept.size(), 1u);
      const fs::path at = kept.front() / file;
      const std::string was = read_file(at);
      ASSERT_FALSE(was.empty());
      fs::remove(at);
      if (!thing.put(at, was)) {
        std::cout << "skipped: " << thing.what << " cannot be made here (" << std::strerror(errno) << ")\n";
        std::ofstream(at, std::ios::binary) << was;
        continue;
      }
      const Finished next = PrintWithoutRoot("next.melv");
      ASSERT_EQ(next.code(), 0) << next.err;
      EXPECT_EQ(read_file(root() / "next.melv"), printed);
      // Kept again, whole: a file at the name, and the set-up serves.
      EXPECT_EQ(KeptFolders(), kept);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
      const fs::path into = root() / "into";
      fs::create_directories(into);
      EXPECT_TRUE(print::KeptSetup(print::FindInstallFiles(), MELV_TOOL_MELVPRINT).restore(into.string()));
      fs::remove_all(into);
    }
  }
}

// Whether every file and folder below `top` is its owner's alone: theirs,
// readable by them (a folder entered and written too), no one else's to
// write. Links are not looked at.
std::string NotTheOwnersAlone(const fs::path &top) {
  std::string found;
  const auto look = [&](const fs::path &path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    const mode_t owner = S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR;
    if (!S_ISLNK(st.st_mode) &&
        (st.st_uid != ::geteuid() || (st.st_mode & owner) != owner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0))
      found += path.string() + "\n";
  };
  look(top);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    look(it->path());
  return found;
}

// The change time of a folder, to nanoseconds: it moves when anything is
// made or removed in it.
std::pair<long long, long> Changed(const fs::path &folder) {
  struct stat st {};
  ::stat(folder.c_str(), &st);
  return {static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
}

// The run after a change to the kept set-up replaces it, prints as the
// first did, and leaves it the owner's alone; the run after that copies it
// in: nothing is made in the cache.
void ExpectReplacedOnce(const fs::path &kept, const std::string &printed) {
  const fs::path cache = fs::path(std::getenv("XDG_CACHE_HOME")) / "melvprint";
  const Finished mended = PrintWithoutRoot("mended.melv");
  ASSERT_EQ(mended.code(), 0) << mended.err;
  EXPECT_EQ(read_file(root() / "mended.melv"), printed);
  EXPECT_EQ(mended.err.find("note:"), std::string::npos) << mended.err;
  EXPECT_EQ(KeptFolders(), std::vector<fs::path>{kept});
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(kept / "root"))) << "its printer's root a folder of its own";
  EXPECT_EQ(NotTheOwnersAlone(kept), "") << "replaced";
  const auto before = Changed(cache);
  const Finished next = PrintWithoutRoot("next.melv");
  ASSERT_EQ(next.code(), 0) << next.err;
  EXPECT_EQ(read_file(root() / "next.melv"), printed);
  EXPECT_TRUE(Changed(cache) == before) << "the printer set up again beside the kept one";
}

// A kept set-up its user cannot read, or whose files others can write, is
// neither used as it is nor set up beside on every run: the next run
// replaces it, and the run after that copies the replacement in.
TEST(KeptSetUpDamage, OneItsUserCannotReadOrOthersCanWriteIsReplacedOnce) {
  const struct {
    const char *what;
    const char *path;  // below the kept set-up's folder; empty: the folder
    fs::perms mode;
  } changes[] = {
      {"its folder its user cannot read", "", fs::perms::none},
      {"a folder of its printer its user cannot read", "root/spooler", fs::perms::none},
      {"its folder others can write", "", fs::perms::all},
      {"its printer's root others can write", "root", fs::perms::all},
      {"a library others can write", "root/drives/c/Windows/system32/spool/drivers/x64/3/melvgr.dll",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
           fs::perms::others_read | fs::perms::others_write},
      {"the printer's record its group can write", "root/spooler/printers/KESTRO%0020MELV.printer",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write},
      {"its list others can write", "files",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write},
  };
  const Finished first = PrintWithoutRoot("first.melv");
  ASSERT_EQ(first.code(), 0) << first.err;
  const std::string printed = read_file(root() / "first.melv");
  for (const auto &change : changes) {
    SCOPED_TRACE(change.what);
    const std::vector<fs::path> kept = KeptFolders();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(NotTheOwnersAlone(kept.front()), "") << "as it was kept";
    fs::permissions(kept.front() / change.path, change.mode);
    ExpectReplacedOnce(kept.front(), printed);
  }
}

// What may stand at the kept set-up's root/ in place of the folder it
// kept: a link to a folder elsewhere (others can write it) or a folder
// another user owns. Either is made again; what the link names stays.
TEST(KeptSetUpDamage, ItsRootThatIsNotTheOwnersFolderIsMadeAgain) {
  const Finished first = PrintWithoutRoot("first.melv");
  ASSERT_EQ(first.code(), 0) << first.err;
  const std::string printed = read_file(root() / "first.melv");
  const fs::path elsewhere = root() / "elsewhere";
  const struct {
    const char *what;
    // Puts it in place of `kept_root`; false when the test cannot.
    bool (*put)(const fs::path &kept_root, const fs::path &elsewhere);
  } things[] = {
      // Where the test may give a folder away (as root).
      {"a folder another user owns",
       [](const fs::path &kept_root, const fs::path &) {
         return ::chown(kept_root.c_str(), kAnotherUser, kAnotherUser) == 0;
       }},
      {"a link to a copy others can write",
       [](const fs::path &kept_root, const fs::path &to) {
         fs::copy(kept_root, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         fs::permissions(to, fs::perms::all);
         fs::remove_all(kept_root);
         return ::symlink(to.c_str(), kept_root.c_str()) == 0;
       }},
  };
  for (const auto &thing : things) {
    SCOPED_TRACE(thing.what);
    const std::vector<fs::path> kept = KeptFolders();
    ASSERT_EQ(kept.size(), 1u);
    fs::remove_all(elsewhere);
    if (!thing.put(kept.front() / "root", elsewhere)) {
      std::cout << "skipped: " << thing.what << " cannot be made here (" << std::strerror(errno) << ")\n";
      continue;
    }
    const std::string copied = fs::exists(elsewhere) ? TreeBytes(elsewhere) : std::string();
    ExpectReplacedOnce(kept.front(), printed);
    if (!copied.empty()) {
      EXPECT_TRUE(TreeBytes(elsewhere) == copied) << "what the link named stays";
    }
  }
  fs::remove_all(elsewhere);
}

// An add in a root copied from the kept set-up (MELVPLAT_ROOT pointed at
// it, another driver's files of the same names) replaces the root's driver
// files, which are links of the kept set-up's: the kept set-up stays as it
// was and serves on.
TEST(KeptSetUp, AnAddInARootCopiedFromItLeavesItAsItWas) {
  const Finished first = PrintWithoutRoot("first.melv");
  ASSERT_EQ(first.code(), 0) << first.err;
  const std::vector<fs::path> kept = KeptFolders();
  ASSERT_EQ(kept.size(), 1u);
  const fs::path copied = root() / "copied";
  fs::create_directories(copied);
  const print::KeptSetup setup(print::FindInstallFiles(), MELV_TOOL_MELVPRINT);
  ASSERT_TRUE(setup.restore(copied.string()));
  const std::string before = TreeBytes(kept.front());
  const Finished added = OnRoot(copied, MELV_TOOL_MELVSPOOL, {"add", "Second", "--driver-dir", MELV_SPOOL_DRIVER});
  ASSERT_EQ(added.code(), 0) << added.err;
  EXPECT_EQ(read_file(copied / "drives/c/Windows/system32/spool/drivers/x64/3/melvgr.dll"),
            read_file(fs::path(MELV_SPOOL_DRIVER) / "melvgr.dll"));
  EXPECT_TRUE(TreeBytes(kept.front()) == before) << "the kept set-up as it was";
  const Finished next = PrintWithoutRoot("next.melv");
  ASSERT_EQ(next.code(), 0) << next.err;
  EXPECT_EQ(read_file(root() / "next.melv"), read_file(root() / "first.melv"));
  EXPECT_EQ(KeptFolders(), kept);
}

// A cache folder other users can write is not trusted with printers: each
// run sets its printer up, prints, and says why once.
TEST(KeptSetUp, ACacheFolderOthersCanWriteIsPassedOverAndSaidOnce) {
  const fs::path cache = fs::path(std::getenv("XDG_CACHE_HOME")) / "melvprint";
  fs::create_directories(cache);
  fs::permissions(cache, fs::perms::all);
  for (const char *output : {"first.melv", "second.melv"}) {
    SCOPED_TRACE(output);
    const Finished run = PrintWithoutRoot(output);
    ASSERT_EQ(run.code(), 0) << run.err;
    const std::string said = "melvprint: note: the cache folder " + cache.string() +
                             " can be written by other users (mode 0777; chmod go-w makes it the owner's alone)";
    const size_t at = run.err.find(said);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "once\n" << run.err;
    EXPECT_EQ(KeptFolders(), std::vector<fs::path>{}) << "nothing kept there";
  }
}

// A kept set-up of small made-up files: it is copied in while they stay as
// they were, and not once any of them changed or another user runs.
TEST(KeptSetUp, ItServesOnlyTheFilesItWasMadeFrom) {
  const fs::path build = root() / "build";
  const auto make = [&](const fs::path &file, const std::string &bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  };
  print::InstallFiles files{(build / "lib").string(), (build / "kestro.mdd").string(), (build / "kestro.BCS").string(),
                            (build / "defaults").string()};
  const fs::path program = build / "bin/melvprint";
  struct Change {
    const char *what;
    fs::path file;  // rewritten with other bytes; empty: the user changes
  };
  const Change changes[] = {
      {"the program", program},
      {"a library", build / "lib/melvgr.dll"},
      {"the description", build / "kestro.mdd"},
      {"its cache file", build / "kestro.BCS"},
      {"a default file", build / "defaults/text.nsq"},
      {"the user", {}},
  };
  for (const Change &change : changes) {
    SCOPED_TRACE(change.what);
    for (const fs::path &file : {program, build / "lib/melvgr.dll", build / "lib/melvui.dll", build / "kestro.mdd",
                                 build / "kestro.BCS", build / "defaults/text.nsq"})
      make(file, file.filename().string());
    const fs::path made = root() / "made";
    make(made / "spooler/printers/P.printer", "the printer");
    make(made / "drives/c/_melv/melvsets.ini", "[Settings]\n");
    make(made / "locks/files/0123", "");
    make(made / "platform.ini", "[files]\n");
    const fs::file_time_type written = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(made / "drives/c/_melv/melvsets.ini", written);
    std::optional<ScopedEnv> user;
    {
      const print::KeptSetup setup(files, program.string());
      setup.keep(made.string());
    }
    const fs::path into = root() / "into";
    fs::create_directories(into);
    make(into / "platform.ini", "the root's own\n");
    {
      const print::KeptSetup setup(files, program.string());
      ASSERT_TRUE(setup.restore(into.string()));
    }
    EXPECT_EQ(read_file(into / "spooler/printers/P.printer"), "the printer");
    EXPECT_EQ(read_file(into / "drives/c/_melv/melvsets.ini"), "[Settings]\n");
    EXPECT_EQ(fs::last_write_time(into / "drives/c/_melv/melvsets.ini"), written) << "a file keeps its change time";
    EXPECT_EQ(read_file(into / "platform.ini"), "the root's own\n") << "the root's settings stay its own";
    EXPECT_FALSE(fs::exists(into / "locks")) << "no lock of the run that kept it";
    fs::remove_all(into);
    fs::create_directories(into);

    if (change.file.empty()) user.emplace("MELVPLAT_USER", "someone else");
    else make(change.file, "changed " + change.file.filename().string());
    const print::KeptSetup stale(files, program.string());
    EXPECT_FALSE(stale.restore(into.string()));
    EXPECT_TRUE(fs::is_empty(into)) << "nothing of it copied";
    // The set-up kept anew replaces the one the files no longer match.
    stale.keep(made.string());
    EXPECT_EQ(KeptFolders(), std::vector<fs::path>{stale.folder()});
    for (const fs::path &folder : KeptFolders()) fs::remove_all(folder);
    fs::remove_all(into);
    fs::remove_all(made);
  }
}

// Builds come and go (another version installed beside, an old one
// removed): the set-ups of programs that are gone leave the cache when
// another is kept, those of programs still there stay.
TEST(KeptSetUp, TheSetUpsOfProgramsThatAreGoneLeaveTheCache) {
  const auto make = [&](const fs::path &file, const std::string &bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const fs::path made = root() / "made";
  make(made / "spooler/printers/P.printer", "the printer");
  const auto keep = [&](const std::string &build) {
    const fs::path top = root() / build;
    make(top / "lib/melvgr.dll", build);
    make(top / "kestro.mdd", build);
    make(top / "defaults/text.nsq", build);
    make(top / "bin/melvprint", build);
    const print::KeptSetup setup({(top / "lib").string(), (top / "kestro.mdd").string(), "",
                                  (top / "defaults").string()},
                                 (top / "bin/melvprint").string());
    setup.keep(made.string());
    return fs::path(setup.folder());
  };
  constexpr int kBuilds = 4;
  std::vector<fs::path> kept;
  for (int n = 0; n < kBuilds; ++n) kept.push_back(keep("build" + std::to_string(n)));
  EXPECT_EQ(KeptFolders().size(), static_cast<size_t>(kBuilds)) << "each build's own, all there";
  // Builds 0 and 1 removed, the program of build 2 alone.
  fs::remove_all(root() / "build0");
  fs::remove(root() / "build1/bin/melvprint");
  const fs::path newest = keep("build" + std::to_string(kBuilds));
  std::vector<fs::path> left = KeptFolders();
  std::sort(left.begin(), left.end());
  std::vector<fs::path> expected = {kept[2], kept[3], newest};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  for (const fs::path &folder : KeptFolders()) fs::remove_all(folder);
}

}  // namespace kept_setup_test
}  // namespace
}  // namespace melv::test
