// Named mutexes between processes: a holder in another process blocks us
// until it releases or ends, an ended holder is reported as abandoned, a
// forked child never shares its parent's hold. Every wait for another
// process ends within 10 seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/sync.h"
#include "plat/testing.h"

// Read by the Child constructor to pass this process's environment on to the child.
extern char **environ;

namespace {
namespace mutex_process_test {

// Bounds every wait on another process, so a stuck child fails a test instead of hanging it.
constexpr DWORD kLimitMs = 10000;
// hold_in and the tests send this same name as a narrow string in "open" commands, so both
// spellings must change together.
constexpr const char16_t *kName = u"Global\\MelvMutexTse";

// A mutex_child process, driven one command line at a time.
class Child {
 public:
  // Pipes are made close-on-exec so the child gets only the copies placed on its standard input
  // and output. If a pipe cannot be made, pid_ stays -1 and started() is false.
  Child() {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // The child must use this test's state root to see the same named mutex, so any inherited
    // MELVPLAT_ROOT is replaced.
    std::vector<std::string> env_text = {std::string("MELVPLAT_ROOT=") + PlatTestRoot()};
    for (char **e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "MELVPLAT_ROOT=", 14) != 0) env_text.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(MELV_MUTEX_CHILD), nullptr};
    // A failed spawn leaves pid_ at -1, which started() reports.
    if (posix_spawn(&pid_, MELV_MUTEX_CHILD, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // The parent keeps the write end of the child's input and the read end of its output.
    in_ = to_child[1];
    out_ = from_child[0];
  }
  // The child is killed and reaped before its pipes close.
  ~Child() {
    kill_now();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  bool started() const { return pid_ > 0; }

  // Sends a command and returns the answer line ("<no answer>" when none came
  // within the time limit or the child ended).
  std::string ask(const std::string &command) {
    // The deadline covers the whole exchange, every read included.
    send(command);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    for (;;) {
      // Bytes after the first newline stay in pending_ for the next ask, so answers are matched to
      // commands in order.
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      char buffer[256];
      // poll waits for the time left; a timeout or a poll error ends the ask without an answer.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "<no answer>";
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      // A read of 0 means the child closed its output, that is, it ended.
      if (n <= 0) return "<no answer>";
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  void send(const std::string &command) {
    const std::string line = command + "\n";
    // A short write records a failure but does not stop the test.
    if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ADD_FAILURE() << command;
  }

  // The wait status after the child ended by itself (its output closes),
  // -1 after the time limit.
  int finish() {
    // Output is read and dropped until end of file, then the child is reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    char buffer[256];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
      // End of file or a read error means the child's output is closed.
      if (::read(out_, buffer, sizeof buffer) <= 0) break;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // Cleared so kill_now and the destructor leave the reaped pid alone.
    pid_ = -1;
    return status;
  }

  void kill_now() {
    // Does nothing for a child never started or already reaped; otherwise SIGKILL and reap, so the
    // child is gone when this returns.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

// The child prints wait results in decimal, so the tests compare its answers with these strings.
const std::string kObject0 = std::to_string(WAIT_OBJECT_0);
const std::string kTimeout = std::to_string(WAIT_TIMEOUT);
const std::string kAbandoned = std::to_string(WAIT_ABANDONED);

// A child that holds the mutex.
void hold_in(Child &child) {
  // An ASSERT here ends only this helper; the calling test goes on.
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ask("open Global\\MelvMutexTse"), "ok");
  // "wait -1" becomes INFINITE in the child, and WAIT_OBJECT_0 means it now owns the mutex.
  ASSERT_EQ(child.ask("wait -1"), kObject0);
}

TEST(MutexProcesses, AHolderElsewhereBlocksUsUntilItReleases) {
  Child child;
  hold_in(child);
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  // The child created the name, so this call opens the existing mutex.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(h, 20), static_cast<DWORD>(WAIT_TIMEOUT));

  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread waiter([&] {
    result = WaitForSingleObject(h, kLimitMs);
    done = true;
  });
  // The owner can take it again: the child's count goes to two, so one release leaves it held and
  // the waiter still blocked.
  EXPECT_EQ(child.ask("wait 0"), kObject0);  // the child's recursion
  EXPECT_EQ(child.ask("release"), "1");
  EXPECT_FALSE(done);
  EXPECT_EQ(child.ask("release"), "1");
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // The waiter thread ended owning it: abandoned, within this process.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_ABANDONED);
  // This process owns it now, so the child times out.
  EXPECT_EQ(child.ask("wait 0"), kTimeout);
  EXPECT_TRUE(ReleaseMutex(h));
  // After our release the child can take it.
  EXPECT_EQ(child.ask("wait 0"), kObject0);
  EXPECT_EQ(child.ask("release"), "1");
  CloseHandle(h);
}

TEST(MutexProcesses, AHolderThatEndsAbandonsIt) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  // Both endings, leaving through std::exit and being killed, must leave the mutex abandoned.
  for (const bool killed : {false, true}) {
    Child child;
    hold_in(child);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    if (killed) {
      child.kill_now();
    } else {
      child.send("exit");
      EXPECT_EQ(child.finish(), 0);
    }
    EXPECT_EQ(WaitForSingleObject(h, kLimitMs), WAIT_ABANDONED) << killed;
    // The abandoned wait still made this thread the owner, so it releases.
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << killed;  // told once
    EXPECT_TRUE(ReleaseMutex(h));
  }
  CloseHandle(h);
}

TEST(MutexProcesses, ProcessesStartedByAHolderDoNotKeepItsHold) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  Child child;
  hold_in(child);
  // The idle process is the holder's child, not this test's; its pid comes back as text.
  const pid_t idle = std::stoi(child.ask("spawn"));
  ASSERT_GT(idle, 0);
  child.kill_now();
  // The idle process lives on; had it inherited the lock file, the lock
  // would live on with it.
  EXPECT_EQ(WaitForSingleObject(h, kLimitMs), WAIT_ABANDONED);
  ReleaseMutex(h);
  ::kill(idle, SIGKILL);
  ::waitpid(idle, nullptr, 0);  // a grandchild: reaped by init, so this may fail
  CloseHandle(h);
}

TEST(MutexProcesses, OurHoldBlocksAnotherProcess) {
  // Created owned by this thread; a last error of 0 shows the name was new.
  HANDLE h = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  Child child;
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ask("open Global\\MelvMutexTse"), "ok");
  EXPECT_EQ(child.ask("wait 0"), kTimeout);
  EXPECT_EQ(child.ask("wait 30"), kTimeout);
  EXPECT_TRUE(ReleaseMutex(h));
  // After our release the child's bounded wait succeeds.
  EXPECT_EQ(child.ask("wait " + std::to_string(kLimitMs)), kObject0);
  EXPECT_EQ(child.ask("release"), "1");
  // The child no longer holds it, so a second release fails.
  EXPECT_EQ(child.ask("release"), "0");
  CloseHandle(h);
}

TEST(MutexProcesses, AMutexLivesWhileSomeProcessHasItOpen) {
  {
    Child child;
    hold_in(child);
    // While the child holds it, another process can still open the name.
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, kName);
    EXPECT_NE(opened, nullptr);
    CloseHandle(opened);
    child.send("exit");  // ends holding it
    EXPECT_EQ(child.finish(), 0);
  }
  // Nobody has it open: it is gone, and a new one is not abandoned.
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, kName), nullptr);
  // The last process with it open has ended, so the name no longer resolves.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  // 0, not ERROR_ALREADY_EXISTS: a fresh mutex, and the wait below sees no abandonment.
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ReleaseMutex(h);
  CloseHandle(h);
}

