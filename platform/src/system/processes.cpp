// Processes: CreateProcessW runs a host executable stored under its
// platform name in the same state root; its handles wait for it and give
// its exit status.
#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/host_files.hpp"
#include "files/paths.hpp"
#include "plat/errors.h"
#include "plat/process.h"
#include "plat/sync.h"
#include "stores/platform_ini.hpp"
#include "text/unicode.hpp"
#include "waitable.hpp"

// The process environment, passed on to each child by environment_with_root.
extern char **environ;

namespace {

// Shared by a child's process and thread handles through ProcessRef; exit_code stays STILL_ACTIVE
// until poll collects the status, and lock guards ended and exit_code.
struct ProcessState {
  pid_t pid = 0;
  std::mutex lock;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
};
using ProcessRef = std::shared_ptr<ProcessState>;

// One started program, kept in start order for PlatTestStartedProcess; show takes wShowWindow only
// when the caller set STARTF_USESHOWWINDOW.
struct StartRecord {
  std::u16string program;
  std::u16string folder;
  WORD show = SW_SHOWDEFAULT;
};

std::mutex started_lock;
// Appended by CreateProcessW and cleared by forget_started_processes, both under started_lock.
std::vector<StartRecord> started;

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reads len bytes at offset; false on a short file.
bool read_at(int fd, off_t offset, void *out, size_t len) {
  return ::pread(fd, out, len, offset) == static_cast<ssize_t>(len);
}

// A 64-bit ELF program: an executable, or a position-independent one (a
// shared object with an interpreter; a plain library has none).
bool is_host_program(const std::string &host) {
  // Non-blocking and regular only: a FIFO in a program's place must not
  // hold the caller (programs are read in part, so no size bound).
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  Elf64_Ehdr header{};
  bool program = false;
  // Only a regular file opening with the ELF magic and the 64-bit class is examined further; a
  // file shorter than the header fails the read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_at(fd, 0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == ELFCLASS64) {
    if (header.e_type == ET_EXEC) {
      program = true;
    } else if (header.e_type == ET_DYN && header.e_phentsize == sizeof(Elf64_Phdr)) {
      for (unsigned i = 0; i < header.e_phnum && !program; ++i) {
        Elf64_Phdr entry{};
        if (!read_at(fd, static_cast<off_t>(header.e_phoff + i * sizeof entry), &entry, sizeof entry)) break;
        program = entry.p_type == PT_INTERP;
      }
    }
  }
  ::close(fd);
  return program;
}

// The command line's words: blanks separate, double quotes group.
std::vector<std::string> split_words(const char16_t *line) {
  // Quotes toggle grouping and are dropped, with no escapes; a quote alone makes a word, so run
  // "my file" "" gives run, my file and an empty word.
  std::vector<std::string> words;
  if (line == nullptr) return words;
  std::u16string word;
  bool quoted = false, have = false;
  for (const char16_t *p = line;; ++p) {
    const char16_t c = *p;
    if (c == u'\0' || (!quoted && (c == u' ' || c == u'\t'))) {
      if (have) words.push_back(plat::utf16_to_utf8(word));
      word.clear();
      have = false;
      if (c == u'\0') break;
    } else if (c == u'"') {
      quoted = !quoted;
      have = true;
    } else {
      word.push_back(c);
      have = true;
    }
  }
  return words;
}

void record_start(const std::u16string &program, const std::u16string &folder, const STARTUPINFOW *startup) {
  StartRecord record{program, folder, SW_SHOWDEFAULT};
  if ((startup->dwFlags & STARTF_USESHOWWINDOW) != 0) record.show = startup->wShowWindow;
  std::lock_guard<std::mutex> guard(started_lock);
  started.push_back(std::move(record));
}

void reap(ProcessState &state, int status) {
  state.ended = true;
  // A normal exit gives its status; death by a signal gives 0xC0000000 ORed with the signal
  // number, so signal 9 gives 0xC0000009.
  state.exit_code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                      : 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
}

