// Tools run as the root's owner within a time limit (see tool_runs.hpp).
#include "tool_runs.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Needed to pass the test's own environment on to each run.
extern char **environ;

namespace melv::test::damage {

namespace {

// The environment of a run: the test's own, but where the session decides.
std::vector<std::string> Environment(const Session &session) {
  // Each prefix ends with '=', so HOME= does not also catch a variable such as HOMEDIR.
  constexpr const char *kOwn[] = {"MELVPLAT_ROOT=", "HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=", "TMPDIR=", "PATH="};
  std::vector<std::string> env = {
      "MELVPLAT_ROOT=" + session.root.string(),
      "HOME=" + session.home.string(),
      "XDG_CACHE_HOME=" + (session.home / "cache").string(),
      "XDG_STATE_HOME=" + (session.home / "state").string(),
      "TMPDIR=" + session.home.string(),
      "PATH=" + session.tools + ":/usr/bin:/bin",
  };
  for (char **e = environ; *e != nullptr; ++e) {
    bool own = false;
    for (const char *name : kOwn) own = own || std::strncmp(*e, name, std::strlen(name)) == 0;
    if (!own) env.emplace_back(*e);
  }
  return env;
}

}  // namespace

Run RunTool(const Session &session, const std::string &program, const std::vector<std::string> &args,
            std::chrono::milliseconds limit) {
  Run run;
  const std::string path = program.starts_with("/") ? program : session.tools + "/" + program;
  std::vector<std::string> env_text = Environment(session);
  std::vector<std::string> arg_text = args;
  arg_text.insert(arg_text.begin(), program);
  std::vector<char *> argv, envp;
  // argv and envp point into arg_text and env_text, which must outlive the execve.
  for (std::string &a : arg_text) argv.push_back(a.data());
  for (std::string &e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  int out[2], err[2];
  // A failed pipe or fork returns a Run with code -1 and hung false.
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  const bool switch_user = session.user != ::geteuid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only what is safe between fork and exec in a threaded program.
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    // 126 marks a failure while setting up the child and 127 a failure of exec. The pipes are
    // O_CLOEXEC, so only the dup2'd copies reach the tool.
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
    if (::chdir(session.home.c_str()) != 0) ::_exit(126);
    // Groups are dropped, then the gid is set, then the uid, because once the uid changes the
    // others can no longer be changed. The gid is given the same number as the uid.
    if (switch_user && (::setgroups(0, nullptr) != 0 || ::setgid(session.user) != 0 || ::setuid(session.user) != 0))
      ::_exit(126);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent closes its write ends first, so that reads see end of file once the child and its
  // descendants close theirs.
  if (child < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ends[2] = {out[0], err[0]};
  std::string *texts[2] = {&run.out, &run.err};
  while (ends[0] >= 0 || ends[1] >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd fds[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
    // A timeout or an error from poll is counted as hanging. An end already closed is -1, which
    // poll ignores.
    if (left <= 0 || ::poll(fds, 2, static_cast<int>(left)) <= 0) {
      run.hung = true;
      break;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      // A read of 0 or an error, which includes POLLHUP once the data is drained, closes that end.
      const ssize_t n = ::read(ends[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(ends[i]);
        ends[i] = -1;
      }
    }
  }
  for (const int end : ends)
    if (end >= 0) ::close(end);
  int status = 0;
  // A child whose streams closed may still be ending, or hang on.
  while (!run.hung && ::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) run.hung = true;
    else ::usleep(2000);
  }
  if (run.hung) {
    ::kill(-child, SIGKILL);
    // waitpid is retried on EINTR so the killed child is reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A child ended by a signal keeps code -1.
  if (!run.hung && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  return run;
}

}  // namespace melv::test::damage
