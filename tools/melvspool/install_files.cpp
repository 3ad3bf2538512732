// The driver's files replaced whole (see install_files.hpp). The record of
// the renames is what makes a kill between two of them harmless: it is kept
// only once every new file is whole beside its name, so the renames it
// lists can always be done to the end, by whoever comes next.
#include "install_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "plat/version.h"
#include "driver_sums.hpp"
#include "printer_setup_record.hpp"
#include "queue_commands.hpp"
#include "tool_convention.hpp"
#include "tool_machine.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

// The record of an install's renames in the driver folder: a first line
// "melvspool renames", one line "TEMPORARY<tab>NAME" for each of the
// driver folder's files (platform paths in UTF-8) and a last line "end".
// Anything else in that place (another's, or damaged) must rename nothing:
// a job runs it before it loads the driver.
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
      status.st_nlink == 1 && (status.st_mode & tool::kTemporaryMark) != 0)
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

// Names the platform takes for a device in any folder, an extension or
// not.
bool device_name(std::u16string_view name) {
  std::u16string base(name.substr(0, name.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t &c : base)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL" || base == u"CONIN$" || base == u"CONOUT$")
    return true;
  return base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) && base[3] >= u'0' &&
         base[3] <= u'9';
}

// The name of a file directly in the driver folder `driver` (ending in '\')
// that `path` gives; empty for any other: another folder, one reached
// through ".." or through a folder (or link) within it, a name the platform
// would change (trailing dots or blanks) or take for a device or a stream.
std::u16string_view driver_file_name(std::u16string_view path, std::u16string_view driver) {
  if (!path.starts_with(driver)) return {};
  const std::u16string_view name = path.substr(driver.size());
  if (name.empty() || name.back() == u'.' || name.back() == u' ' || device_name(name) ||
      name.find_first_of(u"\\/:*?\"<>|") != std::u16string_view::npos ||
      std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; }))
    return {};
  return name;
}

// Whether two names are one to the platform, which ignores the case of
// letters (here of ASCII letters only: a name of others in another case
// reads as damaged, and the next add rewrites it).
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Why a rename of a record is none an add made, empty when it is: the add's
// own temporary (marked, the user's, a regular file, or gone once renamed)
// beside the file of the driver folder `driver` (host folder `driver_host`)
// that it stands for, each resolved as the platform resolves it (a name of
// another case) to a file of that folder itself.
std::string not_the_adds(const Rename &r, const std::u16string &driver, const std::string &driver_host) {
  const std::string name_host = host_of(r.name), temporary_host = host_of(r.temporary);
  const auto outside = [&](const std::u16string &path, const std::string &host) {
    return driver_file_name(path, driver).empty() || host.empty() || host.substr(0, host.rfind('/')) != driver_host;
  };
  if (outside(r.name, name_host)) return to_utf8(r.name) + " is not a file of the driver folder";
  if (outside(r.temporary, temporary_host)) return to_utf8(r.temporary) + " is not a file of the driver folder";
  const std::string name = to_utf8(driver_file_name(r.name, driver));
  std::string_view final;
  if (same_name(name, to_utf8(kRecordName)) ||
      tool::temporary_owner(to_utf8(driver_file_name(r.temporary, driver)), &final) == 0 ||
      !same_name(final, std::string_view(name).substr(0, tool::kTemporaryNameKept)))
    return to_utf8(r.temporary) + " is no temporary of " + name;
  struct stat st {};
  if (::lstat(temporary_host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & tool::kTemporaryMark) == 0)
      return to_utf8(r.temporary) + " is not a temporary the tools made";
    // A file linked in under a temporary's name is none an add wrote:
    // taking it would change the file where its other names lie.
    if (st.st_nlink != 1) return to_utf8(r.temporary) + " is a hard link, not a temporary the tools made";
  }
  if (::lstat(name_host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return to_utf8(r.name) + " is a folder";
  return {};
}

// The renames a record lists, each one an add made (not_the_adds); empty
// when the record is sound, else why it is damaged.
std::string parse_record(std::string_view text, const std::u16string &driver, const std::string &driver_host,
                         std::vector<Rename> &renames) {
  if (!text.starts_with(kRecordStart) || !text.ends_with(kRecordEnd)) return "it is not a record of renames";
  text = text.substr(kRecordStart.size(), text.size() - kRecordStart.size() - kRecordEnd.size());
  for (int number = 1; !text.empty(); ++number) {
    const std::string line_is = "line " + std::to_string(number) + ": ";
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t tab = line.find('\t');
    if (end == std::string_view::npos || tab == std::string_view::npos ||
        line.find('\t', tab + 1) != std::string_view::npos)
      return line_is + "not a rename";
    Rename r{to_utf16(line.substr(0, tab)), to_utf16(line.substr(tab + 1))};
    if (const std::string why = not_the_adds(r, driver, driver_host); !why.empty()) return line_is + why;
    renames.push_back(std::move(r));
  }
  return {};
}

// Puts `from` in the place of `to`. A read-only mark on the old file does
// not stop it, as it stops no spooler replacing a driver's files: it goes
// first, from a regular file of the user's with no other names (whose mode
// would change where those lie).
bool rename_over(const std::u16string &from, const std::u16string &to) {
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), kReplace)) return true;
  const DWORD refused = GetLastError();
  const std::string host = host_of(to);
  const DWORD attributes = GetFileAttributesW(to.c_str());
  struct stat st {};
  const bool marked = refused == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_READONLY) != 0 && !host.empty() &&
                      ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      st.st_uid == ::geteuid();
  if (marked && SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
      MoveFileExW(from.c_str(), to.c_str(), kReplace))
    return true;
  SetLastError(refused);
  return false;
}