// Collects the exit status when the process has ended; with block, waits.
void poll(ProcessState &state, bool block) {
  // The caller holds state.lock. Once ended, the status is kept and waitpid is not called again;
  // without block, a running child leaves the state unchanged.
  if (state.ended) return;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(state.pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == state.pid) {
    reap(state, status);
  } else if (got < 0) {
    state.ended = true;  // reaped elsewhere: the status is lost
    state.exit_code = 0xC0000000u;
  }
}

ProcessRef *process_of(HANDLE handle) {
  const PlatHandleKind kind = PlatHandleKindOf(handle);
  if (kind != PLAT_HANDLE_PROCESS && kind != PLAT_HANDLE_THREAD) return nullptr;
  return static_cast<ProcessRef *>(PlatHandleObject(handle, kind));
}

// Each handle owns its own heap ProcessRef; deleting it drops that handle's share, and the state
// lives while any handle holds one.
void destroy_ref(void *object) { delete static_cast<ProcessRef *>(object); }

// Passes this process's environment on, replacing any MELVPLAT_ROOT entry with one naming the
// current state root so the child sees the same root.
std::vector<std::string> environment_with_root() {
  std::vector<std::string> env;
  for (char **e = environ; e != nullptr && *e != nullptr; ++e)
    if (std::strncmp(*e, "MELVPLAT_ROOT=", 14) != 0) env.emplace_back(*e);
  env.push_back("MELVPLAT_ROOT=" + plat::state_root());
  return env;
}

// The pointers point into texts, which must stay alive and unchanged until the spawn; the trailing
// null ends the list.
std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> out;
  for (std::string &t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

namespace plat {

// INFINITE blocks in waitpid with the state lock held; other timeouts poll about every
// millisecond, dropping the lock while sleeping. A timeout of 0 polls once and returns
// WAIT_TIMEOUT if the child still runs.
DWORD wait_process(void *handle_object, DWORD milliseconds) {
  ProcessState &state = **static_cast<ProcessRef *>(handle_object);
  std::unique_lock<std::mutex> guard(state.lock);
  if (milliseconds == INFINITE) {
    poll(state, true);
    return WAIT_OBJECT_0;
  }
  struct timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    poll(state, false);
    if (state.ended) return WAIT_OBJECT_0;
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Elapsed milliseconds on the monotonic clock, so changes to the wall clock do not shorten or
    // stretch the wait.
    const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
    if (spent >= milliseconds) return WAIT_TIMEOUT;
    guard.unlock();
    const struct timespec step {0, 1000000};
    ::nanosleep(&step, nullptr);
    guard.lock();
  }
}

}  // namespace plat

