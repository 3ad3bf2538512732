// Saves of a printer's settings at once, beside jobs and adds, each a
// program of its own as a user runs them: two savers of different settings
// lose nothing (each value is there when read back at once), a save that
// cannot wait its turn says so, and every job and add beside them ends done
// or with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "hostile_pdfs.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"
#include "printer_setup.hpp"
#include "save_defaults.hpp"

namespace melv::test {
namespace {
namespace saves_test {

namespace fs = std::filesystem;

constexpr const char *kPrinter = "Kestro MELV";

// A count from the environment, else the one given.
int Count(const char *name, int otherwise) {
  const char *text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : otherwise;
}

// What went wrong across the threads, reported by the test's own thread.
class Faults {
 public:
  void add(const std::string &what) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (list_.size() < 20) list_.push_back(what);
    ++count_;
  }
  std::string text() const {
    std::string out = std::to_string(count_) + " faults:\n";
    for (const std::string &f : list_) out += f + "\n";
    return out;
  }
  int count() const { return count_; }

 private:
  std::mutex lock_;
  std::vector<std::string> list_;
  int count_ = 0;
};

// melvprint's own printer set up in the test's root.
class SavedSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unflushed writes make a round cheaper, and the stores' locks change
    // hands as often.
    write_platform_ini("[files]\ndurable_writes = 0\n");
    print::StateRoot state;
    std::string why, note;
    ASSERT_TRUE(state.use(root().string(), why)) << why;
    ASSERT_EQ(print::InstallPrinter(state, print::FindInstallFiles(), why, note), 0) << why;
  }
};

// The lock's file, or a folder on the way to it, damaged: a save names it
// with the repair, and after the repair saves; or, where the owner's new
// lock file can take its place (a FIFO, a folder set aside whole), saves at
// once.
TEST_F(SavedSettings, ADamagedLockOfSavesIsNamedWithARepairThatWorks) {
  const fs::path folder = root() / "locks/mutexes", file = folder / "melv-printer-settings-save";
  const struct {
    const char *damage;
    std::function<void()> make;
    fs::path entry;
    std::string starts, ends;  // the one line's; empty: put right by the save
    fs::path kept;  // what the save set aside, whole
  } cases[] = {
      {"a FIFO in the file's place", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, file, "", "", {}},
      {"a folder in the file's place", [&] { fs::create_directories(file / "x"); }, file, "", "",
       file.string() + ".damaged/x"},
      // Met by the state root's check before any save begins.
      {"a file in the folder's place",
       [&] {
         fs::remove_all(folder);
         write_file("locks/mutexes", "x");
       },
       folder, "melvset: " + folder.string() + ": a folder of the state root is a file",
       ": remove it (rm " + folder.string() + ") and the next run makes it anew\n", {}},
  };
  int copies = 2;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.damage);
    ASSERT_EQ(run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "COPIES=9"}).code(), 0);
    fs::remove_all(file);
    c.make();
    const std::string setting = "COPIES=" + std::to_string(++copies);
    const Finished refused = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", setting});
    if (c.starts.empty()) {
      EXPECT_EQ(refused.code(), 0) << refused.err;
      EXPECT_TRUE(fs::is_regular_file(file));
      if (!c.kept.empty()) {
        EXPECT_TRUE(fs::exists(c.kept)) << refused.err;
      }
    } else {
      EXPECT_EQ(refused.code(), 3) << refused.err;
      EXPECT_EQ(refused.err.rfind(c.starts, 0), 0u) << refused.err;
      EXPECT_TRUE(refused.err.ends_with(c.ends)) << refused.err;
      EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
      fs::remove_all(c.entry);
    }
    const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", setting});
    EXPECT_EQ(saved.code(), 0) << saved.err;
    EXPECT_NE(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find("\n" + setting + "\n"), std::string::npos);
  }
}

class SavesAtOnce : public SavedSettings {
 protected:
  void SetUp() override {
    if (std::getenv("MELV_TEST_SAVES") == nullptr) GTEST_SKIP() << "the optimised build's run (label busy_setters)";
    SavedSettings::SetUp();
    write_file("page.pdf", MiniPdf(hostile::kSquare));
  }

