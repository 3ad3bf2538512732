// A job's life as a user lives it, melvprint run as a program: a job stopped
// by a signal half-way is cancelled (nothing of it listed as printed, left
// in the printer's port folder, beside the output or in a temporary root),
// and the program ends as the signal asked; a page whose drawing does not
// stop at its limit ends the program, and leaves nothing either; what
// killed runs leave is gone once the next job ran; the stream goes into a
// FIFO or the standard output as into any file, named or through a link,
// without replacing them; an install of the driver beside a running job
// leaves it printing.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "hostile_pdfs.hpp"
#include "interrupts.hpp"
#include "mini_pdf.hpp"
#include "plat/spooler.h"
#include "print_support.hpp"
#include "stream_check.hpp"

namespace melv::test {
namespace {
namespace job_life_test {

namespace fs = std::filesystem;

// Three A4 pages; the second and third are slow to render (thousands of
// small squares drawn again for every band), so a signal sent when page 1
// is reported lands while page 2 is being rendered.
std::string ThreePages() {
  std::string busy = "0 0 0 rg\n";
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      busy += std::to_string(40 + x * 8) + " " + std::to_string(100 + y * 10) + " 5 5 re f\n";
  return MiniPdfPages({"0 0 0 rg 100 100 50 50 re f", busy, busy}, "");
}

// TMPDIR for the programs this test starts, put back when it goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path &folder) {
    const char *before = std::getenv("TMPDIR");
    had_ = before != nullptr;
    if (had_) before_ = before;
    fs::create_directories(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had_) ::setenv("TMPDIR", before_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string before_;
};

// The statuses of the jobs of a printer of the test's root.
std::vector<DWORD> JobStatuses(const std::u16string &printer) {
  std::vector<DWORD> statuses;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(printer.c_str()), &handle, nullptr)) return statuses;
  DWORD needed = 0, count = 0;
  EnumJobsW(handle, 0, 100, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed);
  if (needed > 0 && EnumJobsW(handle, 0, 100, 1, block.data(), needed, &needed, &count))
    for (DWORD i = 0; i < count; ++i) statuses.push_back(reinterpret_cast<const JOB_INFO_1W *>(block.data())[i].Status);
  ClosePrinter(handle);
  return statuses;
}

// Every entry of a folder, hidden ones too (none when it is missing).
std::vector<std::string> Entries(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  return names;
}

// The three-page job in a state root of the test's, its output in a folder
// of its own and TMPDIR in another, where a temporary root would go.
class JobLife : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeStateRoot();
    write_file("three.pdf", ThreePages());
    tmpdir_.emplace(temporary);
    fs::create_directories(output.parent_path());
  }
  const fs::path temporary = root() / "tmp";
  const fs::path output = root() / "out" / "three.melv";

 private:
  std::optional<TemporaryFolder> tmpdir_;
};

TEST_F(JobLife, ASignalAfterPageOneCancelsTheJob) {
  struct Case {
    const char *name;
    int signal;
    bool own_root;  // --root given, else a temporary one
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, true},
      {"SIGTERM", SIGTERM, true},
      {"SIGHUP", SIGHUP, true},
      {"SIGHUP without --root", SIGHUP, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--dpi", "1200", "--out", output.string(), (root() / "three.pdf").string()};
    if (c.own_root) args.insert(args.begin(), {"--root", root().string()});
    Child run(MELV_TOOL_MELVPRINT, args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_error("page 1/3: ")) << run.err();
    run.signal(c.signal);
    const int status = run.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << run.err();
    EXPECT_EQ(run.err().find("page 3/3: "), std::string::npos) << run.err();
    for (const DWORD job : JobStatuses(u"Kestro MELV"))
      EXPECT_EQ(job & JOB_STATUS_PRINTED, 0u) << "a cancelled job is never listed as printed";
    EXPECT_EQ(Entries(root() / "drives/c/melvprint/port"), std::vector<std::string>{}) << "nothing of the job";
    EXPECT_EQ(Entries(output.parent_path()), std::vector<std::string>{}) << "no output, pictures or temporary";
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
  }
}

