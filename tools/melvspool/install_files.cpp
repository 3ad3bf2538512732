// The driver's files replaced whole (see install_files.hpp). The record of
// the renames is what makes a kill between two of them harmless: it is kept
// only once every new file is whole beside its name, so the renames it
// lists can always be done to the end, by whoever comes next.
#include "install_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "queue_commands.hpp"
#include "tool_convention.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

// The record of an install's renames in the driver folder: a first line
// "melvspool renames", one line "TEMPORARY<tab>NAME" for each file
// (platform paths in UTF-8) and a last line "end".
constexpr std::u16string_view kRecordName = u".melvspool-renames";
constexpr std::string_view kRecordStart = "melvspool renames\n";
constexpr std::string_view kRecordEnd = "end\n";
constexpr std::uint64_t kLargestRecord = std::uint64_t{1} << 20;

// The platform's files are the owner's alone, whatever the umask.
constexpr mode_t kFileMode = 0600;

struct Rename {
  std::u16string temporary, name;
};

std::u16string folder_of(std::u16string_view path) {
  return std::u16string(path.substr(0, path.rfind(u'\\') + 1));
}

// The host file a platform path names; empty when the platform refuses it.
std::string host_of(const std::u16string &path) {
  char host[4096];
  const DWORD length = PlatHostPath(path.c_str(), host, sizeof host);
  return length > 0 && length < sizeof host ? std::string(host, length) : std::string();
}

// Installs, and the finishing of an interrupted one, run one at a time on
// the machine: a named mutex, which a killed holder gives up.
class InstallMutex {
 public:
  InstallMutex() : mutex_(CreateMutexW(nullptr, FALSE, u"melvspool-driver-install")) {
    if (mutex_ == nullptr) return;
    const DWORD waited = WaitForSingleObject(mutex_, INFINITE);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0;
  }
  ~InstallMutex() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  InstallMutex(const InstallMutex &) = delete;
  InstallMutex &operator=(const InstallMutex &) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

// A new file beside its name until it is put in place. Its descriptor holds
// the lock that tells a sweep its install is still running.
struct Temporary {
  std::u16string path;  // platform path
  std::string host;
  int fd = -1;
  bool placed = false;
};

// Writes `bytes` to a new temporary beside `name` (a platform path), on the
// disk when it returns; false with `why`.
bool write_temporary(const std::u16string &name, std::string_view bytes, Temporary &temporary, std::string &why) {
  const std::string host = host_of(name);
  if (host.empty()) {
    why = error_text(GetLastError());
    return false;
  }
  temporary.fd = tool::create_temporary_beside(host, temporary.host);
  if (temporary.fd < 0 || ::fchmod(temporary.fd, kFileMode | tool::kTemporaryMark) != 0) {
    why = std::strerror(errno);
    return false;
  }
  temporary.path = folder_of(name) + to_utf16(temporary.host.substr(temporary.host.rfind('/') + 1));
  // The bytes go through the platform's calls, which a job's files do.
  HANDLE file =
      CreateFileW(temporary.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = error_text(GetLastError());
    return false;
  }
  DWORD written = 0;
  bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
  if (whole && written != bytes.size()) {
    SetLastError(ERROR_WRITE_FAULT);
    whole = false;
  }
  whole = whole && FlushFileBuffers(file) != FALSE;
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!whole) why = error_text(error);
  return whole;
}

// Takes the mark off a file put in place by an install that was killed
// before it did so itself.
void unmark(const std::string &host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      (status.st_mode & tool::kTemporaryMark) != 0)
    ::fchmod(fd, status.st_mode & 07777 & ~tool::kTemporaryMark);
  ::close(fd);
}

// The record's text; empty when a path cannot be written in one line.
std::string record_text(const std::vector<Rename> &renames) {
  std::string text(kRecordStart);
  for (const Rename &r : renames) {
    const std::string temporary = to_utf8(r.temporary), name = to_utf8(r.name);
    if ((temporary + name).find_first_of("\t\n") != std::string::npos) return {};
    text += temporary + "\t" + name + "\n";
  }
  return text + std::string(kRecordEnd);
}

// The renames a record lists; false for one that is damaged: a line not of
// the form, a temporary that does not lie beside its name.
bool parse_record(std::string_view text, std::vector<Rename> &renames) {
  if (!text.starts_with(kRecordStart) || !text.ends_with(kRecordEnd)) return false;
  text = text.substr(kRecordStart.size(), text.size() - kRecordStart.size() - kRecordEnd.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) return false;
    Rename r{to_utf16(line.substr(0, tab)), to_utf16(line.substr(tab + 1))};
    if (r.name.empty() || r.temporary.empty() || folder_of(r.temporary) != folder_of(r.name) ||
        folder_of(r.name).empty())
      return false;
    renames.push_back(std::move(r));
  }
  return true;
}

