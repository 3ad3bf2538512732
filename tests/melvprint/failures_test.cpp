// A failed print never looks like a result and destroys nothing a user owns:
// each failure ends with one message and its exit code, and leaves no output
// file, no rejected stream, no pictures' folder, no temporary beside the
// output and no job file in the port folder; outputs that cannot be made are
// refused before any page is rendered, and a file the output would replace
// (the input itself) is left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "print_support.hpp"
#include "printer_setup.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

void WriteHalfSample(const fs::path &file) {
  const std::vector<uint8_t> bytes = ReadBytes(MELV_SAMPLE_PDF);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size() / 2));
}

// Files of a folder whose names begin with a dot: a temporary left behind.
int Hidden(const fs::path &folder) {
  int count = 0;
  for (const auto &entry : fs::directory_iterator(folder)) count += entry.path().filename().string()[0] == '.';
  return count;
}

TEST(MelvprintFailures, EachEndsWithOneMessageAndNoOutput) {
  write_file("a-file", "x");
  WriteHalfSample(root() / "half.pdf");
  write_file("small.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  fs::create_directories(root() / "a-folder");
  ASSERT_EQ(::mkfifo((root() / "a-fifo.pdf").c_str(), 0600), 0);
  // Past melvprint's limit without taking the disk's room.
  write_file("huge.pdf", "");
  fs::resize_file(root() / "huge.pdf", (std::uintmax_t{1} << 30) + 1);
  const std::string small = (root() / "small.pdf").string();
  const std::string out = (root() / "out.melv").string();
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int exit;
    const char *message;          // a part of the one message
    const char *fault = nullptr;  // melvout's write fault at write 10
  };
  const Case cases[] = {
      {"a missing PDF", {"--out", out, (root() / "missing.pdf").string()}, 3, "missing.pdf: cannot read"},
      // A PDF is read whole: an endless device or a FIFO no one writes is
      // refused at once, never read or waited on.
      {"a device as the PDF", {"--out", out, "/dev/zero"}, 3, "/dev/zero: cannot read: Illegal seek (not a regular file)"},
      {"a FIFO as the PDF", {"--out", out, (root() / "a-fifo.pdf").string()}, 3,
       "a-fifo.pdf: cannot read: Illegal seek (not a regular file)"},
      {"a PDF past melvprint's limit", {"--out", out, (root() / "huge.pdf").string()}, 3,
       "huge.pdf: cannot read: File too large (more than 1 GiB)"},
      {"an output folder that cannot be written",
       {"--out", (root() / "a-file/out.melv").string(), MELV_SAMPLE_PDF}, 3, "a-file/out.melv"},
      {"an output that is a folder", {"--out", (root() / "a-folder").string(), small}, 3, "a-folder: cannot write"},
      {"the output is the input", {"--out", small, small}, 3, "small.pdf: cannot write: it is the input"},
      {"pictures where no folder can be made", {"--out", out, "--pictures", "/proc/nope", small}, 3, "/proc/nope"},
      {"the sample cut to half its length", {"--out", out, (root() / "half.pdf").string()}, 1, "not a readable PDF"},
      {"an encrypted PDF without its password", {"--out", out, MELV_ENCRYPTED_PDF}, 1, "encrypted"},
      {"a setting of no name", {"--out", out, "-o", "FROB=1", small}, 1, "FROB: no such setting"},
      {"a value the printer refuses", {"--out", out, "-n", "5000", small}, 1, "COPIES=5000: the printer allows 1-999"},
      {"a word the printer does not offer", {"--out", out, "-o", "DUPLEX=MAYBE", small}, 1,
       "DUPLEX=MAYBE: allowed values are ON, OFF"},
      {"no such printer", {"--out", out, "--printer", "Nope", small}, 3, "Nope: no such printer"},
      {"melvout writing short", {"--out", out, "--dpi", "600", "--grey", "--pages", "2", MELV_SAMPLE_PDF}, 1,
       "page 2: ", PLAT_FAULT_MELVOUT_WRITE_SHORT},
  };
  const std::vector<uint8_t> input = ReadBytes(small);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 10);
    const PrintRun run = RunMelvprint(c.args);
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 0);
    EXPECT_EQ(run.exit, c.exit) << run.err;
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".rejected"));
    EXPECT_FALSE(fs::exists(out + ".pages"));
    EXPECT_EQ(Hidden(root()), 0) << "a temporary beside the output";
    EXPECT_EQ(ReadBytes(small), input) << "the input is left as it was";
    EXPECT_TRUE(PortJobFiles().empty()) << "an aborted job leaves no job file";
  }
}