  // A saver of one setting: each value saved, then read back at once by
  // another run. A save that waited past its time says so and is no loss,
  // but every saver saves something.
  void save_each(const std::string &name, const std::vector<std::string> &values) {
    int saves = 0;
    for (const std::string &value : values) {
      const std::string setting = name + "=" + value;
      const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", setting});
      if (saved.code() == 3 && saved.err.find("another save of printer settings held their lock") != std::string::npos) {
        ++waited_;
        continue;
      }
      if (saved.code() != 0) {
        faults_.add(setting + ": exit " + std::to_string(saved.code()) + ": " + saved.err);
        continue;
      }
      ++saves;
      const Finished read = run_program(MELV_TOOL_MELVSET, {kPrinter});
      if (read.out.find("\n" + setting + "\n") == std::string::npos)
        faults_.add(setting + " saved (exit 0) but gone when read back:\n" + read.out);
    }
    if (saves == 0) faults_.add(name + ": no save went through");
  }

  // Jobs one after another until `done`: each prints, exit 0.
  void print_until(int loop, const std::atomic<bool> &done) {
    const std::string out = (root() / ("job" + std::to_string(loop) + ".melv")).string();
    while (!done) {
      const Finished job = run_program(MELV_TOOL_MELVPRINT, {"--root", root().string(), "--vector", "--no-pictures",
                                                             "--out", out, (root() / "page.pdf").string()});
      if (job.code() != 0) faults_.add("job: exit " + std::to_string(job.code()) + ": " + job.err);
    }
  }

  // Adds of a printer of this driver from melvprint's own driver folder,
  // each removed again: exit 0, or 3 with a line saying why.
  void add_each(int adds) {
    const std::string driver = (root() / "melvprint-driver").string();
    for (int i = 0; i < adds; ++i) {
      const Finished added = run_program(MELV_TOOL_MELVSPOOL, {"add", "Kestro Added", "--driver-dir", driver});
      if (added.code() != 0 && (added.code() != 3 || added.err.empty()))
        faults_.add("add: exit " + std::to_string(added.code()) + ": " + added.err);
      if (added.code() == 0) run_program(MELV_TOOL_MELVSPOOL, {"remove", "Kestro Added"});
    }
  }

  // Runs the savers of COPIES and DUPLEX, `adds` adds and `loops` job
  // loops at once, until the savers and adds are done.
  void run_at_once(int saves, int adds, int loops) {
    std::vector<std::string> copies, duplex;
    for (int i = 0; i < saves; ++i) {
      copies.push_back(std::to_string(2 + i % 97));
      duplex.push_back(i % 2 == 0 ? "ON" : "OFF");
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> jobs;
    for (int loop = 0; loop < loops; ++loop) jobs.emplace_back([&, loop] { print_until(loop, done); });
    std::vector<std::thread> work;
    work.emplace_back([&] { save_each("COPIES", copies); });
    work.emplace_back([&] { save_each("DUPLEX", duplex); });
    work.emplace_back([&] { add_each(adds); });
    for (std::thread &t : work) t.join();
    done = true;
    for (std::thread &t : jobs) t.join();
  }

  Faults faults_;
  std::atomic<int> waited_{0};
};

// The optimised build runs this (label busy_setters) with a few saves
// (MELV_TEST_SAVES a saver, MELV_TEST_ADDS adds); scripts/saves-at-once
// runs it at full size.
TEST_F(SavesAtOnce, TwoSaversJobsAndAddsLoseNothing) {
  run_at_once(Count("MELV_TEST_SAVES", 25), Count("MELV_TEST_ADDS", 5), 3);
  EXPECT_EQ(faults_.count(), 0) << faults_.text();
  if (waited_ > 0) std::cout << waited_ << " saves waited past their time\n";
}

// A save waits for the lock while another holds it, up to its time, then
// gives up saying why; once let go, the next save takes it at once.
TEST(SaveLock, ASaveThatCannotHaveTheLockInTimeSaysSo) {
  std::optional<melvset::SaveLock> holder(std::in_place);
  ASSERT_TRUE(holder->held()) << holder->why();
  std::string why;
  std::thread([&] {
    const melvset::SaveLock waiter(std::chrono::milliseconds(50));
    why = waiter.held() ? "held" : waiter.why();
  }).join();
  EXPECT_EQ(why, "another save of printer settings held their lock for 50 ms: run this one again once that one has ended");
  holder.reset();
  std::thread([&] {
    const melvset::SaveLock waiter(std::chrono::milliseconds(0));
    why = waiter.held() ? "held" : waiter.why();
  }).join();
  EXPECT_EQ(why, "held");
}

}  // namespace saves_test
}  // namespace
}  // namespace melv::test
