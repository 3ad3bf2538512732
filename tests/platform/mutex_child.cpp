// A second process for the cross-process mutex tests. It works in the state
// root named by MELVPLAT_ROOT, reads one command a line from standard input
// and answers each with one line on standard output:
//
//   open NAME   CreateMutexW            -> "ok" or "error <last error>"
//   wait MS     WaitForSingleObject     -> its result in decimal ("-1" infinite)
//   release     ReleaseMutex            -> "1" or "0"
//   spawn       starts `mutex_child idle`, which holds nothing -> its pid
//   exit        ends the process at once, whatever it holds -> nothing
//
// `mutex_child idle` does nothing until it is killed, for at most 30 s.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "plat/errors.h"
#include "plat/sync.h"

extern char **environ;

namespace {

std::u16string wide(const std::string &text) {
  std::u16string out;
  for (const char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

void answer(const std::string &line) {
  std::cout << line << std::endl;  // flushed: the test reads it at once
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "idle") == 0) {
    ::alarm(30);  // ends it should the test not
    for (;;) ::pause();
  }
  HANDLE mutex = nullptr;
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "open") {
      mutex = CreateMutexW(nullptr, FALSE, wide(argument).c_str());
      answer(mutex != nullptr ? "ok" : "error " + std::to_string(GetLastError()));
    } else if (command == "wait") {
      const DWORD ms = argument == "-1" ? INFINITE : static_cast<DWORD>(std::stoul(argument));
      answer(std::to_string(WaitForSingleObject(mutex, ms)));
    } else if (command == "release") {
      answer(ReleaseMutex(mutex) ? "1" : "0");
    } else if (command == "spawn") {
      // It inherits whatever this process leaves open across exec, and
      // outlives this process until the test kills it.
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      char *args[] = {argv[0], const_cast<char *>("idle"), nullptr};
      pid_t pid = -1;
      if (posix_spawn(&pid, argv[0], &actions, nullptr, args, environ) != 0) pid = -1;
      posix_spawn_file_actions_destroy(&actions);
      answer(std::to_string(pid));
    } else if (command == "exit") {
      std::exit(0);  // the thread's mutexes are abandoned on the way out
    } else {
      answer("unknown");
    }
  }
  return 0;
}
