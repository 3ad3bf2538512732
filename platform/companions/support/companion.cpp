// The shared part of the companion libraries: faults, the call record and
// state paths.
#include "companion.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "plat/errors.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace melv::companion {

namespace {

std::atomic<HMODULE> own_module{nullptr};

// The library's file name in lower case, as the faults name it.
std::string own_file_name() {
  const HMODULE m = own_module.load();
  if (m == nullptr) return {};
  WCHAR path[MAX_PATH];
  const DWORD saved = GetLastError();
  const DWORD length = GetModuleFileNameW(m, path, MAX_PATH);
  SetLastError(saved);
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string_view name(path, length);
  name.remove_prefix(name.rfind(u'\\') + 1);
  std::string out;
  for (const char16_t c : name) out += c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '_';
  return out;
}

}  // namespace

void set_module(HMODULE module) { own_module = module; }
HMODULE module() { return own_module.load(); }

bool call_fails(const char *operation, DWORD failing_error, DWORD &error) {
  const HMODULE m = own_module.load();
  if (m == nullptr) return false;
  DWORD rule_error = 0;
  if (!PlatTestCompanionCallFails(m, operation, &rule_error)) return false;
  error = rule_error != 0 ? rule_error : failing_error;
  return true;
}

DWORD init_refusal() {
  const HMODULE m = own_module.load();
  return m == nullptr ? 0 : static_cast<DWORD>(PlatTestCompanionFault(m, PLAT_FAULT_COMPANION_INIT));
}

DWORD reported_size(size_t size) {
  const HMODULE m = own_module.load();
  const long long skew = m == nullptr ? 0 : PlatTestCompanionFault(m, PLAT_FAULT_COMPANION_SIZE);
  const long long moved = static_cast<long long>(size) + skew;
  return moved < 0 ? 0 : static_cast<DWORD>(moved);
}

std::string state_path(std::string_view relative) {
  char root[4096];
  const DWORD length = PlatHostStateRoot(root, sizeof root);
  if (length == 0 || length >= sizeof root) return {};
  return std::string(root, length) + "/" + std::string(relative);
}

std::string record_file(std::string_view file_name) { return state_path("companions/" + std::string(file_name) + ".calls"); }

namespace {

// Opens the record for appending: a regular file of this user's with no
// other name, reached through no link. Anything else at its name (a link, a
// second name of a file elsewhere, a FIFO, another user's file) holds no
// record of this root: its name goes and a new record is begun, so a line
// never lands in a file outside the root. -1 when none can be had (a folder
// in its place is left alone and nothing is recorded).
int open_record(const std::string &path) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
      if (fd < 0 && errno == EEXIST) continue;  // begun by another process meanwhile
    }
    struct stat st {};
    if (fd >= 0) {
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()) return fd;
      ::close(fd);
    } else if (errno != ELOOP && errno != ENXIO) {
      return -1;  // out of reach (its mode): nothing is recorded
    }
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  }
  return -1;
}

}  // namespace

void record(std::string_view line) {
  const std::string file = own_file_name();
  if (file.empty()) return;
  const std::string path = record_file(file);
  // The state root's files are its owner's alone, whatever the umask.
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::mkdir(folder.c_str(), 0700) == 0) (void)::chmod(folder.c_str(), 0700);
  int fd = open_record(path);
  if (fd < 0) return;
  // Every job adds lines: past the limit the record starts again, the
  // earlier one kept beside it as ".old", so a root that prints for years
  // holds at most two records' worth.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= kRecordLimit) {
    ::close(fd);
    (void)::rename(path.c_str(), (path + ".old").c_str());
    fd = open_record(path);
    if (fd < 0) return;
  }
  (void)::fchmod(fd, 0600);
  // One write per line, so lines of two processes never interleave.
  const std::string text = std::string(line) + "\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

int read_state_file(const std::string &host, std::string &bytes, size_t largest) {
  bytes.clear();
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  char chunk[16384];
  while (error == 0 && bytes.size() < largest) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, largest - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return error;
}

std::vector<std::string> recorded_calls(std::string_view file_name) {
  std::vector<std::string> lines;
  std::ifstream in(record_file(file_name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string name_file(std::u16string_view name) {
  std::u16string folded(name);
  if (!folded.empty()) CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  std::string out;
  for (size_t i = 0; i < folded.size(); ++i) {
    const char16_t c = folded[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' ||
                       c == '(' || c == ')';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "%%%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

BOOL answer_true(const std::string &line) {
  record(line + " -> 1");
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL answer_false(const std::string &line, DWORD error) {
  record(line + " -> 0 error " + std::to_string(error));
  SetLastError(error);
  return FALSE;
}

bool faulted(const char *operation, const std::string &line) {
  DWORD error = 0;
  if (!call_fails(operation, ERROR_GEN_FAILURE, error)) return false;
  answer_false(line, error);
  return true;
}

std::string hex(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", value);
  return text;
}

}  // namespace melv::companion
