// Job-control values set by several processes at once: nothing is lost, and
// the machine key the first of them makes is the one every process uses.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "companion_helpers.hpp"
#include "fresh_root.hpp"
#include "spooler_helpers.hpp"

namespace {

// A spinning thread for every core this process may run on, while it
// lives: whatever else runs is taken off its core between any two of its
// steps, as on a loaded machine.
class BusyCores {
 public:
  BusyCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
    for (int n = std::max(1, count); n > 0; --n)
      spinners_.emplace_back([this] {
        while (!done_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyCores() {
    done_ = true;
    for (auto &spinner : spinners_) spinner.join();
  }
  BusyCores(const BusyCores &) = delete;
  BusyCores &operator=(const BusyCores &) = delete;

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> spinners_;
};

struct SetAtOnce {
  int rounds = 30;
  std::string settings;  // more lines of platform.ini
  bool busy_cores = false;
};

// Three processes each set one value of one printer `rounds` times; every
// last value lands.
void set_at_once(const SetAtOnce &run) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n" + run.settings);
  ASSERT_TRUE(melv::test::add_test_printer({}));
  melv::test::JobControl library;
  ASSERT_TRUE(library.load());
  ASSERT_FALSE(std::filesystem::exists(melv::test::root() / "keys/jobcontrol.key"));
  // A plain value and two secrets, whose writers race to make the key.
  const struct {
    DWORD code;
    const char *prefix;
  } writers[] = {{JC_CODE_USER_CODE, "a"}, {JC_CODE_JOB_PASSWORD, "b"}, {JC_CODE_STORED_PASSWORD, "c"}};
  std::vector<std::unique_ptr<melv::test::Child>> children;
  for (const auto &w : writers) {
    children.push_back(std::make_unique<melv::test::Child>(
        MELV_JOBCONTROL_CHILD,
        std::vector<std::string>{"Kestro A", std::to_string(w.code), w.prefix, std::to_string(run.rounds)}));
    if (!children.back()->wait_stopped()) {  // its connection open
      const std::string ended = melv::test::described_status(children.back()->finish());
      FAIL() << "the setter of " << w.code << " ended before it set: " << ended << ", its error stream:\n"
             << children.back()->err();
    }
  }
  {
    // All three start setting at once.
    std::optional<BusyCores> busy;
    if (run.busy_cores) busy.emplace();
    for (auto &child : children) child->resume();
    for (size_t n = 0; n < children.size(); ++n) {
      // How a failing setter ended, and what it said, tell the cause.
      EXPECT_EQ(melv::test::described_status(children[n]->finish()), "exit code 0")
          << "the setter of " << writers[n].code << ", its error stream:\n"
          << children[n]->err();
    }
  }
  HANDLE connection = nullptr;
  ASSERT_EQ(library.ops->Open(u"Kestro A", &connection), 0u);
  for (const auto &w : writers) {
    std::u16string value;
    EXPECT_EQ(melv::test::get_text(*library.ops, connection, w.code, value), 0u) << w.code;
    EXPECT_EQ(value, melv::test::wide(w.prefix + std::to_string(run.rounds - 1))) << w.code;
  }
  library.ops->Close(connection);
}

TEST(JobControlProcesses, ConcurrentSettersLoseNothing) { set_at_once({}); }

// What the setters race for meets them only now and then: the optimised
// build runs this a thousand times over (label busy_setters), each time
// with MELV_TEST_BUSY_SETTERS rounds. Unflushed writes make a round cheaper,
// and the stores' locks change hands as often.
TEST(JobControlProcesses, ConcurrentSettersOnBusyCoresLoseNothing) {
  const char *rounds = std::getenv("MELV_TEST_BUSY_SETTERS");
  if (rounds == nullptr) GTEST_SKIP() << "the repeated run's (label busy_setters)";
  set_at_once({std::atoi(rounds), "[files]\ndurable_writes = 0\n", true});
}

}  // namespace
