// The state root and the printers of the machine, as every tool meets them
// (see tool_machine.hpp).
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "plat/errors.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "plat/text.h"
#include "driver_sums.hpp"
#include "tool_machine.hpp"

namespace melv::tool {

namespace {

// The graphics driver of this driver's printers.
constexpr const char *kGraphicsDriver = "melvgr.dll";

std::u16string wide(const std::string &utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(units > 0 ? units : 1), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), units);
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

std::string narrow(const std::u16string &utf16) {
  char text[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, utf16.c_str(), -1, text, sizeof text - 1, nullptr, nullptr);
  return text;
}

// The host file of a platform path; empty when the platform refuses it.
std::string host_of(const std::u16string &path) {
  char host[4096];
  const DWORD length = PlatHostPath(reinterpret_cast<LPCWSTR>(path.c_str()), host, sizeof host);
  return length > 0 && length < sizeof host ? std::string(host, length) : std::string();
}

// The add that installs the printer's driver files again from `source`
// (empty: not known, named as what it is).
std::string repair_by_add(const std::string &printer, const std::string &source) {
  return "melvspool add " + escaped(shell_word(printer)) + " --driver-dir " +
         (source.empty() ? std::string("DIR (the folder its driver was added from)") : escaped(shell_word(source))) +
         " installs the driver's files again";
}

// The folder this driver's graphics driver was added from, as the record of
// the driver folder's files keeps it; empty when not known.
std::string added_from() {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  const std::string host = host_of(std::u16string(reinterpret_cast<const char16_t *>(folder)) + u"\\3");
  const DriverSums sums = host.empty() ? DriverSums() : read_driver_sums(host);
  const auto graphics = sums.find(kGraphicsDriver);
  return graphics == sums.end() ? std::string() : graphics->second.source;
}

std::string state_root() {
  char root[4096] = {};
  const DWORD length = PlatHostStateRoot(root, sizeof root);
  return length > 0 && length < sizeof root ? std::string(root, length) : std::string();
}

// The host file of the spooler's record of printer `name` (`driver`: of
// driver `name`); empty when the platform names none.
std::string record_file(const std::string &name, bool driver) {
  const std::u16string wide_name = wide(name);
  char host[4096];
  const DWORD length = PlatSpoolerRecordFile(reinterpret_cast<LPCWSTR>(wide_name.c_str()), driver, host, sizeof host);
  return length > 0 && length < sizeof host ? std::string(host, length) : std::string();
}

// The folder melvprint sets its own printer's driver up in: a root that
// holds it had melvprint's printer.
std::string own_driver_folder() {
  const std::string root = state_root();
  return root.empty() ? root : root + "/" + kOwnDriverFolder;
}

// Whether melvprint set its own printer `printer` up in this root.
bool set_up_by_melvprint(const std::string &printer) {
  struct stat st {};
  return printer == kOwnPrinter && ::lstat(own_driver_folder().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool had_own_printer(const std::string &printer) {
  if (!set_up_by_melvprint(printer)) return false;
  // A root that still lists a printer lost none of its records unseen: its
  // own printer was removed, and another takes its place.
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  return needed == 0;
}

std::string host_path_of(const std::u16string &path) {
  if (std::string host = host_of(path); !host.empty()) return host;
  // The platform maps no path through a drive folder that is no folder:
  // the way to it is named by its words.
  const std::string root = state_root();
  if (root.empty() || path.size() < 3 || path[1] != u':' || path[2] != u'\\') return {};
  const char16_t drive = path[0] >= u'a' && path[0] <= u'z' ? path[0] : static_cast<char16_t>(path[0] + (u'a' - u'A'));
  if (drive < u'a' || drive > u'z') return {};
  std::string rest = narrow(path.substr(3));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return root + "/drives/" + static_cast<char>(drive) + (rest.empty() ? "" : "/" + rest);
}

BlockedWay blocked_way(const std::string &folder) {
  BlockedWay way;
  const std::string root = state_root();
  if (root.empty() || !folder.starts_with(root + "/")) return way;
  for (std::size_t slash = root.size(); slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string entry = folder.substr(0, slash);
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
      if (errno == ENOENT) way.missing = entry;
      return way;
    }
    // A link is judged where the way is taken: it may lead out of the root.
    if (S_ISLNK(st.st_mode)) return way;
    if (!S_ISDIR(st.st_mode)) {
      way.entry = entry;
      way.what = S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISREG(st.st_mode) ? "a file" : "no folder";
      return way;
    }
  }
  return way;
}

std::string set_aside_command(const std::string &entry) {
  return "mv " + escaped(shell_word(entry)) + " " + escaped(shell_word(entry + ".damaged"));
}

namespace {

// The add that puts the printer back: melvprint's own as melvprint set it
// up, another from the folder its driver was added from; empty when that
// folder is not known.
std::string printer_add_command(const std::string &printer) {
  if (set_up_by_melvprint(printer))
    return "melvspool add " + escaped(shell_word(printer)) + " --driver-dir " +
           escaped(shell_word(own_driver_folder())) + " --port " +
           escaped(shell_word(state_root() + "/" + kOwnPortFolder));
  const std::string source = added_from();
  return source.empty() ? source
                        : "melvspool add " + escaped(shell_word(printer)) + " --driver-dir " +
                              escaped(shell_word(source));
}

// "add the printer again (COMMAND)", first running `before` when given.
std::string printer_add(const std::string &printer, const std::string &before = {}) {
  const std::string add = printer_add_command(printer);
  if (add.empty())
    return (before.empty() ? "" : "(" + before + "), then ") + "add the printer again: melvspool add " +
           escaped(shell_word(printer)) + " --driver-dir DIR, DIR the folder its driver was added from";
  return "add the printer again (" + (before.empty() ? "" : before + " && ") + add + ")";
}

// The first name beside `file` that nothing has: "FILE.damaged", then
// "FILE.damaged.2" ...
std::string free_aside_name(const std::string &file) {
  std::string name = file + ".damaged";
  struct stat st {};
  for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n) name = file + ".damaged." + std::to_string(n);
  return name;
}

// The add that installs the driver's files of printer `printer` again,
// from melvprint's own driver folder or the one the driver was added from.
std::string reinstall(const std::string &printer) {
  const std::string source = set_up_by_melvprint(printer) ? own_driver_folder() : added_from();
  return "melvspool add " + escaped(shell_word(printer)) + " --driver-dir " +
         (source.empty() ? std::string("DIR") : escaped(shell_word(source)));
}

// Why the driver folder `folder` (host path) of printer `printer` cannot be
// reached, from the state root down: an entry on the way that is no
// folder, or a folder that is missing, with the commands that put it back.
// Empty when the way is clear.
std::string driver_folder_way(const std::string &folder, const std::string &printer) {
  const BlockedWay way = blocked_way(folder);
  if (!way.entry.empty())
    return "the driver folder " + escaped(folder) + " cannot be reached: " + escaped(way.entry) + " is " + way.what +
           " in place of a folder: move it aside and install the driver's files again (" +
           set_aside_command(way.entry) + " && " + reinstall(printer) + ")";
  if (!way.missing.empty())
    return "the driver folder " + escaped(folder) + " is missing from " + escaped(way.missing) +
           " down: install the driver's files again (" + reinstall(printer) + ")";
  return {};
}

// The name of the driver the record of printer `name` gives; empty when it
// cannot be read.
std::string driver_of(const std::string &name) {
  HANDLE printer = nullptr;
  const std::u16string printer_name = wide(name);
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(printer_name.c_str()), &printer, &read)) return {};
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  std::string driver;
  if (needed >= sizeof(PRINTER_INFO_2W) && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    PRINTER_INFO_2W record;
    std::memcpy(&record, info.data(), sizeof record);
    if (record.pDriverName != nullptr) driver = narrow(reinterpret_cast<const char16_t *>(record.pDriverName));
  }
  ClosePrinter(printer);
  return driver;
}