// Memory the platform's layer cannot give (to the driver, the engine, the
// host or the spooler) ends the job with exit 3 and one line naming the
// page or the step it ran out in, never as a failure of the driver's. The
// layer's allocations fail from the last the job makes, then from ever
// earlier ones (2, 4, 8... before its end), back to those of the printer's
// settings, which come before the driver is opened.
TEST(MelvprintFailures, MemoryTheLayerCannotGiveEndsTheJobWithExit3) {
  MakeStateRoot();
  write_file("page.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f 2 w 100 300 m 300 300 l S"));
  for (const bool vector : {false, true}) {
    print::PrintRequest request;
    request.input = (root() / "page.pdf").string();
    request.root = root().string();
    request.vector = vector;
    // The job, its allocations failing from the `failing`-th after its
    // printer is set up (0: none); its exit code, and how many it made.
    LONG made = 0;
    std::ostringstream err;
    const auto job = [&](LONG failing) {
      err.str("");
      LONG before = 0;
      std::vector<print::PageTimes> times;
      const int code = print::PrintPagesOnly(
          request, err,
          [&] {
            before = PlatTestAllocationCount();
            PlatTestFailAllocation(failing, TRUE);
          },
          times);
      PlatTestFailAllocation(0, FALSE);
      made = PlatTestAllocationCount() - before;
      return code;
    };
    ASSERT_EQ(job(0), 0) << err.str();
    const LONG all = made;
    for (LONG back = 1; back < all; back *= 2) {
      SCOPED_TRACE(std::string(vector ? "vector" : "raster") + ", the allocations failing from the " +
                   std::to_string(back) + "th before the last");
      const int code = job(all - back);
      const std::vector<std::string> messages = ToolMessages(err.str());
      if (messages.size() == 1 && messages[0] == "melvprint: the driver cannot open the printer's settings") break;
      if (code == 0) continue;
      EXPECT_EQ(code, 3) << err.str();
      ASSERT_EQ(messages.size(), 1u) << err.str();
      EXPECT_TRUE(messages[0].ends_with(": memory ran out")) << messages[0];
    }
  }
}

TEST(MelvprintFailures, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.pdf", "b.pdf"},
      {"--grey", "--color", MELV_SAMPLE_PDF},
      {"--landscape", "--portrait", MELV_SAMPLE_PDF},
      {"--dpi", "fine", MELV_SAMPLE_PDF},
      {"--dpi", "300", MELV_SAMPLE_PDF},
      {"--dpi", "2400", MELV_SAMPLE_PDF},
      {"-n", "three", MELV_SAMPLE_PDF},
      {"-o", "COPIES", MELV_SAMPLE_PDF},
      {"-o", "=3", MELV_SAMPLE_PDF},
      {"-"},
      {"--pages", "3-2", MELV_SAMPLE_PDF},
      {"--pages", "2-4", MELV_SAMPLE_PDF},
      {"--pictures", "p", "--no-pictures", MELV_SAMPLE_PDF},
      // One setting given two ways that disagree.
      {"-n", "2", "-o", "COPIES=4", MELV_SAMPLE_PDF},
      {"-o", "copies=4", "-n", "2", MELV_SAMPLE_PDF},
      {"--dpi", "600", "-o", "SRCRESOLUTIONW=1200", MELV_SAMPLE_PDF},
      {"--landscape", "-o", "APLPAGELAYOUT=PORTRAIT", MELV_SAMPLE_PDF},
      {"-o", "aplpagelayout=landscape", "--portrait", MELV_SAMPLE_PDF},
  };
  for (const auto &args : cases) {
    SCOPED_TRACE(args.empty() ? "no PDF" : args.front() + " " + args.back());
    const PrintRun run = RunMelvprint(args);
    EXPECT_EQ(run.exit, 2) << run.err;
    EXPECT_EQ(ToolMessages(run.err).size(), 1u) << run.err;
  }
}

