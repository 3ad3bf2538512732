// The record of a printer set-up in progress (see printer_setup_record.hpp).
#include "printer_setup_record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "install_files.hpp"
#include "plat/driverui.h"
#include "plat/errors.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "queue_commands.hpp"
#include "tool_convention.hpp"
#include "tool_machine.hpp"
#include "values.hpp"

namespace melv::spool {

namespace {

constexpr std::u16string_view kSetupRecordName = u".melvspool-setup";
constexpr std::string_view kSetupRecordStart = "melvspool set-up\n";
constexpr std::string_view kSetupRecordEnd = "\nend\n";
// A printer name is at most 220 characters, four bytes each in UTF-8.
constexpr std::uint64_t kLargestSetupRecord = 1024;

// The record's host path; empty when the driver folder has none.
std::string record_host() {
  const std::u16string folder = driver_folder(false);
  if (folder.empty()) return {};
  char host[4096];
  const std::u16string record = folder + std::u16string(kSetupRecordName);
  const DWORD length = PlatHostPath(record.c_str(), host, sizeof host);
  return length > 0 && length < sizeof host ? std::string(host, length) : std::string();
}

// The printer a record names; empty when what stands there is none (a
// FIFO is never waited on, a link never followed).
std::u16string read_setup_record(const std::string &host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string text;
  int error = 0;
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tool::read_descriptor(fd, text, error, kLargestSetupRecord);
  ::close(fd);
  if (!read || !text.starts_with(kSetupRecordStart) || !text.ends_with(kSetupRecordEnd)) return {};
  const std::string_view name =
      std::string_view(text).substr(kSetupRecordStart.size(), text.size() - kSetupRecordStart.size() - kSetupRecordEnd.size());
  return name.find('\n') == std::string_view::npos ? to_utf16(name) : std::u16string();
}

// The configuration file of the printer's own driver; empty when the
// printer is not there.
std::u16string config_file_of(const std::u16string &printer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) return {};
  DWORD needed = 0;
  GetPrinterDriverW(handle, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  std::u16string config;
  if (needed > 0 && GetPrinterDriverW(handle, nullptr, 3, block.data(), needed, &needed)) {
    const auto *info = reinterpret_cast<const DRIVER_INFO_3W *>(block.data());
    if (info->pConfigFile != nullptr) config = info->pConfigFile;
  }
  ClosePrinter(handle);
  return config;
}

}  // namespace

bool initialise_printer(const std::u16string &config_file, const std::u16string &printer) {
  HMODULE module = LoadLibraryW(config_file.c_str());
  if (module == nullptr) return true;
  const auto event = reinterpret_cast<PFN_DrvPrinterEvent>(GetProcAddress(module, "DrvPrinterEvent"));
  std::u16string name = printer;
  // Run as the spooler runs a printer's events: on a thread that may take
  // the spooler's own identity.
  PlatTestSpoolerEvent(TRUE);
  const bool done = event == nullptr || event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0) != FALSE;
  const DWORD error = GetLastError();
  PlatTestSpoolerEvent(FALSE);
  // Unloaded again, as the spooler unloads it after an event.
  FreeLibrary(module);
  SetLastError(error);
  return done;
}

bool keep_setup_record(const std::u16string &printer, std::string &why) {
  const std::string host = record_host();
  if (host.empty()) {
    why = "cannot find the driver folder";
    return false;
  }
  const std::string text = std::string(kSetupRecordStart) + to_utf8(printer) + std::string(kSetupRecordEnd);
  std::string temporary;
  const int fd = tool::create_temporary_beside(host, temporary);
  bool kept = fd >= 0 && ::fchmod(fd, 0600 | tool::kTemporaryMark) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::rename(temporary.c_str(), host.c_str()) == 0;
  if (kept) ::fchmod(fd, 0600);
  else why = std::strerror(errno);
  if (!kept && fd >= 0) ::unlink(temporary.c_str());
  if (fd >= 0) ::close(fd);
  return kept;
}

void drop_setup_record() {
  if (const std::string host = record_host(); !host.empty()) ::unlink(host.c_str());
}

bool has_setup_record(const std::string &driver_host) {
  struct stat st {};
  return ::lstat((driver_host + "/" + to_utf8(kSetupRecordName)).c_str(), &st) == 0;
}

bool finish_interrupted_setup(std::string &why) {
  const std::string host = record_host();
  struct stat st {};
  if (host.empty() || ::lstat(host.c_str(), &st) != 0) return true;
  const std::u16string printer = S_ISREG(st.st_mode) ? read_setup_record(host) : std::u16string();
  std::string detail;
  if (!printer.empty() && tool::find_printer(to_utf8(printer), detail) == tool::PrinterFound::ours) {
    const std::u16string config = config_file_of(printer);
    const bool done = config.empty() || initialise_printer(config, printer);
    const DWORD error = GetLastError();
    if (!done) {
      why = "cannot finish the set-up of printer '" + tool::escaped(to_utf8(printer)) +
            "' that a killed add began: its driver refused (" + error_text(error) + ")";
      return false;
    }
  }
  // A folder in its place goes too: the driver folder is the tools'.
  if (S_ISDIR(st.st_mode)) ::rmdir(host.c_str());
  else ::unlink(host.c_str());
  return true;
}

}  // namespace melv::spool
