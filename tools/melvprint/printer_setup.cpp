// melvprint's printer and state root (see printer_setup.hpp).
#include "printer_setup.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "commands.hpp"
#include "job_settings.hpp"
#include "kept_setup.hpp"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "tool_convention.hpp"
#include "tool_machine.hpp"
#include "values.hpp"

namespace melv::print {

namespace fs = std::filesystem;

namespace {

// Runs a melvspool command: its exit code; its messages, without its
// name, become `why`.
int Spool(const std::vector<std::string> &args, std::string &why) {
  std::istringstream in;
  std::ostringstream out, err;
  const int code = spool::run(args, in, out, err, spool::AddedPrinter::kSetUpByDriver);
  if (code == 0) return 0;
  constexpr std::string_view kName = "melvspool: ";
  std::istringstream lines(err.str());
  why.clear();
  for (std::string line; std::getline(lines, line);)
    why += (why.empty() ? "" : "\n") + (line.starts_with(kName) ? line.substr(kName.size()) : line);
  return code;
}

std::string PortFolder(const StateRoot &root) { return root.path() + "/" + tool::kOwnPortFolder; }

// What the platform layer keeps in a state root: a folder that holds one of
// these is one.
constexpr const char *kStateEntries[] = {"platform.ini", "drives",       "unc",  "registry",   "spooler",
                                         "locks",        "devices",      "keys", "companions", "printservers",
                                         tool::kOwnDriverFolder};

bool IsStateRoot(const fs::path &folder) {
  std::error_code ec;
  for (const char *entry : kStateEntries)
    if (fs::exists(folder / entry, ec)) return true;
  return false;
}

// The temporary roots runs make: "melvprint-PID-XXXXXX".
constexpr std::string_view kTemporaryPrefix = "melvprint-";

// Removes the temporary roots of killed runs in `folder`: the user's own,
// whose process is gone and whose lock nobody holds.
void RemoveStaleRoots(const std::string &folder) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kTemporaryPrefix)) continue;
    const std::string rest = name.substr(kTemporaryPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.size() != dash + 7 ||
        rest.find_first_not_of("0123456789") != dash)
      continue;
    if (tool::process_alive(std::stol(rest.substr(0, dash)))) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    // Only a root a run made carries the tools' mark: a user's folder of
    // such a name is not ours to remove.
    const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() &&
                       (status.st_mode & tool::kTemporaryMark) != 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (stale) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

bool StateRoot::use(const std::string &given, std::string &why) {
  std::error_code ec;
  const char *tmp = std::getenv("TMPDIR");
  const std::string temporary_folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  RemoveStaleRoots(temporary_folder);
  if (!given.empty()) {
    path_ = fs::absolute(given, ec).lexically_normal().string();
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) {
      if (const int error = tool::make_owner_folders(path_)) {
        why = tool::escaped(given) + ": cannot make the state root: " + std::strerror(error);
        return false;
      }
    } else if (!S_ISDIR(status.st_mode)) {
      why = tool::root_not_a_folder(given);
      return false;
    } else if (!IsStateRoot(path_) && !fs::is_empty(path_, ec)) {
      // The machine's folders and 20 MB of printer among a user's files
      // would be a surprise, and removing them again a risk.
      why = tool::escaped(given) + ": neither empty nor a state root: melvprint sets up a machine only in an "
            "empty folder or uses one already there";
      return false;
    }
  } else {
    std::string pattern = temporary_folder + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      why = "cannot make a temporary state root " + pattern + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    temporary_ = true;
    // Marked as the tools' own, so that a later run may remove it once this
    // one is gone (RemoveStaleRoots).
    ::chmod(path_.c_str(), S_IRWXU | tool::kTemporaryMark);
    // Locked while the run lives: a later run removes it only once its
    // process is gone and the lock is free.
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
    // The root goes with the job: flushing its stores to the disk at every
    // change would buy nothing (the output file is flushed on its own).
    tool::write_owner_file(path_ + "/platform.ini", "[files]\ndurable_writes = 0\n");
  }
  setenv("MELVPLAT_ROOT", path_.c_str(), 1);
  char reason[512] = {};
  if (!PlatCheckStateRoot(reason, sizeof reason)) {
    why = GetLastError() == ERROR_DIRECTORY ? tool::root_not_a_folder(given.empty() ? path_ : given) : reason;
    return false;
  }
  return true;
}

StateRoot::~StateRoot() {
  if (lock_ >= 0) ::close(lock_);
  if (!temporary_) return;
  tool::let_go_of_ending_room();
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// The printers of the root whose driver is this one, by name.
std::vector<std::string> PrintersOfThisDriver() {
  std::vector<std::string> found;
  DWORD needed = 0, count = 0;
  std::vector<BYTE> block;
  while (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, block.data(), static_cast<DWORD>(block.size()), &needed,
                        &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= block.size()) return found;
    block.resize(needed);
  }
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_INFO_4W info;
    std::memcpy(&info, block.data() + i * sizeof info, sizeof info);
    const std::string name = spool::to_utf8(info.pPrinterName);
    std::string driver;
    if (tool::find_printer(name, driver, true) == tool::PrinterFound::ours) found.push_back(name);
  }
  return found;
}

}  // namespace

std::string ExistingPrinter() {
  const std::vector<std::string> printers = PrintersOfThisDriver();
  return printers.empty() ? std::string() : printers.front();
}

namespace {

int SetUpPrinter(const StateRoot &root, const InstallFiles &files, std::string &why) {
  const std::string dir = root.path() + "/" + tool::kOwnDriverFolder;
  if (const int code = spool::make_own_setup_folder(dir, files, why)) return code;
  return Spool({"add", kPrinterName, "--driver-dir", dir, "--port", PortFolder(root)}, why);
}

// Opens the printer's settings and closes them, as every job does first:
// what the first such look writes into the printer's files (the stamp of
// its settings, its entry of the quality list) is then part of the set-up
// kept, and a copy of it does not write that again.
void OpenSettingsOnce() { jobsettings::CommandSession::Open(kPrinterName); }

}  // namespace

int InstallPrinter(const StateRoot &root, const InstallFiles &files, std::string &why, std::string &note) {
  if (!root.temporary()) return SetUpPrinter(root, files, why);
  std::error_code ec;
  const KeptSetup kept(files, fs::read_symlink("/proc/self/exe", ec).string());
  note = kept.passed_over();
  if (kept.restore(root.path())) return tool::kExitDone;
  if (const int code = SetUpPrinter(root, files, why)) return code;
  OpenSettingsOnce();
  kept.keep(root.path());
  return tool::kExitDone;
}

std::string JobFolder(const std::string &printer, std::string &why) {
  HANDLE handle = nullptr;
  const std::u16string name = spool::to_utf16(printer);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &handle, nullptr)) {
    why = "cannot open the printer (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  WCHAR folder[MAX_PATH];
  const DWORD length = PlatSpoolerPortFolder(handle, folder, MAX_PATH);
  ClosePrinter(handle);
  char host[4096];
  const DWORD host_length = length > 0 && length < MAX_PATH ? PlatHostPath(folder, host, sizeof host) : 0;
  if (host_length == 0 || host_length >= sizeof host) {
    why = "cannot find the printer's port folder (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  return std::string(host, host_length);
}

}  // namespace melv::print