// A printer's damaged or missing driver record, named by its file.
std::string unreadable_record_of_driver(const std::string &printer, const std::string &detail) {
  const bool missing = detail == "missing", set_aside = detail.empty();
  const std::string driver = driver_of(printer);
  const std::string file = driver.empty() ? std::string() : record_file(driver, true);
  const std::string repair = repair_by_add(printer, added_from());
  if (file.empty()) return unreadable_driver_record(printer, missing, set_aside, repair);
  const std::string named = escaped(file) + ": the spooler's record of driver " + escaped(shell_word(driver)) +
                            " of printer " + escaped(shell_word(printer));
  if (missing) return named + " is missing: " + repair;
  return named + " is damaged" +
         (set_aside ? ", set aside as " + escaped(file) + ".damaged: " : " and cannot be set aside: ") + repair;
}

// The first of the driver's files that it only reads (driver_sums.hpp) and
// is not as the add that installed it left it, or, where no add kept a
// record of it (a driver put in place otherwise), that stands there but
// cannot be read as a file: one line naming it, what is wrong and the add that installs it
// again. Empty when each is sound.
std::string damaged_driver_file(const DRIVER_INFO_3W &driver, const std::string &printer) {
  std::vector<std::u16string> files;
  for (LPCWSTR file : {driver.pDriverPath, driver.pDataFile, driver.pConfigFile})
    if (file != nullptr) files.emplace_back(reinterpret_cast<const char16_t *>(file));
  for (LPCWSTR file = driver.pDependentFiles; file != nullptr && *file != 0; file += files.back().size() + 1)
    files.emplace_back(reinterpret_cast<const char16_t *>(file));
  std::string folder;
  DriverSums sums;
  for (const std::u16string &file : files) {
    const std::string host = host_of(file), name = narrow(file.substr(file.rfind(u'\\') + 1));
    if (host.empty() || !checked_driver_file(name)) continue;
    // The files of one driver share one folder, and so one record.
    if (const std::string in = host.substr(0, host.rfind('/')); in != folder) sums = read_driver_sums(folder = in);
    const auto sum = sums.find(sum_key(name));
    std::string damage;
    if (sum != sums.end()) damage = driver_file_damage(host, sum->second);
    else file_fingerprint(host, damage);
    // A file no add installed that is not there at all is a driver of
    // another kind (a test's stand-in): what it is, loading it tells.
    if (damage.empty() || (sum == sums.end() && damage == "is missing")) continue;
    const std::string source = sum != sums.end() ? sum->second.source
                               : sums.empty()    ? std::string()
                                                 : sums.begin()->second.source;
    return "the driver's file " + escaped(narrow(file)) + " " + damage + ": " + repair_by_add(printer, source);
  }
  return {};
}