// The words for a file of the driver folder (platform path `name`) that
// refused to be replaced, once the record of the renames is kept: its mode,
// its other names and owner, and the repair, for the message that names it.
std::string refusing_file(const std::u16string &name) {
  const std::string host = host_of(name);
  struct stat st {};
  if (host.empty() || ::lstat(host.c_str(), &st) != 0) return "the next job or add finishes the install";
  char mode[16];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const bool folder = S_ISDIR(st.st_mode);
  std::string what = tool::escaped(host) + (folder ? " is a folder of mode " : " has mode ") + mode;
  if (st.st_nlink > 1 && !folder) what += " and " + std::to_string(st.st_nlink) + " names";
  if (st.st_uid != ::geteuid()) what += " and is another user's (uid " + std::to_string(st.st_uid) + ")";
  return what + ": remove it (rm " + (folder ? "-r " : "") + tool::escaped(host) +
         ") and the next job or add finishes the install";
}

// Why what stands at the record's name cannot be read as a record, empty
// once `text` holds it: a regular file of at most kLargestRecord bytes,
// read through no link, and nothing else opened (a FIFO is never waited
// on, a device never read).
std::string read_record(const std::string &host, std::string &text) {
  struct stat named {}, opened {};
  if (::lstat(host.c_str(), &named) != 0) return std::string("it cannot be read: ") + std::strerror(errno);
  if (S_ISLNK(named.st_mode)) return "it is a link";
  if (S_ISDIR(named.st_mode)) return "it is a folder";
  if (!S_ISREG(named.st_mode)) return "it is not a regular file";
  if (static_cast<std::uint64_t>(named.st_size) > kLargestRecord) return "it is larger than a record can be";
  const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("it cannot be read: ") + std::strerror(errno);
  int error = 0;
  const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  const bool read = same && tool::read_descriptor(fd, text, error, kLargestRecord);
  ::close(fd);
  if (!same) return "another file took its name while it was read";
  return read ? std::string() : std::string("it cannot be read: ") + std::strerror(error);
}