// A signal that comes while the finished stream is checked and its pages
// drawn stops the check on the page it reads, as a page's printing stops.
TEST_F(JobLife, ASignalWhileTheStreamIsCheckedStopsItOnItsPage) {
  const PrintRun printed = PrintVectorJob("three.melv", {}, "three.pdf");
  ASSERT_EQ(printed.exit, 0) << printed.err;
  print::StreamReport report;
  int error = 0;
  {
    const print::InterruptHandlers handlers;
    std::raise(SIGTERM);
    ASSERT_TRUE(print::CheckStream((root() / "three.melv").string(), "three.melv", (root() / "pictures").string(),
                                   150, report, error));
  }
  // The signal noted is this test's alone.
  { const print::InterruptHandlers forgotten; }
  EXPECT_EQ(report.stopped_page, 1);
  EXPECT_EQ(report.stopped_why, "interrupted");
}

// A page whose drawing has no end in sight (forms twelve deep, each drawing
// the next ten times) is cancelled mid-page once it reports its progress,
// in either mode, and nothing of it is left.
TEST_F(JobLife, ASignalMidPageCancelsTheJob) {
  write_file("bomb.pdf", hostile::FormBomb(12, 10));
  for (const bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector" : "raster");
    std::vector<std::string> args = {"--root", root().string(), "--dpi", "600", "--out", output.string(),
                                     (root() / "bomb.pdf").string()};
    if (vector) args.insert(args.begin(), "--vector");
    Child run(MELV_TOOL_MELVPRINT, args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_error("page 1/1: drawing, ")) << run.err();
    run.signal(SIGTERM);
    const int status = run.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << run.err();
    EXPECT_NE(run.err().find("melvprint: page 1: interrupted\n"), std::string::npos) << run.err();
    for (const DWORD job : JobStatuses(u"Kestro MELV")) EXPECT_EQ(job & JOB_STATUS_PRINTED, 0u);
    EXPECT_EQ(Entries(root() / "drives/c/melvprint/port"), std::vector<std::string>{}) << "nothing of the job";
    EXPECT_EQ(Entries(output.parent_path()), std::vector<std::string>{}) << "no output, pictures or temporary";
  }
}

// A page the renderer cannot stop: the page filled with a tiling pattern of
// cells 0.05 pt wide, which the library draws one by one in a loop of its
// own, never asking whether to stop.
std::string UnstoppablePage() {
  return MiniPdf("/Pattern cs /P scn 0 0 595 842 re f\n", "/Pattern << /P 5 0 R >>",
                 {StreamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.05 0.05] "
                               "/XStep 0.05 /YStep 0.05 /Resources << >>",
                               "0 0 0 rg 0 0 0.025 0.025 re f")});
}