// As damaged_driver_file, but a file found damaged is looked at again once
// no add is putting files in place (each file and the record are renamed
// in one at a time); an add that holds on past the wait leaves it damaged.
std::string damaged_driver_file_after_installs(const DRIVER_INFO_3W &driver, const std::string &printer) {
  std::string damage = damaged_driver_file(driver, printer);
  if (damage.empty()) return damage;
  constexpr DWORD kLongestWait = 60'000;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(kDriverInstallMutex));
  if (mutex == nullptr) return damage;
  const DWORD waited = WaitForSingleObject(mutex, kLongestWait);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) {
    damage = damaged_driver_file(driver, printer);
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
  return damage;
}

}  // namespace

// A printer's damaged record, named by its file, with the add that puts
// the printer back: what it held stays in the file it was set aside as.
std::string damaged_record_of_printer(const std::string &printer, bool set_aside) {
  const std::string file = record_file(printer, false);
  if (file.empty()) return damaged_printer_record(printer, set_aside);
  const std::string named = escaped(file) + ": the spooler's record of printer " + escaped(shell_word(printer));
  if (!set_aside)
    return named + " is damaged and cannot be set aside: move it aside and " +
           printer_add(printer, "mv " + escaped(shell_word(file)) + " " + escaped(shell_word(free_aside_name(file))));
  return named + " is damaged, set aside as " + escaped(file) + ".damaged with the settings saved in it: " +
         printer_add(printer);
}

std::string file_error_words(unsigned long error) {
  // The platform's errors of the system's, as the layer makes them of errno.
  static constexpr struct {
    unsigned long error;
    int number;
  } kWords[] = {
      {ERROR_DISK_FULL, ENOSPC},        {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_ACCESS_DENIED, EACCES},    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_FILE_TOO_LARGE, EFBIG},    {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
  };
  for (const auto &w : kWords)
    if (w.error == error) return std::strerror(w.number);
  return {};
}

bool check_state_root(const Tool &tool, std::ostream &err) {
  char why[1024] = {};
  if (PlatCheckStateRoot(why, sizeof why)) return true;
  if (GetLastError() == ERROR_DIRECTORY) {
    char root[4096] = {};
    PlatHostStateRoot(root, sizeof root);
    err << tool.name << ": " << root_not_a_folder(root) << '\n';
  } else {
    err << tool.name << ": " << escaped(why) << '\n';
  }
  return false;
}

