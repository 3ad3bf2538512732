// The driver's files of a state root (its libraries, description, cache
// file, default files and the system folder's files) are only ever
// replaced, never written into: what holds one under another name (a job
// that has it loaded, the kept set-up a temporary root links it to) keeps
// its bytes through an add, a job and a save, each run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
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

}  // namespace driver_files_test
}  // namespace
}  // namespace melv::test