bool rename_over(const std::u16string &from, const std::u16string &to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// What finish_record found.
enum class Finished { done, failed, damaged };

// Does the renames a kept record lists that are not done yet (a temporary
// that is gone was renamed), then removes the record; nothing without one.
Finished finish_record(const std::u16string &record, std::string &why) {
  const std::string host = host_of(record);
  std::string text;
  int error = 0;
  if (host.empty() || !tool::read_file(host, text, error, kLargestRecord, tool::InputKind::regular_file)) {
    if (error == ENOENT) return Finished::done;
    why = "cannot read " + tool::escaped(to_utf8(record)) + ": " +
          (host.empty() ? error_text(GetLastError()) : std::string(std::strerror(error)));
    return Finished::failed;
  }
  std::vector<Rename> renames;
  if (!parse_record(text, renames)) {
    why = tool::escaped(to_utf8(record)) + ": the record of an unfinished driver install is damaged";
    return Finished::damaged;
  }
  for (const Rename &r : renames) {
    if (!rename_over(r.temporary, r.name)) {
      const DWORD failed = GetLastError();
      if (failed != ERROR_FILE_NOT_FOUND && failed != ERROR_PATH_NOT_FOUND) {
        why = "cannot finish the unfinished driver install: " + tool::escaped(to_utf8(r.name)) + ": " +
              error_text(failed);
        return Finished::failed;
      }
    }
    unmark(host_of(r.name));
  }
  if (!DeleteFileW(record.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    why = "cannot remove " + tool::escaped(to_utf8(record)) + ": " + error_text(GetLastError());
    return Finished::failed;
  }
  return Finished::done;
}

// Crash tests stop an install here (kInstallKillFault).
void kill_point(long step) {
  if (PlatTestFault(kInstallKillFault) == step) ::kill(::getpid(), SIGKILL);
}

}  // namespace

std::u16string driver_folder(bool make) {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  const std::u16string path = std::u16string(folder) + u"\\3";
  if (make) {
    for (size_t slash = path.find(u'\\', 3); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
      CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return path + u"\\";
}

bool finish_interrupted_install(std::string &why) {
  const std::u16string folder = driver_folder(false);
  if (folder.empty()) return true;
  const std::u16string record = folder + std::u16string(kRecordName);
  // No record, the common case, takes no lock.
  if (GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
    return true;
  const InstallMutex mutex;
  if (!mutex.held()) {
    why = "cannot wait for the driver's install: " + error_text(GetLastError());
    return false;
  }
  return finish_record(record, why) == Finished::done;
}

bool install_files(const std::vector<InstalledFile> &files, std::size_t &failed, std::string &why) {
  failed = files.size();
  const std::u16string driver = driver_folder(true);
  if (driver.empty()) {
    why = error_text(GetLastError());
    return false;
  }
  const InstallMutex mutex;
  if (!mutex.held()) {
    why = error_text(GetLastError());
    return false;
  }
  const std::u16string record = driver + std::u16string(kRecordName);
  // What an install killed half-way through its renames began is done
  // first; a damaged record says nothing this install could finish, and the
  // files it would have named are all replaced now anyway.
  if (const Finished earlier = finish_record(record, why); earlier == Finished::failed)
    return false;
  else if (earlier == Finished::damaged)
    DeleteFileW(record.c_str());
  std::vector<std::u16string> folders{driver};
  for (const InstalledFile &file : files)
    if (std::find(folders.begin(), folders.end(), folder_of(file.path)) == folders.end())
      folders.push_back(folder_of(file.path));
  for (const std::u16string &folder : folders) {
    const std::string host = host_of(folder);
    if (!host.empty()) tool::remove_stale_temporaries(host);
  }

  std::vector<Temporary> temporaries(files.size() + 1);
  const auto close_all = [&] {
    for (Temporary &t : temporaries) {
      if (t.fd >= 0 && !t.placed) ::unlink(t.host.c_str());
      if (t.fd >= 0) ::close(t.fd);
      t.fd = -1;
    }
  };
  const auto give_up = [&](std::size_t index) {
    close_all();
    failed = index;
    return false;
  };
  std::vector<Rename> renames;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!write_temporary(files[i].path, files[i].bytes, temporaries[i], why)) return give_up(i);
    renames.push_back({temporaries[i].path, files[i].path});
  }
  const std::string text = record_text(renames);
  if (text.empty()) {
    why = "a path holds a tab or a line break";
    return give_up(files.size());
  }
  Temporary &kept = temporaries.back();
  if (!write_temporary(record, text, kept, why)) return give_up(files.size());
  kill_point(1);
  if (!rename_over(kept.path, record)) {
    why = error_text(GetLastError());
    return give_up(files.size());
  }
  kept.placed = true;
  // From here on the record finishes what this install began, should it
  // stop: a failed rename leaves it for the next install or job.
  for (std::size_t i = 0; i < files.size(); ++i) {
    kill_point(static_cast<long>(i) + 2);
    if (!rename_over(temporaries[i].path, files[i].path)) {
      why = error_text(GetLastError()) + " (the next job or add finishes the install)";
      for (Temporary &t : temporaries) t.placed = true;
      return give_up(i);
    }
    temporaries[i].placed = true;
    ::fchmod(temporaries[i].fd, kFileMode);
  }
  kill_point(static_cast<long>(files.size()) + 2);
  DeleteFileW(record.c_str());
  close_all();
  return true;
}

}  // namespace melv::spool