extern "C" {

PLATAPI BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR lpCurrentDirectory,
                                   LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (lpStartupInfo == nullptr || lpProcessInformation == nullptr) return fail(ERROR_INVALID_PARAMETER);
  std::vector<std::string> words = split_words(lpCommandLine);
  std::u16string program;
  // An explicit application name wins; otherwise the first command-line word names the program,
  // and with neither the call fails.
  if (lpApplicationName != nullptr && *lpApplicationName != u'\0') {
    program = plat::wide_view(lpApplicationName);
  } else if (!words.empty()) {
    program = plat::utf8_to_utf16(words.front());
  } else {
    return fail(ERROR_INVALID_PARAMETER);
  }
  // The command line's first word names the program, as the platform's
  // programs expect; the layer puts the platform path in its place.
  if (!words.empty()) words.erase(words.begin());

  plat::PlatformPath path;
  plat::HostPath host;
  DWORD error = 0;
  // The program must map to an existing host file that is not a directory and passes
  // is_host_program; each check has its own error.
  if (!plat::map_path(program.c_str(), path, host, error)) return fail(error);
  if (!host.exists) return fail(host.missing_error());
  if (S_ISDIR(host.st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!is_host_program(host.host)) return fail(ERROR_BAD_EXE_FORMAT);

  plat::PlatformPath folder_path;
  plat::HostPath folder;
  if (lpCurrentDirectory != nullptr) {
    if (!plat::map_path(lpCurrentDirectory, folder_path, folder, error)) return fail(error);
  } else {
    // Without a current directory the child starts in the program's own folder: its path minus the
    // last part.
    folder_path = path;
    folder_path.parts.pop_back();
    if (!plat::resolve_host_path(folder_path, folder, error)) return fail(error);
  }
  if (!folder.exists || !S_ISDIR(folder.st.st_mode)) return fail(ERROR_DIRECTORY);

  // argv[0] is the mapped platform path, then the command-line words after the first.
  std::vector<std::string> argv_texts{plat::utf16_to_utf8(path.text())};
  argv_texts.insert(argv_texts.end(), words.begin(), words.end());
  std::vector<char *> argv = pointers(argv_texts);
  std::vector<std::string> env_texts = environment_with_root();
  std::vector<char *> envp = pointers(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.host.c_str());
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, host.host.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // ENOEXEC and EACCES get fixed errors; other spawn errors are converted by error_from_errno,
    // given ERROR_FILE_NOT_FOUND.
    return fail(spawned == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                                   : spawned == EACCES ? ERROR_ACCESS_DENIED
                                                       : plat::error_from_errno(spawned, ERROR_FILE_NOT_FOUND));
  }

  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  HANDLE process = PlatHandleCreate(PLAT_HANDLE_PROCESS, new ProcessRef(state), destroy_ref);
  // The thread handle is a second handle on the same state with its own ProcessRef, created only
  // if the process handle was.
  HANDLE thread = process != nullptr ? PlatHandleCreate(PLAT_HANDLE_THREAD, new ProcessRef(state), destroy_ref)
                                     : nullptr;
  if (thread == nullptr) {
    // The program runs already: wait for it rather than leave it unowned.
    if (process != nullptr) CloseHandle(process);
    // Waiting under the lock reaps the child before the call reports failure.
    std::lock_guard<std::mutex> guard(state->lock);
    poll(*state, true);
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  record_start(path.text(), folder_path.text(), lpStartupInfo);
  lpProcessInformation->hProcess = process;
  lpProcessInformation->hThread = thread;
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

PLATAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  ProcessRef *ref = process_of(hProcess);
  if (ref == nullptr) return fail(ERROR_INVALID_HANDLE);
  if (lpExitCode == nullptr) return fail(ERROR_INVALID_PARAMETER);
  ProcessState &state = **ref;
  std::lock_guard<std::mutex> guard(state.lock);
  // A non-blocking poll: a running child reports STILL_ACTIVE.
  poll(state, false);
  *lpExitCode = state.exit_code;
  return TRUE;
}

PLATAPI BOOL PlatTestStartedProcess(LONG n, LPWSTR lpProgram, DWORD nProgram, LPWSTR lpFolder, DWORD nFolder,
                                    LPWORD lpShowWindow) {
  std::lock_guard<std::mutex> guard(started_lock);
  // An index outside the records returns FALSE without setting the last error.
  if (n < 0 || static_cast<size_t>(n) >= started.size()) return FALSE;
  const StartRecord &record = started[static_cast<size_t>(n)];
  const auto copy = [](const std::u16string &text, LPWSTR dst, DWORD size) {
    if (dst == nullptr || size == 0) return;
    // Copies at most size - 1 characters and terminates, so a 6-character text into size 4 gives 3
    // characters; a null buffer or size 0 is skipped.
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(dst, text.data(), count * sizeof(char16_t));
    dst[count] = u'\0';
  };
  copy(record.program, lpProgram, nProgram);
  copy(record.folder, lpFolder, nFolder);
  if (lpShowWindow != nullptr) *lpShowWindow = record.show;
  return TRUE;
}

}  // extern "C"

namespace plat {

void forget_started_processes() {
  std::lock_guard<std::mutex> guard(started_lock);
  started.clear();
}

}  // namespace plat