// Runs `body` in a forked child, which ends with its answer (0 = passed).
int in_forked_child(int (*body)(HANDLE), HANDLE h) {
  // The child leaves through _exit with the body's result, skipping exit handlers it shares with
  // the test process; -1 stands for a failed fork, a failed wait or an abnormal end.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body(h));
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(MutexProcesses, AForkedChildDoesNotShareItsParentsHold) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  // Taken twice, so the recursion count is two.
  ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  const int answer = in_forked_child(
      [](HANDLE m) {
        // In the child the parent's hold is not its own: release fails with ERROR_NOT_OWNER and
        // the wait times out; each failing step returns its own number.
        if (ReleaseMutex(m) || GetLastError() != ERROR_NOT_OWNER) return 1;
        if (WaitForSingleObject(m, 0) != WAIT_TIMEOUT) return 2;
        return 0;
      },
      h);
  EXPECT_EQ(answer, 0);
  // Two releases match the two waits above.
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_TRUE(ReleaseMutex(h));

  // Free in the parent, a child takes it for itself and ends holding it.
  EXPECT_EQ(in_forked_child(
                [](HANDLE m) {
                  // The parent released both holds, so the child can take it.
                  if (WaitForSingleObject(m, kLimitMs) != WAIT_OBJECT_0) return 1;
                  return 0;  // ends without releasing
                },
                h),
            0);
  // The child ended still holding it, so the parent's wait reports abandonment.
  EXPECT_EQ(WaitForSingleObject(h, kLimitMs), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST(MutexProcesses, AForkedChildHoldingItBlocksItsParent) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  // ready tells the parent the child holds it, and go lets the child release, so the parent can
  // check the held state in between.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child reports on ready whether it got the mutex, waits for go, then releases; a failed
    // pipe step ends it with 2, a failed release with 1.
    const char taken = WaitForSingleObject(h, kLimitMs) == WAIT_OBJECT_0 ? 'y' : 'n';
    char c = 0;
    if (::write(ready[1], &taken, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    ::_exit(ReleaseMutex(h) ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  char taken = 0;
  pollfd p{ready[0], POLLIN, 0};
  // Bounded by the time limit so that a child that never answers fails the test.
  ASSERT_EQ(::poll(&p, 1, static_cast<int>(kLimitMs)), 1);
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  // The child's hold blocks the parent.
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(WaitForSingleObject(h, kLimitMs), WAIT_OBJECT_0);  // released cleanly
  ReleaseMutex(h);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  CloseHandle(h);
}

}  // namespace mutex_process_test
}  // namespace