// Whether nothing stands at the record's name `host` (nor can: a driver
// folder that is missing or no folder).
bool no_record(const std::string &host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Removes what stands at `name` in the folder `dir`: a file of any kind (a
// link itself, never what it names) or a folder with all it holds, never
// entering another file system (each folder entered holds a descriptor:
// the descriptors' limit bounds the depth). 0 once nothing stands there,
// else the system's error number.
int remove_entry(int dir, const char *name, dev_t device) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT ? 0 : errno;
  const int fd = st.st_dev == device ? ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (fd < 0) return st.st_dev == device ? errno : EXDEV;
  DIR *listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  std::vector<std::string> inside;
  while (const dirent *entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") inside.emplace_back(entry_name);
  }
  for (const std::string &entry : inside) remove_entry(fd, entry.c_str(), device);
  ::closedir(listing);
  return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

// Removes the record from the driver folder (host path `driver_host`),
// whatever it is and whatever its mode: the folder is the tools', and so is
// what stands at the record's name. 0, or the system's error number.
int remove_record(const std::string &driver_host) {
  const int dir = ::open(driver_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT ? 0 : errno;
  struct stat st {};
  const int error = ::fstat(dir, &st) != 0 ? errno : remove_entry(dir, to_utf8(kRecordName).c_str(), st.st_dev);
  ::close(dir);
  return error;
}

// What finish_record found.
enum class Finished { done, failed, damaged };

// Does the renames a kept record in the driver folder `driver` lists that
// are not done yet (a temporary that is gone was renamed), then removes the
// record; nothing without one. A damaged record renames nothing.
Finished finish_record(const std::u16string &driver, std::string &why) {
  const std::u16string record = driver + std::u16string(kRecordName);
  const std::string host = host_of(record), driver_host = host_of(driver);
  // A driver folder the platform cannot reach holds no record.
  if (host.empty() || driver_host.empty() || no_record(host)) return Finished::done;
  std::string text;
  std::vector<Rename> renames;
  std::string damage = read_record(host, text);
  if (damage.empty()) damage = parse_record(text, driver, driver_host, renames);
  if (!damage.empty()) {
    why = to_utf8(record) + ": the record of an unfinished driver install is damaged (" + damage + ")";
    return Finished::damaged;
  }
  for (const Rename &r : renames) {
    if (!rename_over(r.temporary, r.name)) {
      const DWORD failed = GetLastError();
      if (failed != ERROR_FILE_NOT_FOUND && failed != ERROR_PATH_NOT_FOUND) {
        why = "cannot finish the unfinished driver install: " + tool::escaped(to_utf8(r.name)) + ": " +
              error_text(failed) + "; " + refusing_file(r.name);
        return Finished::failed;
      }
    }
    unmark(host_of(r.name));
  }
  if (const int error = remove_record(driver_host); error != 0) {
    why = "cannot remove " + tool::escaped(to_utf8(record)) + ": " + std::strerror(error);
    return Finished::failed;
  }
  return Finished::done;
}

// Removes from `folder` (a host path) the temporaries the platform's
// one-step writes of a killed process left there: the driver's set-up
// writes its data ini in the driver folder.
void remove_platform_temporaries(const std::string &folder) {
  WCHAR path[MAX_PATH];
  const DWORD length = PlatPlatformPath(folder.c_str(), path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) PlatRemoveAbandonedTemporaries(path);
}

// What killed runs left in `folders` (host paths): the tools' temporaries
// and the platform's.
void remove_left_temporaries(const std::vector<std::string> &folders) {
  for (const std::string &left : folders) {
    tool::remove_stale_temporaries(left);
    remove_platform_temporaries(left);
  }
}

// Whether a killed run may have left a temporary in `folder` (a host path):
// one named for a process that is gone.
bool left_by_a_killed_run(const std::string &folder) {
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  bool left = false;
  while (const dirent *entry = ::readdir(listing)) {
    const long owner = tool::temporary_owner(entry->d_name);
    if ((left = owner != 0 && !tool::process_alive(owner))) break;
  }
  ::closedir(listing);
  return left;
}

// The link on the way from the state root to the folder `host` that leads
// out of the root ("HOST is a link to TARGET"), empty when none does: an
// install there, or a record's renames, would change files the root's user
// never looked at. Only the part that exists is looked at; the rest is
// made inside.
std::string link_out_of_the_root(const std::string &host) {
  char root[4096];
  const DWORD length = PlatHostStateRoot(root, sizeof root);
  char real[PATH_MAX];
  if (length == 0 || length >= sizeof root || ::realpath(root, real) == nullptr) return {};
  const std::string inside = std::string(real) + "/";
  for (std::size_t slash = host.find('/', length + 1);; slash = host.find('/', slash + 1)) {
    const std::string step = host.substr(0, slash);
    struct stat st {};
    if (::lstat(step.c_str(), &st) != 0) return {};
    const bool out = S_ISLNK(st.st_mode) &&
                     (::realpath(step.c_str(), real) == nullptr || !(std::string(real) + "/").starts_with(inside));
    if (out) {
      char target[PATH_MAX];
      const ssize_t size = ::readlink(step.c_str(), target, sizeof target - 1);
      return tool::escaped(step) + " is a link to " + tool::escaped(std::string(target, size > 0 ? size : 0));
    }
    if (slash == std::string::npos) return {};
  }
}

// Why the driver folder `folder` (ending in '\') cannot be an install's: a
// link on the way to it leads out of the state root or, unless
// `link_only`, its user cannot list, enter and write it. One line naming
// it and what to change; empty when it can be (or is not there yet).
std::string refused_folder(const std::u16string &folder, bool link_only) {
  const std::string host = folder.empty() ? std::string() : tool::host_path_of(folder.substr(0, folder.size() - 1));
  if (host.empty()) return {};
  const std::string named = to_utf8(folder.substr(0, folder.size() - 1)) + ": the driver folder ";
  if (const std::string link = link_out_of_the_root(host); !link.empty())
    return named + "lies outside the state root: " + link +
           "; remove the link and add a printer with melvspool add, which makes the folder anew";
  struct stat st {};
  if (link_only) return {};
  // An entry on the way that is no folder: moved aside, the way is made
  // anew by the add.
  if (const tool::BlockedWay way = tool::blocked_way(host); !way.entry.empty())
    return named + tool::escaped(host) + " cannot be reached: " + tool::escaped(way.entry) + " is " + way.what +
           " in place of a folder: move it aside (" + tool::set_aside_command(way.entry) +
           ") and add a printer with melvspool add, which makes the folder anew";
  if (::access(host.c_str(), R_OK | W_OK | X_OK) == 0 || errno == ENOENT) return {};
  const int error = errno;
  if (::stat(host.c_str(), &st) != 0)
    return named + tool::escaped(host) + " cannot be reached: " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode))
    return named + tool::escaped(host) + " is no folder: remove it (rm " + tool::escaped(host) +
           ") and add a printer with melvspool add, which makes the folder anew";
  if (st.st_uid != ::geteuid())
    return named + tool::escaped(host) + " is another user's (uid " + std::to_string(st.st_uid) +
           "): a state root is its user's own";
  char mode[16];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return named + tool::escaped(host) + " has mode " + mode + " (" + std::strerror(error) +
         "): its owner must be able to list, enter and write it (chmod u+rwx " + tool::escaped(host) + ")";
}

// Crash tests stop an install here (kInstallKillFault).
void kill_point(long step) {
  if (PlatTestFault(kInstallKillFault) == step) ::kill(::getpid(), SIGKILL);
}

// The record of the driver folder's files (driver_sums.hpp) once `files`
// are in it: theirs from `source` (a source that no line can hold is kept
// as none), those of the other files kept as an earlier add left them.
std::string sums_with(const std::vector<InstalledFile> &files, const std::u16string &driver,
                      const std::string &driver_host, const std::string &source) {
  tool::DriverSums sums = tool::read_driver_sums(driver_host);
  const std::string kept = source.find_first_of("\t\n") == std::string::npos ? source : std::string();
  for (const InstalledFile &file : files) {
    const std::u16string_view name = driver_file_name(file.path, driver);
    if (name.empty()) continue;
    sums[tool::sum_key(to_utf8(name))] = {tool::bytes_fingerprint(file.bytes), kept};
  }
  return tool::driver_sums_text(sums);
}

}  // namespace

