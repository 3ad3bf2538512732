// cpu_run: runs a command pinned to one processor and prints what it cost,
// for the print-speed script: "USER SYSTEM PEAK_KB STATUS" (processor
// seconds in user and system mode, the peak resident set in KiB, the exit
// status). The command's own output goes to /dev/null.
//
//   cpu_run CPU COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cpu_run CPU COMMAND [ARGUMENT...]\n");
    return 2;
  }
  char *end = nullptr;
  const long cpu = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) {
    std::fprintf(stderr, "cpu_run: no processor number: '%s'\n", argv[1]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "cpu_run: cannot start: %s\n", std::strerror(errno));
    return 3;
  }
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<int>(cpu), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::fprintf(stderr, "cpu_run: cannot wait: %s\n", std::strerror(errno));
    return 3;
  }
  const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  std::printf("%.3f %.3f %ld %d\n", seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
