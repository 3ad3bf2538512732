// Spawning a program in the test's root and collecting its output.
#include "child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "plat/testing.h"

// The process environment, copied into the child's; POSIX leaves its declaration to the program.
extern char **environ;

namespace melv::test {

namespace {

// Generous: the limit only ends a hung child, and a sanitizer build of a
// two-core machine running tests side by side is many times slower than a
// quiet one.
constexpr auto kLimit = std::chrono::seconds(300);

}  // namespace

// The deadline is set once, here, so it bounds all of this child's waits together rather than each
// call.
Child::Child(const std::string &program, std::vector<std::string> args)
    : deadline_(std::chrono::steady_clock::now() + kLimit) {
  int out_fds[2], err_fds[2];
  // On a pipe failure the child stays unstarted, with pid_ and both descriptors at -1.
  if (::pipe2(out_fds, O_CLOEXEC) != 0) return;
  if (::pipe2(err_fds, O_CLOEXEC) != 0) {
    ::close(out_fds[0]);
    ::close(out_fds[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipes are close-on-exec. dup2 onto 1 and 2 makes copies without that flag, so only those
  // copies survive the exec.
  posix_spawn_file_actions_adddup2(&actions, out_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_fds[1], 2);
  // Any inherited MELVPLAT_ROOT (a 14-character prefix) is dropped, so the child sees only the
  // test's root.
  std::vector<std::string> env_text = {std::string("MELVPLAT_ROOT=") + PlatTestRoot()};
  for (char **e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "MELVPLAT_ROOT=", 14) != 0) env_text.emplace_back(*e);
  args.insert(args.begin(), program);
  std::vector<char *> argv, envp;
  for (auto &a : args) argv.push_back(a.data());
  for (auto &e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  // The parent then closes its write ends, so reads see end of file once the child exits, or at
  // once after a failed spawn.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_fds[1]);
  ::close(err_fds[1]);
  out_ = out_fds[0];
  err_ = err_fds[0];
}

Child::~Child() {
  // Kills and reaps a child that finish did not reap and wait_stopped did not see end, so no
  // process is left behind.
  if (pid_ > 0 && ended_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool Child::pump() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  // poll skips a descriptor of -1. A timeout, a poll error or a deadline already passed all report
  // the limit.
  if (left.count() <= 0 || ::poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  int *ends[2] = {&out_, &err_};
  std::string *texts[2] = {&out_text_, &err_text_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    // A read of 0 (end of file) or an error closes that stream and marks it -1, which ends the
    // wait loops.
    const ssize_t n = ::read(*ends[i], buffer, sizeof buffer);
    if (n > 0) {
      texts[i]->append(buffer, static_cast<size_t>(n));
    } else {
      ::close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return true;
}

bool Child::wait_for(size_t steps) {
  while (out_text_.size() < steps && out_ >= 0)
    if (!pump()) return false;
  return true;
}

bool Child::wait_for_error(const std::string &text) {
  while (err_text_.find(text) == std::string::npos) {
    if (err_ < 0 || !pump()) return false;
  }
  return true;
}

int Child::finish() {
  // Both streams are drained before reaping, so a child blocked on a full pipe can still finish. A
  // status that wait_stopped already reaped is reused.
  while (out_ >= 0 || err_ >= 0)
    if (!pump()) return -1;
  int status = ended_;
  if (status < 0) ::waitpid(pid_, &status, 0);
  // With pid_ at -1 the destructor no longer kills.
  pid_ = -1;
  return status;
}

void Child::kill_now() { ::kill(pid_, SIGKILL); }

void Child::signal(int number) {
  if (pid_ > 0 && ended_ < 0) ::kill(pid_, number);
}

bool Child::wait_stopped() {
  int status = 0;
  // WUNTRACED makes waitpid return for a stop as well. An end seen here reaps the child, so its
  // status is kept in ended_.
  if (pid_ <= 0 || ended_ >= 0 || ::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  ended_ = status;
  return false;
}

void Child::resume() { ::kill(pid_, SIGCONT); }

void Child::close_output() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

std::string described_status(int status) {
  if (status < 0) return "not ended within the time limit";
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  const bool ended = WIFSIGNALED(status);
  // A status that neither exited, was signalled nor stopped (a continued one, say) gives 0 and is
  // printed raw.
  const int number = ended ? WTERMSIG(status) : WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
  if (number == 0) return "wait status " + std::to_string(status);
  const char *name = ::strsignal(number);
  return std::string(ended ? "ended" : "stopped") + " by signal " + std::to_string(number) + " (" +
         (name != nullptr ? name : "?") + ")";
}

int Finished::code() const { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

bool as_another_user(const std::function<bool()> &work) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Supplementary groups and the group are dropped before setuid, which would take away the
    // right to change them. _exit skips atexit handlers in the forked copy.
    const bool done = ::setgroups(0, nullptr) == 0 && ::setgid(kAnotherUser) == 0 && ::setuid(kAnotherUser) == 0 &&
                      work();
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Finished run_program(const std::string &program, std::vector<std::string> args) {
  Child child(program, std::move(args));
  Finished result;
  if (!child.started()) return result;
  result.status = child.finish();
  result.out = child.out();
  result.err = child.err();
  return result;
}

}  // namespace melv::test
