// The tools write their outputs whole: a failure (a full disk above all)
// leaves no file under the final name and an earlier one as it was, exits
// 3 and names the system's reason; a link at a name a tool writes is
// followed as the system's tools follow it (the file it names replaced, the
// link kept; a device, FIFO or descriptor written into), never planted by
// someone else in a shared folder; the sweep of what killed runs left
// removes only the tools' own temporaries. First the common writer with
// failures injected into its writes, then the tools that write files run on
// a full file system and over planted links.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "full_disk.hpp"
#include "mini_pdf.hpp"
#include "notation.hpp"
#include "tool_convention.hpp"

namespace {
namespace output_files_test {

namespace fs = std::filesystem;
using melv::test::read_file;
using melv::test::root;
using melv::test::write_file;

constexpr melv::tool::Tool kTool{"tool", "usage: tool\n"};

// The folder's entries: name, then bytes, "-> TARGET" for a link,
// "(folder)" or "(FIFO)".
std::map<std::string, std::string> listing(const fs::path &folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                                              : entry.is_directory() ? "(folder)"
                                              : entry.is_fifo()      ? "(FIFO)"
                                                                     : read_file(entry.path());
  return files;
}

// write(2) stand-ins: the disk takes `g_room` more bytes, then fails with
// `g_error`, or takes nothing without an error.
std::size_t g_room = 0;
int g_error = ENOSPC;
ssize_t failing_write(int fd, const void *bytes, std::size_t count) {
  if (g_room == 0 && g_error != 0) {
    errno = g_error;
    return -1;
  }
  const std::size_t taken = std::min(count, g_room);
  g_room -= taken;
  return taken == 0 ? 0 : ::write(fd, bytes, taken);
}

TEST(OutputFiles, AFailedWriteLeavesTheEarlierFileAndNoPart) {
  const std::string bytes(10000, 'n');
  struct Case {
    const char *what;
    std::size_t room;
    int error;
    const char *reason;
  };
  const Case cases[] = {
      {"a disk full at the first byte", 0, ENOSPC, "No space left on device"},
      {"a disk full halfway", 5000, ENOSPC, "No space left on device"},
      {"a write that takes nothing", 4096, 0, "No space left on device"},
      {"an I/O error", 100, EIO, "Input/output error"},
  };
  for (const bool earlier : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier file" : ""));
      const fs::path folder = root() / "out";
      fs::remove_all(folder);
      fs::create_directories(folder);
      if (earlier) write_file("out/result.bin", "earlier");
      g_room = c.room;
      g_error = c.error;
      std::ostringstream err;
      const std::string path = (folder / "result.bin").string();
      EXPECT_FALSE(melv::tool::write_output(kTool, err, path, bytes, failing_write));
      EXPECT_EQ(err.str(), "tool: " + path + ": cannot write: " + c.reason + "\n");
      const std::map<std::string, std::string> left =
          earlier ? std::map<std::string, std::string>{{"result.bin", "earlier"}} : std::map<std::string, std::string>{};
      EXPECT_EQ(listing(folder), left) << "no temporary stays behind";
    }
  }
}

TEST(OutputFiles, WhatLiesAtTheFinalName) {
  const fs::path folder = root() / "out";
  struct Case {
    const char *what;
    std::function<void()> plant;  // puts something at out/result.bin
    const char *message;          // the error, or empty when written
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      {"nothing", [] {}, "", {{"result.bin", "new"}}},
      {"an earlier file", [] { write_file("out/result.bin", "earlier"); }, "", {{"result.bin", "new"}}},
      {"a folder",
       [&] { fs::create_directories(folder / "result.bin"); },
       "Is a directory",
       {{"result.bin", "(folder)"}}},
  };
  const mode_t before = ::umask(022);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file("victim", "victim");
    c.plant();
    std::ostringstream err;
    const std::string path = (folder / "result.bin").string();
    const bool written = melv::tool::write_output(kTool, err, path, "new");
    EXPECT_EQ(written, *c.message == 0);
    EXPECT_EQ(err.str(), written ? "" : "tool: " + path + ": cannot write: " + c.message + "\n");
    EXPECT_EQ(listing(folder), c.after);
    const fs::perms mode = written ? fs::status(path).permissions() : fs::perms(0644);
    EXPECT_EQ(mode, fs::perms(0644)) << "the mode follows the umask";
  }
  ::umask(before);

