// Where a run puts what it makes: a pictures folder that is in the way of
// the output or the input is refused before any page is rendered; a reprint
// leaves only its own pictures; a --root folder of someone's files is left
// alone, and a root that has a printer of this driver already prints on it
// without touching the driver's record; a colour job on a model without
// colour goes in grey and says so, in its job header and to the user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "core/item_ids.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace outputs_test {

namespace fs = std::filesystem;

// Every entry below a folder with its bytes ("(folder)" for a folder).
std::map<std::string, std::string> Tree(const fs::path &folder) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (const auto &entry : fs::recursive_directory_iterator(folder, ec))
    entries[fs::relative(entry.path(), folder).string()] = entry.is_directory() ? "(folder)" : read_file(entry.path());
  return entries;
}

std::vector<std::string> Names(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// melvspool as a user runs it on the test's root.
int Spool(const std::vector<std::string> &args, std::string &err) {
  std::istringstream in;
  std::ostringstream out, errors;
  const int code = spool::run(args, in, out, errors);
  err = errors.str();
  return code;
}

TEST(MelvprintOutputs, APicturesFolderInTheWayIsAUsageErrorFoundBeforeAnyPage) {
  write_file("work/in.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  write_file("work/a-file", "x");
  const fs::path work = root() / "work";
  const std::string in = (work / "in.pdf").string(), out = (work / "c.melv").string();
  struct Case {
    const char *name;
    std::string output, pictures;
    const char *said;
  };
  const Case cases[] = {
      {"the output itself", out, out, "is the output"},
      {"inside the output", out, out + "/pictures", "lies inside the output"},
      {"the input itself", out, in, "is the input"},
      {"inside the input", out, in + "/pictures", "lies inside the input"},
      {"a file", out, (work / "a-file").string(), "is a file"},
      {"inside a file", out, (work / "a-file/pictures").string(), "lies inside the file"},
      {"holding the output", (work / "pictures/c.melv").string(), (work / "pictures").string(), "holds the output"},
  };
  const std::map<std::string, std::string> before = Tree(work);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const PrintRun run = RunMelvprint({"--vector", "--dpi", "600", "--out", c.output, "--pictures", c.pictures, in});
    EXPECT_EQ(run.exit, 2) << run.err;
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err;
    EXPECT_NE(messages[0].find(c.said), std::string::npos) << messages[0];
    EXPECT_EQ(run.err.find("page 1/"), std::string::npos) << "refused before any page";
    EXPECT_EQ(Tree(work), before) << "nothing made or changed";
  }
}

TEST(MelvprintOutputs, AReprintLeavesOnlyItsOwnPictures) {
  write_file("three.pdf", MiniPdfPages({"0 0 0 rg 100 100 50 50 re f", "0 0 0 rg 10 10 5 5 re f", ""}, ""));
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string out = (root() / "out.melv").string();
  ASSERT_EQ(RunMelvprint({"--vector", "--dpi", "600", "--out", out, (root() / "three.pdf").string()}).exit, 0);
  EXPECT_EQ(Names(out + ".pages"), (std::vector<std::string>{"page-1.png", "page-2.png", "page-3.png"}));
  const PrintRun again = RunMelvprint({"--vector", "--dpi", "600", "--out", out, (root() / "one.pdf").string()});
  ASSERT_EQ(again.exit, 0) << again.err;
  EXPECT_EQ(Names(out + ".pages"), std::vector<std::string>{"page-1.png"});
  EXPECT_NE(again.out.find("picture:    " + out + ".pages/page-1.png\n"), std::string::npos) << again.out;

  // A folder that holds more than an earlier job's pictures is not swept.
  write_file("mine/notes.txt", "mine");
  const std::string mine = (root() / "mine").string();
  const PrintRun refused =
      RunMelvprint({"--vector", "--dpi", "600", "--out", out, "--pictures", mine, (root() / "one.pdf").string()});
  EXPECT_EQ(refused.exit, 3) << refused.err;
  EXPECT_NE(refused.err.find("holds more than the pictures of an earlier job"), std::string::npos) << refused.err;
  EXPECT_EQ(Names(mine), std::vector<std::string>{"notes.txt"});
}

// What a user does to the pictures' folder while the job runs, done once
// the pages are printed and the stream is taken (its first write), and
// whether it took.
std::function<bool()> g_meanwhile;
bool g_taken = false;
ssize_t WriteAfterTheUserActed(int fd, const void *bytes, size_t count) {
  if (g_meanwhile) g_taken = std::exchange(g_meanwhile, nullptr)();
  return ::write(fd, bytes, count);
}

// Writes a file as a user's shell does (`echo ... > NAME`): false when the
// name takes none.
bool Echo(const fs::path &path, const std::string &text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// The pictures' folder is claimed when the job starts: what a user puts at
// its name or into it while the job runs is never removed. The job's
// pictures then take the name only when nothing of the user's is in the
// way; when something is, the job says so after its stream was written and
// exits as for an output that cannot be written.
TEST(MelvprintOutputs, APicturesFolderIsClaimedAtTheStartAndNothingPutThereIsRemoved) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path pictures = root() / "pictures";
  struct Case {
    const char *what;
    std::function<void()> before;     // the folder as the job finds it
    std::function<bool()> meanwhile;  // what the user does while it runs: whether it took
    bool taken;
    int exit;
    std::map<std::string, std::string> after;  // the folder's tree afterwards
  };
  const Case cases[] = {
      {"a file written at the name of a new folder", [] {},
       [&] { return Echo(pictures, "precious user data"); }, false, 0, {{"page-1.png", "(picture)"}}},
      {"notes written into a new folder", [] {},
       [&] {
         fs::create_directories(pictures);
         return Echo(pictures / "notes.txt", "precious user data");
       },
       true, 3, {{"notes.txt", "precious user data"}}},
      {"notes written beside an earlier job's pictures",
       [&] { write_file("pictures/page-1.png", "earlier"); },
       [&] { return Echo(pictures / "notes.txt", "precious user data"); }, true, 3,
       {{"notes.txt", "precious user data"}, {"page-1.png", "earlier"}}},
      {"the folder replaced by a file",
       [&] { write_file("pictures/page-1.png", "earlier"); },
       [&] {
         fs::remove_all(pictures);
         return Echo(pictures, "precious user data");
       },
       true, 3, {{"", "precious user data"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(pictures);
    c.before();
    print::PrintRequest request;
    std::ostringstream ignored;
    ASSERT_FALSE(print::ParseRequest({"--vector", "--dpi", "600", "--out", (root() / "out.melv").string(), "--pictures",
                                      pictures.string(), (root() / "one.pdf").string()},
                                     request, ignored, ignored));
    request.output_write = WriteAfterTheUserActed;
    g_meanwhile = c.meanwhile;
    g_taken = false;
    const PrintRun run = PrintRequestRun(request);
    g_meanwhile = nullptr;
    EXPECT_EQ(g_taken, c.taken) << "the user's write";
    EXPECT_EQ(run.exit, c.exit) << run.err;
    std::map<std::string, std::string> after;
    if (fs::is_regular_file(pictures)) after[""] = read_file(pictures);
    for (const auto &[name, bytes] : Tree(pictures))
      after[name] = name.ends_with(".png") && bytes.starts_with("\x89PNG") ? "(picture)" : bytes;
    EXPECT_EQ(after, c.after);
    EXPECT_TRUE(fs::exists(root() / "out.melv")) << "the stream is written either way";
    if (c.exit != 0) {
      EXPECT_NE(run.err.find("melvprint: " + pictures.string() + ": cannot write: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(root().string() + "/out.melv is written, without its pictures)"), std::string::npos)
          << run.err;
    }
    for (const std::string &name : Names(root())) EXPECT_NE(name[0], '.') << name << " left beside them";
    fs::remove(root() / "out.melv");
  }
}

// An earlier job's pictures of another user are not taken over: the job
// stops before its first page rather than find out when it is done.
TEST(MelvprintOutputs, AnotherUsersPicturesFolderIsRefusedAtTheStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "no second user to switch to";
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path shared = root() / "shared", theirs = shared / "pictures";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(root().c_str(), 0711), 0);
  ASSERT_TRUE(as_another_user([&] {
    return ::mkdir(theirs.c_str(), 0755) == 0 && Echo(theirs / "page-1.png", "their picture");
  }));
  const PrintRun run = RunMelvprint({"--vector", "--dpi", "600", "--out", (root() / "out.melv").string(),
                                     "--pictures", theirs.string(), (root() / "one.pdf").string()});
  EXPECT_EQ(run.exit, 3) << run.err;
  EXPECT_NE(run.err.find(theirs.string() + ": cannot write: it belongs to another user"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("page 1/"), std::string::npos) << "refused before any page";
  EXPECT_EQ(Tree(theirs), (std::map<std::string, std::string>{{"page-1.png", "their picture"}}));
  EXPECT_EQ(Names(shared), std::vector<std::string>{"pictures"});
}

TEST(MelvprintOutputs, ARootOfSomeonesFilesIsLeftAlone) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  write_file("documents/letter.txt", "Dear ...");
  write_file("documents/photos/cat.jpg", "jpeg");
  const fs::path documents = root() / "documents";
  const std::map<std::string, std::string> before = Tree(documents);
  print::PrintRequest request;
  std::ostringstream ignored;
  ASSERT_FALSE(print::ParseRequest({"--vector", "--dpi", "600", "--out", (root() / "out.melv").string(),
                                    (root() / "one.pdf").string()},
                                   request, ignored, ignored));
  request.root = documents.string();
  std::ostringstream out, err;
  EXPECT_EQ(print::Print(request, out, err), 3) << err.str();
  EXPECT_NE(err.str().find("neither empty nor a state root"), std::string::npos) << err.str();
  EXPECT_EQ(Tree(documents), before);
  EXPECT_FALSE(fs::exists(root() / "out.melv"));
}

TEST(MelvprintOutputs, ARootWithAPrinterOfThisDriverPrintsOnIt) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::vector<std::string> print = {"--vector", "--dpi", "600", "--no-pictures", "--out",
                                          (root() / "out.melv").string(), (root() / "one.pdf").string()};
  ASSERT_EQ(RunMelvprint(print).exit, 0) << "sets up melvprint's own printer";
  // A user's "Office" of this driver takes its place.
  std::string err;
  ASSERT_EQ(Spool({"add", "Office", "--driver-dir", (root() / "melvprint-driver").string(), "--port",
                   (root() / "drives/c/office").string()},
                  err),
            0)
      << err;
  ASSERT_EQ(Spool({"remove", "Kestro MELV"}, err), 0) << err;
  std::map<std::string, std::string> drivers;
  for (const auto &entry : fs::directory_iterator(root() / "spooler/drivers"))
    drivers[entry.path().filename().string()] = read_file(entry.path());
  ASSERT_FALSE(drivers.empty());

  const PrintRun run = RunMelvprint(print);
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.out.find("printer:    Office\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("melvprint: printing on Office, the state root's printer of this driver\n"), std::string::npos)
      << run.err;
  std::map<std::string, std::string> after;
  for (const auto &entry : fs::directory_iterator(root() / "spooler/drivers"))
    after[entry.path().filename().string()] = read_file(entry.path());
  EXPECT_EQ(after, drivers) << "the installed driver's record is not rewritten";
  std::ostringstream listed, none;
  std::istringstream in;
  ASSERT_EQ(spool::run({"list"}, in, listed, none), 0);
  EXPECT_EQ(listed.str().find("Kestro MELV:"), std::string::npos) << "no second printer: " << listed.str();
}

// Under a umask that takes nothing away, what melvprint and melvspool make
// in a state root or a port is still the owner's alone: another user who
// could write there could put their own driver in the machine's place. A
// root others can write already is refused; a port folder others can write
// is made the owner's alone, or refused when it is another user's.
TEST(MelvprintOutputs, WhatTheToolsMakeInARootIsTheOwnersAloneWhateverTheUmask) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path state = root() / "state";
  const std::vector<std::string> args = {"--root", state.string(), "--vector", "--dpi", "600", "--no-pictures",
                                         "--out", (root() / "out.melv").string(), (root() / "one.pdf").string()};
  const mode_t before = ::umask(0);
  const Finished run = run_program(MELV_TOOL_MELVPRINT, args);
  ::umask(before);
  ASSERT_EQ(run.code(), 0) << run.err;
  std::vector<fs::path> made = {state};
  for (const auto &entry : fs::recursive_directory_iterator(state)) made.push_back(entry.path());
  for (const fs::path &path : made) {
    if (fs::is_symlink(fs::symlink_status(path))) continue;
    const fs::perms mode = fs::status(path).permissions();
    EXPECT_EQ(mode & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << path;
  }

  fs::permissions(state, fs::perms::all);
  const Finished refused = run_program(MELV_TOOL_MELVPRINT, args);
  EXPECT_EQ(refused.code(), 3) << refused.err;
  EXPECT_NE(refused.err.find("can be written by other users"), std::string::npos) << refused.err;

  // A port folder others can write is never used: the owner's own is made
  // the owner's alone by the root's check, another user's is refused.
  MakeStateRoot();
  fs::create_directories(root() / "drives/c/open");
  fs::permissions(root() / "drives/c/open", fs::perms::all);
  std::string err;
  EXPECT_EQ(Spool({"add", "P", "--driver-dir", MELV_SPOOL_DRIVER, "--port", (root() / "drives/c/open").string()}, err), 0)
      << err;
  EXPECT_EQ(fs::status(root() / "drives/c/open").permissions() & (fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  if (::geteuid() != 0) return;  // no other user to own a folder
  fs::create_directories(root() / "drives/c/theirs");
  fs::permissions(root() / "drives/c/theirs", fs::perms::all);
  ASSERT_EQ(::chown((root() / "drives/c/theirs").c_str(), 65534, 65534), 0);
  EXPECT_EQ(Spool({"add", "Q", "--driver-dir", MELV_SPOOL_DRIVER, "--port", (root() / "drives/c/theirs").string()}, err),
            3);
  EXPECT_NE(err.find("drives/c/theirs of the state root belongs to another user"), std::string::npos) << err;
}

// A fault of a kind ends a run with the exit code the convention gives it,
// whatever part of the run met it: a port folder others can write (here
// reached through a link, past the root's own check) as a root others can
// write, 3; a driver's default file that is missing as any file that
// cannot be read, 3, named where it lies.
TEST(MelvprintOutputs, AFaultOfAKindEndsWithItsExitCode) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path program = fs::path(MELV_TOOL_MELVPRINT);
  // An installed melvprint: its libraries, description and default files
  // beside it, one default file missing.
  const fs::path prefix = root() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/melv/defaults");
  std::error_code ec;
  fs::create_hard_link(program, prefix / "bin/melvprint", ec);
  if (ec) fs::copy_file(program, prefix / "bin/melvprint");
  fs::create_directory_symlink(program.parent_path().parent_path() / "lib", prefix / "lib");
  fs::create_symlink(fs::path(MELV_SOURCE_DIR) / "data/kestro.mdd", prefix / "share/melv/kestro.mdd");
  for (const auto &entry : fs::directory_iterator(fs::path(MELV_SOURCE_DIR) / "data/defaults"))
    if (entry.path().filename() != "text.nsq")
      fs::create_symlink(entry.path(), prefix / "share/melv/defaults" / entry.path().filename());
  // A root whose port folder is a link to a folder out of it, which others
  // can write.
  const fs::path linked = root() / "linked";
  ASSERT_EQ(run_program(MELV_TOOL_MELVPRINT, {"--root", linked.string(), "--vector", "--dpi", "600", "--no-pictures",
                                              "--out", (root() / "first.melv").string(), (root() / "one.pdf").string()})
                .code(),
            0);
  fs::create_directories(root() / "open-port");
  fs::permissions(root() / "open-port", fs::perms::all);
  fs::remove_all(linked / "drives/c/melvprint/port");
  fs::create_directory_symlink(root() / "open-port", linked / "drives/c/melvprint/port");
  struct Case {
    const char *what;
    std::string program;
    fs::path state;
    std::string said;
  };
  const Case cases[] = {
      {"a port folder out of the root", MELV_TOOL_MELVPRINT, linked,
       "melvprint: " + (linked / "drives/c/melvprint/port").string() +
           ": a folder of the state root is a link out of it, to " + (root() / "open-port").string() +
           ": the root keeps nothing through a link; put a copy of what it leads to in its place (rm " +
           (linked / "drives/c/melvprint/port").string() + " && cp -R " + (root() / "open-port").string() + " " +
           (linked / "drives/c/melvprint/port").string() + ")\n"},
      {"a default file that is missing", (prefix / "bin/melvprint").string(), root() / "fresh",
       "melvprint: cannot install the printer: " + (prefix / "share/melv/defaults/text.nsq").string() +
           ": cannot read: No such file or directory\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Finished run = run_program(c.program, {"--root", c.state.string(), "--vector", "--dpi", "600", "--no-pictures",
                                                 "--out", (root() / "out.melv").string(), (root() / "one.pdf").string()});
    EXPECT_EQ(run.code(), 3) << run.err;
    EXPECT_EQ(run.err, c.said);
  }
}

TEST(MelvprintOutputs, ColourOnAModelWithoutColourGoesInGreyAndSaysSo) {
  write_file("one.pdf", MiniPdf("1 0 0 rg 100 100 50 50 re f"));
  const struct {
    const char *name;
    int colour_machine;  // item 234; -1 the installed model's own (monochrome)
    const char *render_mode, *images;
    bool told;
  } cases[] = {
      {"a monochrome model", 0, "RENDERMODE = GRAYSCALE ", "8-bit grey", true},
      {"a colour model", 1, "RENDERMODE = COLOR ", "24-bit", false},
      {"the installed model", -1, "RENDERMODE = GRAYSCALE ", "8-bit grey", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    print::PrintRequest request;
    std::ostringstream ignored;
    ASSERT_FALSE(print::ParseRequest({"--color", "--dpi", "600", "--no-pictures", "--out",
                                      (root() / "colour.melv").string(), (root() / "one.pdf").string()},
                                     request, ignored, ignored));
    if (c.colour_machine >= 0) request.items.push_back({item::kdmMachineTypeColor, uint64_t(c.colour_machine)});
    const PrintRun run = PrintRequestRun(request);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("images:     " + std::string(c.images)), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("melvprint: --color: Kestro MELV prints in grey only") != std::string::npos, c.told)
        << run.err;
    const Finished pjl = run_program(MELV_TOOL_MELVDUMP, {"--pjl", (root() / "colour.melv").string()});
    EXPECT_NE(pjl.out.find(c.render_mode), std::string::npos) << pjl.out;
  }
}

}  // namespace outputs_test
}  // namespace
}  // namespace melv::test