// A refused value of 10 KB is repeated by its first bytes and its length,
// not whole: the message stays one short line.
TEST(MelvprintFailures, ALongRefusedValueIsShownShort) {
  write_file("small.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const std::string digits(10240, '7'), word(10240, 'x');
  const std::string small = (root() / "small.pdf").string(), out = (root() / "out.melv").string();
  const struct {
    const char *name;
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {"a number", {"-o", "COPIES=" + digits}, 1},
      {"a word", {"-o", "DUPLEX=" + word}, 1},
      {"no NAME=", {"-o", word}, 2},
      {"copies", {"-n", word}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--vector", "--dpi", "600", "--out", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(small);
    const PrintRun run = RunMelvprint(args);
    EXPECT_EQ(run.exit, c.exit) << run.err.substr(0, 300);
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err.substr(0, 300);
    EXPECT_LT(messages[0].size(), 300u) << messages[0].substr(0, 300);
    EXPECT_NE(messages[0].find("... (10240 bytes)"), std::string::npos) << messages[0].substr(0, 300);
  }
  const Finished melvset = run_program(MELV_TOOL_MELVSET, {"Kestro MELV", "-o", "DUPLEX=" + word});
  EXPECT_EQ(melvset.code(), 1) << melvset.err.substr(0, 300);
  EXPECT_LT(melvset.err.size(), 300u) << melvset.err.substr(0, 300);
  EXPECT_NE(melvset.err.find("... (10240 bytes)"), std::string::npos) << melvset.err.substr(0, 300);
}

// The write of the output fails as a full disk fails it.
ssize_t FullDisk(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(MelvprintFailures, AFullDiskLeavesTheEarlierOutputAsItWasAndSaysWhy) {
  write_file("small.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  write_file("out.melv", "an earlier print");
  print::PrintRequest request;
  std::ostringstream ignored;
  ASSERT_FALSE(print::ParseRequest({"--vector", "--dpi", "600", "--out", (root() / "out.melv").string(),
                                    (root() / "small.pdf").string()},
                                   request, ignored, ignored));
  request.output_write = FullDisk;
  const PrintRun run = PrintRequestRun(request);
  EXPECT_EQ(run.exit, 3) << run.err;
  EXPECT_NE(run.err.find("out.melv: cannot write: No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(root() / "out.melv"), "an earlier print");
  EXPECT_EQ(Hidden(root()), 0);
  EXPECT_FALSE(fs::exists(root() / "out.melv.pages"));
}

// The write(2) itself, handed in as a test's write call: the job's file is
// then copied into the output rather than moved there.
ssize_t PlainWrite(int fd, const void *bytes, size_t count) { return ::write(fd, bytes, count); }

// The job's file reaches the output's name by a rename where it can, by a
// copy where it cannot: the same stream either way, with the permissions a
// file the user makes gets, and nothing left in the port folder or beside
// the output.
TEST(MelvprintFailures, TheOutputIsTheSameStreamMovedOrCopied) {
  write_file("small.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct Case {
    const char *output;
    print::OutputWrite write;
  };
  const Case cases[] = {{"moved.melv", nullptr}, {"copied.melv", PlainWrite}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.output);
    print::PrintRequest request;
    std::ostringstream ignored;
    ASSERT_FALSE(print::ParseRequest({"--vector", "--dpi", "600", "--no-pictures", "--out",
                                      (root() / c.output).string(), (root() / "small.pdf").string()},
                                     request, ignored, ignored));
    request.output_write = c.write;
    const PrintRun run = PrintRequestRun(request);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(fs::status(root() / c.output).permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_TRUE(PortJobFiles().empty());
    EXPECT_EQ(Hidden(root()), 0);
  }
  const std::vector<uint8_t> moved = ReadBytes(root() / "moved.melv");
  EXPECT_FALSE(moved.empty());
  EXPECT_EQ(moved, ReadBytes(root() / "copied.melv"));
}

// A link at the output's name leads to the file the stream replaces, as
// the system's tools write through a link; the link stays, and nothing is
// written through the names the old probe took.
TEST(MelvprintFailures, ALinkAtTheOutputsNameLeadsToTheFileItReplaces) {
  write_file("small.pdf", MiniPdf("0 0 0 rg 100 100 50 50 re f"));
  write_file("victim", "12345");
  fs::create_symlink(root() / "victim", root() / "out.melv");
  fs::create_symlink(root() / "victim", root() / "out.melv.probe");
  const PrintRun run = RunMelvprint({"--vector", "--dpi", "600", "--out", (root() / "out.melv").string(),
                                     (root() / "small.pdf").string()});
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(read_file(root() / "victim").find("\x1b%-12345X@PJL"), std::string::npos) << "the stream is in the file linked to";
  EXPECT_TRUE(fs::is_symlink(root() / "out.melv"));
  EXPECT_TRUE(fs::is_symlink(root() / "out.melv.probe"));
  EXPECT_EQ(Hidden(root()), 0) << "no temporary left beside the file";
}

// A driver's default file the printer's set-up cannot use (a driver data
// ini of binary bytes, which the driver would find nothing in) stops the
// set-up with its name, rather than leaving the driver's first-run install
// undone without a word.
TEST(MelvprintFailures, ADriverDataIniTheSetUpCannotUseIsNamed) {
  MakeStateRoot();
  print::InstallFiles files = print::FindInstallFiles();
  const fs::path defaults = root() / "defaults";
  fs::create_directories(defaults);
  for (const auto &entry : fs::directory_iterator(files.defaults))
    fs::copy_file(entry.path(), defaults / entry.path().filename());
  write_file("defaults/melvdata.ini", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
  files.defaults = defaults.string();
  print::StateRoot state;
  std::string why, note;
  ASSERT_TRUE(state.use(root().string(), why)) << why;
  EXPECT_NE(print::InstallPrinter(state, files, why, note), 0);
  EXPECT_NE(why.find("melvdata.ini: not an ini file: it holds a NUL byte at offset 7"), std::string::npos) << why;
  EXPECT_EQ(print::ExistingPrinter(), "") << "no printer half set up";
}

}  // namespace
}  // namespace melv::test