// A page that does not stop at its processor-time limit ends the program
// once the watch on it gives up: the job fails naming the page, and the
// run leaves nothing, as any failed run: no output or its temporary, no
// pictures folder, no temporary state root.
TEST_F(JobLife, APageThatDoesNotStopLeavesNothing) {
  write_file("unstoppable.pdf", UnstoppablePage());
  // Without MELVPLAT_ROOT: a temporary root. The shortest limit a page
  // may have.
  const Finished run = run_program("/usr/bin/env", {"-u", "MELVPLAT_ROOT", MELV_TOOL_MELVPRINT, "--page-time", "1",
                                                    "--out", output.string(), (root() / "unstoppable.pdf").string()});
  EXPECT_EQ(run.code(), 1) << run.err;
  EXPECT_NE(run.err.find("melvprint: page 1: more than 1 s of processor time, the limit of a page; its drawing did "
                         "not stop\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Entries(output.parent_path()), std::vector<std::string>{}) << "no output, pictures or temporary";
  EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
}

// Waits until a file appears in the watched folder.
bool FileCreated(int watch) {
  alignas(inotify_event) char events[4096];
  pollfd ready{watch, POLLIN, 0};
  while (::poll(&ready, 1, 90000) == 1)
    if (::read(watch, events, sizeof events) > 0) return true;
  return false;
}

// Names in a folder that begin with a dot or "~|": what a run keeps while
// it works.
std::vector<std::string> Leftovers(const fs::path &folder) {
  std::vector<std::string> found;
  for (const std::string &name : Entries(folder))
    if (name[0] == '.' || name.starts_with("~|") || name.starts_with("melvprint-")) found.push_back(name);
  return found;
}

TEST_F(JobLife, WhatKilledRunsLeaveIsGoneOnceTheNextJobRan) {
  const std::vector<std::string> job = {"--dpi", "600", "--out", output.string(), (root() / "three.pdf").string()};
  // The moments of the kills: once the output's temporary is there, or
  // once a page is reported; with the test's root, or a temporary one.
  struct Round {
    const char *moment;  // empty: when the output's temporary appears
    bool own_root;
  };
  const Round rounds[] = {{"", true}, {"page 1/3: ", true}, {"page 2/3: ", false}, {"page 3/3: ", true}};
  for (const Round &round : rounds) {
    SCOPED_TRACE(*round.moment != 0 ? round.moment : "the output's temporary");
    std::vector<std::string> args = job;
    if (round.own_root) args.insert(args.begin(), {"--root", root().string()});
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, output.parent_path().c_str(), IN_CREATE), 0);
    Child run(MELV_TOOL_MELVPRINT, args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(*round.moment != 0 ? run.wait_for_error(round.moment) : FileCreated(watch)) << run.err();
    ::close(watch);
    run.kill_now();
    run.finish();
  }
  // A user's own folder that only looks like a dead run's temporary root
  // (the name of a process that is gone) is not the tools' to remove.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const fs::path users = temporary / ("melvprint-" + std::to_string(gone) + "-mine00");
  fs::create_directories(users);
  write_file(users / "notes.txt", "the user's");
  std::vector<std::string> last = job;
  last.insert(last.begin(), {"--root", root().string()});
  const Finished printed = run_program(MELV_TOOL_MELVPRINT, last);
  ASSERT_EQ(printed.code(), 0) << printed.err;
  EXPECT_EQ(read_file(users / "notes.txt"), "the user's") << "a folder the tools did not make stays";
  fs::remove_all(users);
  EXPECT_EQ(Leftovers(temporary), std::vector<std::string>{}) << "no temporary state root";
  EXPECT_EQ(Leftovers(output.parent_path()), std::vector<std::string>{}) << "no temporary beside the output";
  EXPECT_EQ(Leftovers(root() / "out" / "three.melv.pages"), std::vector<std::string>{});
  EXPECT_EQ(Leftovers(root() / "drives/c/melvprint/port"), std::vector<std::string>{}) << "no spooled job files";
  for (const DWORD status : JobStatuses(u"Kestro MELV"))
    EXPECT_EQ(status & (JOB_STATUS_SPOOLING | JOB_STATUS_ERROR), 0u) << "no open job of a killed run";
}

// A run killed mid-page has claimed its pictures folder under the final
// name and drawn nothing into it yet; the next job beside it removes that
// empty folder with the killed run's temporaries, whatever it writes.
TEST_F(JobLife, TheEmptyPicturesFolderOfAKilledRunIsGoneOnceTheNextJobRan) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const fs::path pictures = root() / "out" / "three.melv.pages";
  const struct {
    const char *what;
    std::vector<std::string> args;
  } nexts[] = {
      {"the same output without pictures", {"--no-pictures", "--out", output.string()}},
      {"another output in the folder", {"--out", (root() / "out" / "other.melv").string()}},
  };
  for (const auto &next : nexts) {
    SCOPED_TRACE(next.what);
    Child run(MELV_TOOL_MELVPRINT,
              {"--root", root().string(), "--dpi", "600", "--out", output.string(), (root() / "three.pdf").string()});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_error("page 1/3: ")) << run.err();
    run.kill_now();
    run.finish();
    ASSERT_TRUE(fs::is_empty(pictures)) << "the killed run claimed the folder";
    std::vector<std::string> args = {"--root", root().string(), "--vector", "--dpi", "600"};
    args.insert(args.end(), next.args.begin(), next.args.end());
    args.push_back((root() / "one.pdf").string());
    const Finished printed = run_program(MELV_TOOL_MELVPRINT, args);
    ASSERT_EQ(printed.code(), 0) << printed.err;
    EXPECT_FALSE(fs::exists(pictures)) << "no folder of the killed run";
    EXPECT_EQ(Leftovers(output.parent_path()), std::vector<std::string>{}) << "no temporary of it";
    fs::remove_all(output.parent_path());
    fs::create_directories(output.parent_path());
  }
}