InstallLock::InstallLock() : mutex_(CreateMutexW(nullptr, FALSE, tool::kDriverInstallMutex)) {
  if (mutex_ == nullptr) return;
  const DWORD waited = WaitForSingleObject(mutex_, INFINITE);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0;
}

InstallLock::~InstallLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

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

std::string driver_folder_refused() { return refused_folder(driver_folder(false), false); }

bool finish_interrupted_install(std::string &why) {
  const std::u16string folder = driver_folder(false);
  const std::string host = folder.empty() ? std::string() : host_of(folder);
  if (host.empty()) return true;
  if (why = refused_folder(folder, true); !why.empty()) return false;
  // Where an add puts its files: the driver folder, and the system folder
  // for a companion.
  std::vector<std::string> folders{host};
  WCHAR system[MAX_PATH];
  if (const UINT length = GetSystemDirectoryW(system, MAX_PATH); length > 0 && length < MAX_PATH)
    if (const std::string system_host = host_of(std::u16string(system, length)); !system_host.empty())
      folders.push_back(system_host);
  // Nothing to finish or remove, the common case, takes no lock.
  const bool record = !no_record(host + "/" + to_utf8(kRecordName));
  if (!record && !has_setup_record(host) && std::none_of(folders.begin(), folders.end(), left_by_a_killed_run)) {
    // The platform's own temporaries of a killed set-up (its ini writes)
    // carry locks of their own: only those nobody holds go.
    for (const std::string &left : folders) remove_platform_temporaries(left);
    return true;
  }
  // A job only reads the driver folder; what it finishes there it writes.
  if (why = refused_folder(folder, false); !why.empty()) return false;
  const InstallLock mutex;
  if (!mutex.held()) {
    why = "cannot wait for the driver's install: " + error_text(GetLastError());
    return false;
  }
  const Finished finished = finish_record(folder, why);
  if (finished == Finished::damaged) why += ": it renames nothing; adding a printer with melvspool add repairs it";
  if (finished != Finished::done) return false;
  // What a killed add left beside the files goes, as the next add would
  // remove it; only once its record is done, whose temporaries it renames.
  remove_left_temporaries(folders);
  // As the add that began it did, whoever the job's user is.
  PlatSpoolerActAsAdministrator(TRUE);
  const bool set_up = finish_interrupted_setup(why);
  PlatSpoolerActAsAdministrator(FALSE);
  return set_up;
}