  std::ostringstream err;
  const std::string missing = (root() / "no/such/folder/result.bin").string();
  EXPECT_FALSE(melv::tool::write_output(kTool, err, missing, "new"));
  EXPECT_EQ(err.str(), "tool: " + missing + ": cannot write: No such file or directory\n");
  // A device named as the output is written into, not replaced.
  EXPECT_TRUE(melv::tool::write_output(kTool, err, "/dev/null", "new"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The two writers of the convention, each putting "new" at a name.
struct Writer {
  const char *name;
  std::function<int(const std::string &path)> write;  // the error number
};

const std::vector<Writer> &writers() {
  static const std::vector<Writer> all = {
      {"write_whole_file", [](const std::string &path) { return melv::tool::write_whole_file(path, "new"); }},
      {"OutputFile",
       [](const std::string &path) {
         write_file("source.bin", "new");
         melv::tool::OutputFile output;
         if (const int error = output.open(path)) return error;
         if (const int error = output.fill_from((root() / "source.bin").string())) return error;
         return output.place();
       }},
  };
  return all;
}

// What a descriptor holds from its start (a pipe: what is in it).
std::string read_descriptor(int fd) {
  std::string bytes;
  char chunk[256];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// A name followed through its links lands in what they name, as the
// system's tools write: the file a link names is replaced (its temporary
// beside it, the link kept), a device, FIFO or descriptor is written into,
// and a link to nothing or to a folder is refused with nothing made.
TEST(OutputFiles, LinksAreFollowedToWhatTheyName) {
  const fs::path folder = root() / "out", elsewhere = root() / "elsewhere";
  const std::string path = (folder / "result.bin").string();
  // The descriptors a case writes through, read when it is done.
  int pipe_ends[2] = {-1, -1}, fifo = -1, log = -1;
  struct Case {
    const char *what;
    std::function<std::string()> plant;  // makes out/result.bin a link; the link's text
    const char *message;                 // the error, empty when written
    std::function<std::string()> landed;  // what the link leads to holds afterwards
    std::map<std::string, std::string> elsewhere;
  };
  const Case cases[] = {
      {"a link to a file elsewhere",
       [] {
         write_file("elsewhere/victim", "earlier");
         return std::string("../elsewhere/victim");
       },
       "",
       [&] { return read_file(elsewhere / "victim"); },
       {{"victim", "new"}}},
      {"a link to a link to a file",
       [&] {
         write_file("elsewhere/victim", "earlier");
         fs::create_symlink(elsewhere / "victim", folder / "middle");
         return std::string("middle");
       },
       "",
       [&] { return read_file(elsewhere / "victim"); },
       {{"victim", "new"}}},
      {"a link to nothing", [] { return std::string("../elsewhere/nowhere"); }, "No such file or directory",
       [] { return std::string(); }, {}},
      {"a link to a folder",
       [&] {
         fs::create_directories(elsewhere / "folder");
         return std::string("../elsewhere/folder");
       },
       "Is a directory", [] { return std::string(); }, {{"folder", "(folder)"}}},
      {"a link to a FIFO",
       [&] {
         fs::create_directories(elsewhere);
         ::mkfifo((elsewhere / "fifo").c_str(), 0600);
         // Open for reading and writing: the writer needs no reader to wait for.
         fifo = ::open((elsewhere / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         return (elsewhere / "fifo").string();
       },
       "",
       [&] { return read_descriptor(fifo); },
       {{"fifo", "(FIFO)"}}},
      {"a link to a pipe of the process",
       [&] {
         if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::string();
         return "/proc/self/fd/" + std::to_string(pipe_ends[1]);
       },
       "",
       [&] { return read_descriptor(pipe_ends[0]); },
       {}},
      {"a link to the process's descriptor of a file, as /dev/stderr to a redirected one",
       [&] {
         fs::create_directories(elsewhere);
         log = ::open((elsewhere / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         return "/proc/self/fd/" + std::to_string(log);
       },
       "",
       [&] { return read_file(elsewhere / "log"); },
       {{"log", "new"}}},
      {"a link to /dev/null", [] { return std::string("/dev/null"); }, "",
       // Nothing to read back: still the device, it took the bytes.
       [] { return fs::is_character_file("/dev/null") ? std::string("new") : std::string("a file now"); }, {}},
  };
  for (const Writer &writer : writers()) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      for (const fs::path &made : {folder, elsewhere}) fs::remove_all(made);
      fs::create_directories(folder);
      const std::string link = c.plant();
      fs::create_symlink(link, folder / "result.bin");
      std::map<std::string, std::string> linked = listing(folder);
      const int error = writer.write(path);
      EXPECT_EQ(error == 0 ? std::string() : std::strerror(error), c.message);
      if (*c.message == 0) {
        EXPECT_EQ(c.landed(), "new");
      }
      EXPECT_EQ(listing(folder), linked) << "the links stay, and nothing is left beside them";
      const std::map<std::string, std::string> there = fs::exists(elsewhere) ? listing(elsewhere) : decltype(there){};
      EXPECT_EQ(there, c.elsewhere)
          << "nothing left beside what the link names, nothing made where it points";
      for (int *fd : {&pipe_ends[0], &pipe_ends[1], &fifo, &log})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
  }
}

// A link another user put in a shared sticky folder (/tmp) may point at any
// file of the user who runs the tool: it is refused, as the system refuses
// to follow such links; the user's own link there is followed.
TEST(OutputFiles, SomeoneElsesLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "no second user to switch to";
  const fs::path shared = root() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(root().c_str(), 0711), 0);  // the other user passes through to it
  write_file("victim", "victim");
  write_file("own-target", "earlier");
  const fs::path planted = shared / "planted.bin";
  ASSERT_TRUE(melv::test::as_another_user([&] { return ::symlink((root() / "victim").c_str(), planted.c_str()) == 0; }));
  fs::create_symlink(root() / "own-target", shared / "own.bin");
  for (const Writer &writer : writers()) {
    SCOPED_TRACE(writer.name);
    EXPECT_EQ(writer.write(planted.string()), EACCES);
    EXPECT_EQ(read_file(root() / "victim"), "victim");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(writer.write((shared / "own.bin").string()), 0);
    EXPECT_EQ(read_file(root() / "own-target"), "new");
  }
  std::ostringstream err;
  EXPECT_FALSE(melv::tool::write_output(kTool, err, planted.string(), "new"));
  EXPECT_EQ(err.str(), "tool: " + planted.string() + ": cannot write: Permission denied\n");
}

// What the sweep before a run removes: the temporaries of the tools' runs
// that were killed, never a user's file or folder that only bears such a
// name, nor what lies in a folder within a temporary folder.
TEST(OutputFiles, TheSweepRemovesOnlyWhatTheToolsMade) {
  const fs::path folder = root() / "out";
  fs::create_directories(folder);
  // Names of temporaries of processes long gone (beyond any process id).
  write_file("out/.notes.txt.4000000-abcdefgh.part", "a user's notes");
  write_file("out/.photos.4000001-backupxx.part/cat.jpg", "a user's photo");
  write_file("out/.photos.4000001-backupxx.part/page-1.png", "a user's picture");
  write_file("out/.photos.4000001-backupxx.part/more/dog.jpg", "another photo");
  // A run killed while it wrote: its temporary and what it drew into its
  // folder of pictures, the folder marked as the tools mark theirs.
  const pid_t killed = ::fork();
  if (killed == 0) {
    auto *output = new melv::tool::OutputFile;  // never closed: the run ends without a word
    ::_exit(output->open((folder / "job.melv").string()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string pictures = ".job.melv.pages." + std::to_string(killed) + "-abcdefgh.part";
  write_file("out/" + pictures + "/page-1.png", "drawn");
  write_file("out/" + pictures + "/mine/keep.txt", "a user's file put in it");
  ASSERT_EQ(::chmod((folder / pictures).c_str(), 0755 | melv::tool::kTemporaryMark), 0);
  std::map<std::string, std::string> before = listing(folder);
  ASSERT_EQ(before.size(), 4u) << "the killed run's temporary is there";

  melv::tool::remove_stale_temporaries(folder.string());
  std::map<std::string, std::string> after = listing(folder);
  EXPECT_EQ(after, (std::map<std::string, std::string>{{".notes.txt.4000000-abcdefgh.part", "a user's notes"},
                                                       {".photos.4000001-backupxx.part", "(folder)"},
                                                       {pictures, "(folder)"}}));
  EXPECT_EQ(listing(folder / ".photos.4000001-backupxx.part"),
            (std::map<std::string, std::string>{
                {"cat.jpg", "a user's photo"}, {"page-1.png", "a user's picture"}, {"more", "(folder)"}}));
  EXPECT_EQ(read_file(folder / ".photos.4000001-backupxx.part/more/dog.jpg"), "another photo");
  EXPECT_EQ(listing(folder / pictures), (std::map<std::string, std::string>{{"mine", "(folder)"}}))
      << "the tools' picture goes, the folder within stays";
  EXPECT_EQ(read_file(folder / pictures / "mine/keep.txt"), "a user's file put in it");
}

// A folder a killed run made under the final name for what its temporary
// folder was to hold goes with that temporary only while it is marked as
// the tools' and empty: a user's folder of the name, one given a file, or
// a marked one with no dead run's temporary beside it stays.
TEST(OutputFiles, TheSweepRemovesTheEmptyFolderAKilledRunClaimed) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const struct {
    const char *what;
    bool temporary;      // the dead run's temporary folder beside it
    bool marked;         // the claimed folder carries the tools' mark
    const char *inside;  // a file in the claimed folder
    bool removed;
  } cases[] = {
      {"claimed and left empty", true, true, nullptr, true},
      {"a user's folder of the name", true, false, nullptr, false},
      {"claimed, then given a file", true, true, "notes.txt", false},
      {"marked, with no temporary beside it", false, true, nullptr, false},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root() / ("claimed-" + std::to_string(n++));
    const fs::path claimed = folder / "job.melv.pages";
    const fs::path temporary = folder / (".job.melv.pages." + std::to_string(gone) + "-abcdefgh.part");
    fs::create_directories(claimed);
    ASSERT_EQ(::chmod(claimed.c_str(), 0755 | (c.marked ? melv::tool::kTemporaryMark : 0)), 0);
    if (c.inside != nullptr) write_file(fs::relative(claimed / c.inside, root()), "a user's");
    if (c.temporary) {
      fs::create_directories(temporary);
      ASSERT_EQ(::chmod(temporary.c_str(), 0755 | melv::tool::kTemporaryMark), 0);
    }
    melv::tool::remove_stale_temporaries(folder.string());
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(fs::exists(claimed), !c.removed);
    if (c.inside != nullptr) {
      EXPECT_EQ(read_file(claimed / c.inside), "a user's");
    }
  }
}

// A tool that writes files, with the arguments that have it write its
// outputs into a folder.
struct WritingTool {
  const char *name;
  const char *program;
  std::function<std::vector<std::string>(const fs::path &folder)> arguments;
  std::vector<std::string> outputs;  // the names it writes into the folder
  std::size_t room;                  // left on the full disk: its first output is larger
};

const std::vector<WritingTool> &writing_tools() {
  static const std::vector<WritingTool> tools = {
      {"mksample", MELV_TOOL_MKSAMPLE,
       [](const fs::path &folder) { return std::vector<std::string>{(folder / "sample.pdf").string()}; },
       {"sample.pdf"},
       4096},
      {"melvres", MELV_TOOL_MELVRES,
       [](const fs::path &folder) {
         return std::vector<std::string>{"-l",       "0x409",
                                         "--image",  (folder / "res.bin").string(),
                                         "--source", (folder / "res.c").string(),
                                         "--depfile", (folder / "res.d").string(),
                                         (root() / "inputs/res.mrc").string()};
       },
       {"res.bin", "res.c", "res.d"},
       0},
      {"melvdump", MELV_TOOL_MELVDUMP,
       [](const fs::path &folder) {
         return std::vector<std::string>{"--pictures", folder.string(), (root() / "inputs/pictures.melv").string()};
       },
       {"page-1.png"},
       0},
      {"melvshot", MELV_TOOL_MELVSHOT,
       [](const fs::path &folder) {
         return std::vector<std::string>{MELV_WINDOW_DIALOGS, "100", (folder / "dialog.png").string()};
       },
       {"dialog.png"},
       0},
  };
  return tools;
}

void write_inputs() {
  write_file("inputs/res.mrc", "language 0x0409\nstring 1 \"one\"\nstring 2 \"two\"\n");
  // A sound one-page stream (melvdump exits by its verdict) of a small page.
  const std::vector<std::uint8_t> stream = melv::test::bytes_of(R"(
    F3 000000 u32:0
    F4 000000 u32:0
    F0 000000 u32:0
    F5 000000 u32:20
      60 000000 u32:64 u32:32 u16:600 u16:600   # 96 page start
      61 000000                                 # 97 page end
    F1 000000 u32:0)");
  write_file("inputs/pictures.melv", std::string(stream.begin(), stream.end()));
}

TEST(OutputFiles, ToolsOnAFullDiskLeaveNoCutFile) {
  write_inputs();
  for (const WritingTool &t : writing_tools()) {
    SCOPED_TRACE(t.name);
    const fs::path folder = root() / "full" / t.name;
    fs::create_directories(folder);
    std::map<std::string, std::string> earlier;
    for (const std::string &name : t.outputs) earlier[name] = "earlier " + name;
    for (const bool with_earlier : {false, true}) {
      const std::map<std::string, std::string> before = with_earlier ? earlier : std::map<std::string, std::string>{};
      const melv::test::FullDiskRun run =
          melv::test::run_on_full_disk(folder.string(), before, t.room, t.program, t.arguments(folder));
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_EQ(run.failed, "");
      EXPECT_EQ(run.code, 3) << run.err;
      const std::string first = (folder / t.outputs.front()).string();
      EXPECT_NE(run.err.find(first + ": cannot write: No space left on device"), std::string::npos) << run.err;
      EXPECT_EQ(run.files, before) << "nothing under a final name but what was there, no temporary";
    }
  }
}

// Tools that make a folder of pictures, on a full disk: one message with
// the system's reason, exit 3, and no folder left, empty or in part.
TEST(OutputFiles, PictureFoldersOnAFullDiskGoWhole) {
  write_inputs();
  const fs::path folder = root() / "full" / "pictures";
  fs::create_directories(folder);
  const struct {
    const char *name;
    const char *program;
    std::vector<std::string> arguments;
    std::size_t room;  // for a part of what it writes
  } cases[] = {
      {"melvdump", MELV_TOOL_MELVDUMP,
       {"--pictures", (folder / "made").string(), (root() / "inputs/pictures.melv").string()}, 0},
      {"melvpages", MELV_TOOL_MELVPAGES, {(folder / "made").string()}, 8192},
      {"melvpages, a folder under it", MELV_TOOL_MELVPAGES, {(folder / "made" / "within").string()}, 8192},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const melv::test::FullDiskRun run = melv::test::run_on_full_disk(folder.string(), {}, c.room, c.program, c.arguments);
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one message: " << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(run.files, (std::map<std::string, std::string>{})) << "no folder left";
  }
}

// Where no file system can be mounted the full-disk runs above skip; a
// full device still shows each tool's exit code and reason on any machine.
TEST(OutputFiles, ToolsWritingIntoAFullDeviceSayWhy) {
  write_inputs();
  const std::string full = "/dev/full";
  struct Case {
    const char *program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {MELV_TOOL_MKSAMPLE, {full}},
      {MELV_TOOL_MELVRES,
       {"-l", "0x409", "--image", full, "--source", (root() / "res.c").string(), (root() / "inputs/res.mrc").string()}},
      {MELV_TOOL_MELVSHOT, {MELV_WINDOW_DIALOGS, "100", full}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    const melv::test::Finished run = melv::test::run_program(c.program, c.arguments);
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_NE(run.err.find(full + ": cannot write: No space left on device"), std::string::npos) << run.err;
  }
}

// melvprint's stream into a full device, named or as its standard output:
// written into, never replaced, and the reason said under the name given.
TEST(OutputFiles, MelvprintsStreamIntoAFullDeviceSaysWhy) {
  write_file("inputs/one.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string run_melvprint = std::string("'") + MELV_TOOL_MELVPRINT + "' --root '" + (root() / "state").string() +
                                    "' --vector --dpi 600 '" + (root() / "inputs/one.pdf").string() + "' --out ";
  const struct {
    const char *output;  // and the redirection
    const char *said;
  } cases[] = {
      {"/dev/full", "melvprint: /dev/full: cannot write: No space left on device\n"},
      {"- > /dev/full", "melvprint: (standard output): cannot write: No space left on device\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.output);
    const melv::test::Finished run = melv::test::run_program("/bin/sh", {"-c", run_melvprint + c.output});
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// melvprint's pictures on a full disk: the one message says the system's
// reason once, and nothing is left in the folder.
TEST(OutputFiles, MelvprintsPicturesOnAFullDiskSayWhyOnce) {
  write_file("inputs/one.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path folder = root() / "full";
  fs::create_directories(folder);
  const melv::test::FullDiskRun run = melv::test::run_on_full_disk(
      folder.string(), {}, 0, MELV_TOOL_MELVPRINT,
      {"--root", (root() / "state").string(), "--vector", "--dpi", "600", "--out", (root() / "out.melv").string(),
       "--pictures", (folder / "pictures").string(), (root() / "inputs/one.pdf").string()});
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("No space left on device", run.err.find("No space left on device") + 1), std::string::npos)
      << "the reason once: " << run.err;
  EXPECT_EQ(run.err.find("Input/output error"), std::string::npos) << run.err;
  EXPECT_EQ(run.files, (std::map<std::string, std::string>{})) << "nothing left in the folder";
}

// melvprint's job on a full spooler disk (its printer's port folder): the
// page that cannot be written is named with the system's reason once, the
// run exits as for any output that cannot be written, and nothing of the
// job is left in the port folder.
TEST(OutputFiles, MelvprintsJobOnAFullSpoolerDiskSaysWhy) {
  write_file("inputs/one.pdf", melv::test::MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path state = root() / "state";
  const fs::path port = state / "drives/c/melvprint/port";
  fs::create_directories(port);
  for (fs::path folder = port; folder != root(); folder = folder.parent_path())
    fs::permissions(folder, fs::perms::owner_all);
  // Room for the job's record and the start of its data, not for a page.
  constexpr std::size_t kRoom = 32 << 10;
  for (const char *mode : {"--dpi=600", "--grey"}) {
    SCOPED_TRACE(mode);
    const melv::test::FullDiskRun run = melv::test::run_on_full_disk(
        port.string(), {}, kRoom, MELV_TOOL_MELVPRINT,
        {"--root", state.string(), mode, "--no-pictures", "--out", (root() / "out.melv").string(),
         (root() / "inputs/one.pdf").string()});
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_EQ(run.failed, "");
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_NE(run.err.find("melvprint: page 1: No space left on device\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("(error "), std::string::npos) << "the system's words, not a code: " << run.err;
    EXPECT_EQ(run.files, (std::map<std::string, std::string>{})) << "nothing of the job in the port folder";
    EXPECT_FALSE(fs::exists(root() / "out.melv"));
  }
}

// The tools' outputs through links: what each writes lands in the file the
// link names, and the link stays.
TEST(OutputFiles, ToolsWriteTheFilesLinksAtTheirOutputsName) {
  write_inputs();
  for (const WritingTool &t : writing_tools()) {
    SCOPED_TRACE(t.name);
    const fs::path folder = root() / "linked" / t.name;
    fs::create_directories(folder);
    for (const std::string &name : t.outputs) {
      write_file("targets/" + name, "earlier");
      fs::create_symlink(root() / "targets" / name, folder / name);
    }
    const melv::test::Finished run = melv::test::run_program(t.program, t.arguments(folder));
    EXPECT_EQ(run.code(), 0) << run.err;
    for (const std::string &name : t.outputs) {
      EXPECT_NE(read_file(root() / "targets" / name), "earlier") << name;
      EXPECT_EQ(fs::read_symlink(folder / name), root() / "targets" / name) << name;
    }
  }
}

}  // namespace output_files_test
}  // namespace