TEST_F(JobLife, TheStreamGoesIntoAFifoAndTheStandardOutputWithoutReplacingThem) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string pdf = (root() / "one.pdf").string();
  const fs::path fifo = root() / "stream.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, root() / "fifo.link");
  fs::create_symlink("/proc/self/fd/1", root() / "stdout.link");
  std::vector<std::string> streams;  // the files each case's stream was kept in
  // Into the FIFO, named or through a link.
  for (const char *name : {"stream.fifo", "fifo.link"}) {
    SCOPED_TRACE(name);
    // The reader is there first, as a program reading a FIFO would be.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Child run(MELV_TOOL_MELVPRINT,
              {"--root", root().string(), "--vector", "--dpi", "600", "--out", (root() / name).string(), pdf});
    ASSERT_TRUE(run.started());
    // A FIFO that never had a writer reports no hang-up: the wait ends with
    // the writer's close, or the limit when it never opens the FIFO.
    std::string received;
    for (pollfd ready{reader, POLLIN, 0}; ::poll(&ready, 1, 90000) == 1;) {
      char chunk[65536];
      const ssize_t got = ::read(reader, chunk, sizeof chunk);
      if (got > 0) received.append(chunk, static_cast<size_t>(got));
      else if (got == 0 || errno != EAGAIN) break;
    }
    ::close(reader);
    const int status = run.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.err();
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO is still one";
    EXPECT_FALSE(fs::exists(root() / (std::string(name) + ".pages"))) << "no pictures beside a FIFO unless asked";
    streams.push_back(std::string("from-") + name + ".melv");
    write_file(streams.back(), received);
  }
  // Into the standard output, named or through a link to it (as
  // /dev/stderr is one to the error stream).
  for (const std::string &name : std::vector<std::string>{"-", "/dev/stdout", (root() / "stdout.link").string()}) {
    SCOPED_TRACE(name);
    const Finished piped =
        run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--vector", "--dpi", "600", "--out", name, pdf});
    EXPECT_EQ(piped.code(), 0) << piped.err;
    EXPECT_NE(piped.err.find("output:     "), std::string::npos) << "the summary moves aside: " << piped.err;
    EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
    EXPECT_FALSE(fs::exists(name + ".pages"));
    streams.push_back("from-pipe-" + std::to_string(streams.size()) + ".melv");
    write_file(streams.back(), piped.out);
  }
  EXPECT_EQ(fs::read_symlink(root() / "fifo.link"), fifo);
  EXPECT_EQ(fs::read_symlink(root() / "stdout.link"), "/proc/self/fd/1");
  for (const std::string &file : streams) {
    const Finished checked = run_program(MELV_TOOL_MELVDUMP, {"--check", (root() / file).string()});
    EXPECT_EQ(checked.code(), 0) << file << " is the whole stream: " << checked.out << checked.err;
  }
}

// Whether a process has a file of this name mapped from below a folder.
bool Maps(pid_t process, const fs::path &folder, const std::string &name) {
  std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(folder.string() + "/") != std::string::npos && line.find("/" + name) != std::string::npos)
      return true;
  return false;
}

// The driver installed again while a job prints with it (a second printer
// added with the same driver files, as a user would) replaces the files the
// job has loaded rather than writing into them: the job, held (stopped)
// while it renders page 2 with the driver loaded, goes on once the add is
// done and prints a stream that checks.
TEST_F(JobLife, AnAddBesideARunningJobLeavesItPrinting) {
  Child run(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--dpi", "1200", "--no-pictures", "--out",
                                  output.string(), (root() / "three.pdf").string()});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for_error("page 1/3: ")) << run.err();
  run.signal(SIGSTOP);
  ASSERT_TRUE(run.wait_stopped()) << "held before its end\n" << run.err();
  EXPECT_TRUE(Maps(run.pid(), root() / "drives/c/Windows/system32/spool/drivers", "melvgr.dll")) << "the driver is loaded";
  const Finished added = run_program(MELV_TOOL_MELVSPOOL, {"add", "Second", "--driver-dir",
                                                           (root() / "melvprint-driver").string(), "--port",
                                                           "C:\\melvprint\\port1"});
  EXPECT_EQ(added.code(), 0) << added.err;
  run.resume();
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.err();
  const Finished checked = run_program(MELV_TOOL_MELVDUMP, {"--check", output.string()});
  EXPECT_EQ(checked.code(), 0) << checked.out << checked.err;
}