bool install_files(std::vector<InstalledFile> files, const std::string &source, std::size_t &failed,
                   std::string &why, std::string &repaired) {
  failed = files.size();
  const std::u16string driver = driver_folder(true);
  const std::string driver_host = driver.empty() ? std::string() : host_of(driver);
  if (driver_host.empty()) {
    why = error_text(GetLastError());
    return false;
  }
  const InstallLock mutex;
  if (!mutex.held()) {
    why = error_text(GetLastError());
    return false;
  }
  const std::u16string record = driver + std::u16string(kRecordName);
  // What an install killed half-way through its renames began is done
  // first; a damaged record says nothing this install could finish, and the
  // files it would have named are all replaced now anyway.
  if (const Finished earlier = finish_record(driver, why); earlier == Finished::failed) {
    return false;
  } else if (earlier == Finished::damaged) {
    if (const int error = remove_record(driver_host); error != 0) {
      why = "cannot remove " + tool::escaped(to_utf8(record)) + ": " + std::strerror(error);
      return false;
    }
    repaired = std::exchange(why, {});
  }
  // The sizes and hashes of what goes into the driver folder join those of
  // the files already there, and go in with them.
  const std::string sums = sums_with(files, driver, driver_host, source);
  files.push_back({driver + to_utf16(tool::kDriverSumsName), sums});
  // A folder at a file's name would refuse the rename: the driver folder
  // is the tools', and what stands at a driver file's name is its damage.
  if (const int dir = ::open(driver_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    struct stat folder {}, named {};
    for (const InstalledFile &file : files) {
      const std::string name = to_utf8(driver_file_name(file.path, driver));
      if (!name.empty() && ::fstat(dir, &folder) == 0 &&
          ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(named.st_mode))
        remove_entry(dir, name.c_str(), folder.st_dev);
    }
    ::close(dir);
  }
  std::vector<std::u16string> folders{driver};
  for (const InstalledFile &file : files)
    if (std::find(folders.begin(), folders.end(), folder_of(file.path)) == folders.end())
      folders.push_back(folder_of(file.path));
  std::vector<std::string> hosts;
  for (const std::u16string &folder : folders)
    if (const std::string host = host_of(folder); !host.empty()) hosts.push_back(host);
  remove_left_temporaries(hosts);
  // A printer a killed add left without its set-up gets it now, before
  // this add replaces the files that set-up would read.
  if (!finish_interrupted_setup(why)) return false;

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
  // The record names the driver folder's files only; those of another
  // folder (a companion in the system folder) go in after them, each whole
  // on its own.
  std::vector<std::size_t> order;
  std::vector<Rename> renames;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!write_temporary(files[i].path, files[i].bytes, temporaries[i], why)) return give_up(i);
    if (folder_of(files[i].path) != driver) continue;
    order.push_back(i);
    renames.push_back({temporaries[i].path, files[i].path});
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (folder_of(files[i].path) != driver) order.push_back(i);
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
  for (std::size_t step = 0; step < order.size(); ++step) {
    const std::size_t i = order[step];
    kill_point(static_cast<long>(step) + 2);
    if (!rename_over(temporaries[i].path, files[i].path)) {
      why = error_text(GetLastError());
      if (step < renames.size()) {
        why += "; " + refusing_file(files[i].path);
        for (Temporary &t : temporaries) t.placed = true;
      } else {
        remove_record(driver_host);  // every file it names is in place
      }
      return give_up(i);
    }
    temporaries[i].placed = true;
    ::fchmod(temporaries[i].fd, kFileMode);
  }
  kill_point(static_cast<long>(files.size()) + 2);
  remove_record(driver_host);
  close_all();
  return true;
}

}  // namespace melv::spool