PrinterFound find_printer(const std::string &name, std::string &detail, bool loads) {
  HANDLE printer = nullptr;
  const std::u16string printer_name = wide(name);
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(printer_name.c_str()), &printer, &read)) {
    const DWORD error = GetLastError();
    detail = error == ERROR_BADDB ? "" : "error " + std::to_string(error);
    return error == ERROR_INVALID_PRINTER_NAME ? PrinterFound::missing
           : error == ERROR_BADDB || error == ERROR_CANTREAD ? PrinterFound::damaged
                                               : PrinterFound::unopened;
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const bool read_driver =
      needed >= sizeof(DRIVER_INFO_3W) && GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed);
  const DWORD driver_error = read_driver ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(printer);
  if (driver_error == ERROR_BADDB || driver_error == ERROR_CANTREAD || driver_error == ERROR_UNKNOWN_PRINTER_DRIVER) {
    detail = driver_error == ERROR_BADDB ? "" : driver_error == ERROR_CANTREAD ? "cannot be set aside" : "missing";
    return PrinterFound::driverless;
  }
  DRIVER_INFO_3W record{};
  if (read_driver) std::memcpy(&record, info.data(), sizeof record);
  const std::u16string path = read_driver && record.pDriverPath != nullptr ? record.pDriverPath : u"";
  detail = narrow(path.substr(path.rfind(u'\\') + 1));
  if (strcasecmp(detail.c_str(), kGraphicsDriver) != 0) return PrinterFound::foreign;
  // The driver's files are judged only where the way to them is clear.
  if (const std::string host = host_path_of(path); !host.empty()) {
    std::string damage = driver_folder_way(host.substr(0, host.rfind('/')), name);
    struct stat st {};
    if (damage.empty() && ::lstat(host.c_str(), &st) != 0 && errno == ENOENT)
      damage = "the driver's file " + escaped(narrow(path)) + " is missing: install the driver's files again (" +
               reinstall(name) + ")";
    if (!damage.empty()) {
      detail = std::move(damage);
      return PrinterFound::damaged_file;
    }
  }
  if (std::string damage = damaged_driver_file_after_installs(record, name); !damage.empty()) {
    detail = std::move(damage);
    return PrinterFound::damaged_file;
  }
  if (!loads) return PrinterFound::ours;
  // A file of that name that is no graphics driver (a stand-in of a test
  // driver, a damaged copy) is no printer of this driver either.
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  const bool enabled = module != nullptr && GetProcAddress(module, "DrvEnableDriver") != nullptr;
  if (module != nullptr) FreeLibrary(module);
  if (!enabled) detail += ", which does not load";
  return enabled ? PrinterFound::ours : PrinterFound::foreign;
}

int printer_fault(const Tool &tool, std::ostream &err, const std::string &name, PrinterFound found,
                  const std::string &detail) {
  err << tool.name << ": ";
  switch (found) {
    case PrinterFound::ours:
      return kExitDone;
    case PrinterFound::foreign:
      err << not_this_drivers_printer(name) << " (its graphics driver is " << escaped(detail) << ")\n";
      return kExitFaults;
    case PrinterFound::damaged:
      err << damaged_record_of_printer(name, detail.empty()) << '\n';
      return kExitFileError;
    case PrinterFound::driverless:
      err << unreadable_record_of_driver(name, detail) << '\n';
      return kExitFileError;
    case PrinterFound::damaged_file:
      err << escaped(name) << ": " << detail << '\n';
      return kExitFileError;
    case PrinterFound::unopened:
      err << escaped(name) << ": the spooler cannot open it (" << escaped(detail) << ")\n";
      return kExitFileError;
    case PrinterFound::missing:
      break;
  }
  if (had_own_printer(name)) {
    const std::string file = record_file(name, false);
    err << escaped(file.substr(0, file.rfind('/'))) << ": holds no record of printer " << escaped(shell_word(name))
        << ", which melvprint set up in this state root: lost, with the settings saved in it; "
        << printer_add(name) << '\n';
    return kExitFileError;
  }
  err << no_such_printer(name) << '\n';
  return kExitFileError;
}

}  // namespace melv::tool