// A reader of the stream that leaves before the end (`melvprint --out - |
// head -c 100`, a FIFO's reader that stops) ends the job as a cancelled
// one: a message, exit 1, nothing of the job in the port folder or listed.
TEST_F(JobLife, AReaderThatLeavesCancelsTheJob) {
  write_file("one.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string pdf = (root() / "one.pdf").string();
  const fs::path fifo = root() / "out" / "stream.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char *what;
    bool through_fifo;
  };
  for (const Case c : {Case{"the standard output's pipe", false}, Case{"a FIFO", true}}) {
    SCOPED_TRACE(c.what);
    // A FIFO's reader is there before the writer, as a program reading it.
    const int reader = c.through_fifo ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    Child run(MELV_TOOL_MELVPRINT,
              {"--root", root().string(), "--dpi", "600", "--out", c.through_fifo ? fifo.string() : "-", pdf});
    ASSERT_TRUE(run.started());
    if (c.through_fifo) {
      ASSERT_GE(reader, 0);
      char first[100];
      pollfd ready{reader, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 90000), 1);
      ::fcntl(reader, F_SETFL, 0);
      EXPECT_GT(::read(reader, first, sizeof first), 0);
      ::close(reader);
    } else {
      ASSERT_TRUE(run.wait_for(100)) << run.err();
      run.close_output();
    }
    const int status = run.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << run.err();
    EXPECT_NE(run.err().find(": cannot write: Broken pipe"), std::string::npos) << run.err();
    EXPECT_EQ(Entries(root() / "drives/c/melvprint/port"), std::vector<std::string>{}) << "nothing of the job";
    EXPECT_EQ(JobStatuses(u"Kestro MELV"), std::vector<DWORD>{}) << "the job left the queue";
    EXPECT_EQ(Entries(output.parent_path()), std::vector<std::string>{"stream.fifo"});
  }
}

// How many rounds a test of kills and cut readers runs: the environment's
// figure (a person's run at full size), else `fewer`.
int Rounds(const char *variable, int fewer) {
  const char *given = std::getenv(variable);
  return given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : fewer;
}

// What happens in the port folder and beside the output as a run goes.
class FolderEvents {
 public:
  explicit FolderEvents(const std::vector<fs::path> &folders)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), first_(folders.front()) {
    for (const fs::path &folder : folders)
      watches_.push_back(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                                                   IN_CLOSE_WRITE | IN_DELETE));
  }
  ~FolderEvents() { ::close(fd_); }
  FolderEvents(const FolderEvents &) = delete;
  FolderEvents &operator=(const FolderEvents &) = delete;
  bool watching() const {
    return fd_ >= 0 && std::all_of(watches_.begin(), watches_.end(), [](int w) { return w >= 0; });
  }
  // Waits for events until `count` came in all (true) or `process` (a
  // pidfd) ended.
  bool wait_for(int count, int process) {
    while (seen_ < count) {
      pollfd ready[2] = {{fd_, POLLIN, 0}, {process, POLLIN, 0}};
      if (::poll(ready, 2, 90000) <= 0 || (ready[0].revents == 0 && ready[1].revents != 0)) return false;
      drain();
    }
    return true;
  }
  // Takes the events that came; a job file in the first folder (the port)
  // whose mode changed to one others may use is noted.
  void drain() {
    alignas(inotify_event) char events[8192];
    for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(events + at);
        const std::string name = event->len > 0 ? event->name : "";
        struct stat status {};
        if (event->wd == watches_.front() && (event->mask & IN_ATTRIB) != 0 && name.ends_with(".prn") &&
            ::stat((first_ / name).c_str(), &status) == 0 && (status.st_mode & 077) != 0)
          reopened_.push_back(name);
        ++seen_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  int seen() const { return seen_; }
  // Job files opened to others while they lay in the port folder.
  const std::vector<std::string> &reopened() const { return reopened_; }

 private:
  int fd_;
  fs::path first_;
  std::vector<int> watches_;
  int seen_ = 0;
  std::vector<std::string> reopened_;
};

