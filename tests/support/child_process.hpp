// Child processes for cross-process tests: a program run in the test's
// state root (MELVPLAT_ROOT), its standard output and error collected. Every
// wait ends within 90 seconds, but wait_stopped, which waits for a child
// that is about to stop itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace melv::test {

class Child {
 public:
  Child(const std::string &program, std::vector<std::string> args);
  ~Child();
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Reads until `steps` bytes of standard output came or the output ended;
  // false on the time limit.
  bool wait_for(size_t steps);
  // Reads until the error stream holds `text` (a progress line): true; false
  // when the streams ended first or on the time limit.
  bool wait_for_error(const std::string &text);
  // The wait status once the child ended, or -1 after the time limit.
  int finish();
  void kill_now();
  // Sends the child a signal (SIGTERM, SIGINT).
  void signal(int number);
  // Waits until the child stops itself (SIGSTOP): true; false when it
  // ended instead (finish() then answers how).
  bool wait_stopped();
  // Lets a stopped child go on.
  void resume();
  // Stops reading the standard output and closes it: a reader that leaves
  // the pipe.
  void close_output();

  const std::string &out() const { return out_text_; }
  const std::string &err() const { return err_text_; }

 private:
  // Moves what is ready (waiting up to the deadline); false on the limit.
  bool pump();

  pid_t pid_ = -1;
  int ended_ = -1;  // the wait status of a child wait_stopped saw end
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
  std::chrono::steady_clock::time_point deadline_;
};

// A wait status as a reader of a failure wants it: "exit code 1", "ended
// by signal 9 (Killed)", "stopped by signal 19 (...)", or "not ended
// within the time limit" for -1.
std::string described_status(int status);

// A program run to its end.
struct Finished {
  int status = -1;  // the wait status, -1 when it did not end in time
  std::string out;
  std::string err;
  // The exit code, or -1 when it did not exit normally.
  int code() const;
};
Finished run_program(const std::string &program, std::vector<std::string> args);

// The user tests switch to where another user of the machine matters
// (nobody).
inline constexpr uid_t kAnotherUser = 65534;
// Runs `work` in a forked child as kAnotherUser: true when it answered
// true. Only root can switch users: a test that needs this skips unless
// geteuid() is 0. The test's folders on the way must let the user through.
bool as_another_user(const std::function<bool()> &work);

}  // namespace melv::test