// kill -9 at random moments (after a random one of the file events a good
// run makes in the port folder and beside the output) and readers that
// leave, then one good job: nothing of the killed or cut jobs is left in
// the port folder or beside the output, no job is listed but a delivered
// one, and no job file is ever opened to others while it lies in the port
// folder. MELVPRINT_TEST_KILLS and
// MELVPRINT_TEST_CUTS set the rounds of a full run.
TEST_F(JobLife, KilledAndCutJobsLeaveNothingOnceAGoodJobRan) {
  write_file("two.pdf", MiniPdfPages({"0 0 0 rg 100 100 50 50 re f", "0 0 0 rg 300 300 80 80 re f"}, ""));
  const std::string pdf = (root() / "two.pdf").string();
  const std::vector<std::string> job = {"--root", root().string(), "--dpi", "600", "--out", output.string(), pdf};
  const fs::path port = root() / "drives/c/melvprint/port";
  const mode_t umask_before = ::umask(022);  // an output others may read, as a user's usual one
  const Finished first = run_program(MELV_TOOL_MELVPRINT, job);
  ASSERT_EQ(first.code(), 0) << first.err;

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int events = 0;
  std::vector<std::string> reopened;
  int killed = 0;
  const auto watched_run = [&](const std::vector<std::string> &args, int kill_at) {
    FolderEvents watch({port, output.parent_path()});
    EXPECT_TRUE(watch.watching());
    Child run(MELV_TOOL_MELVPRINT, args);
    EXPECT_TRUE(run.started());
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, run.pid(), 0));
    const bool reached = watch.wait_for(kill_at, process);
    if (reached) {
      run.kill_now();
      ++killed;
    }
    const int status = run.finish();
    watch.drain();
    ::close(process);
    reopened.insert(reopened.end(), watch.reopened().begin(), watch.reopened().end());
    events = std::max(events, watch.seen());
    return status;
  };
  const int counted = watched_run(job, 1 << 30);
  EXPECT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << counted;
  const int kills = Rounds("MELVPRINT_TEST_KILLS", 3), cuts = Rounds("MELVPRINT_TEST_CUTS", 1);
  for (int round = 0; round < kills; ++round)
    watched_run(job, std::uniform_int_distribution<int>(1, std::max(events, 1))(random));
  for (int round = 0; round < cuts; ++round) {
    std::vector<std::string> piped = job;
    piped[5] = "-";
    Child run(MELV_TOOL_MELVPRINT, piped);
    ASSERT_TRUE(run.started());
    // The stream is megabytes, far past what the pipe holds: the run is
    // still writing when its reader leaves.
    run.wait_for(std::uniform_int_distribution<size_t>(1, 60000)(random));
    run.close_output();
    const int status = run.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << run.err();
  }

  RecordProperty("kill_rounds", kills);
  RecordProperty("killed_before_the_end", killed);
  RecordProperty("file_events_of_a_run", events);
  const Finished printed = run_program(MELV_TOOL_MELVPRINT, job);
  ::umask(umask_before);
  ASSERT_EQ(printed.code(), 0) << printed.err;
  EXPECT_EQ(reopened, std::vector<std::string>{}) << "a job file opened to others in the port folder";
  // Records only, of jobs delivered (the good ones, and a killed run's
  // whose output was in place before the kill), listed as printed; no data
  // or hidden file of any job. (A printed job whose data was taken may
  // also leave the queue.)
  for (const std::string &name : Entries(port)) EXPECT_TRUE(name.ends_with(".job")) << name;
  std::vector<std::string> beside = Entries(output.parent_path());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"three.melv", "three.melv.pages"}));
  EXPECT_EQ(Leftovers(root() / "out" / "three.melv.pages"), std::vector<std::string>{});
  for (const DWORD status : JobStatuses(u"Kestro MELV"))
    EXPECT_EQ(status, JOB_STATUS_PRINTED) << "no job of a killed or cut run listed but a delivered one";
}

}  // namespace job_life_test
}  // namespace
}  // namespace melv::test
