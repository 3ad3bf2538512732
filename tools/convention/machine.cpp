// The state root and the printers of the machine, as every tool meets them
// (see tool_machine.hpp).
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "plat/errors.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/text.h"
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

}  // namespace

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
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const bool read_driver =
      needed >= sizeof(DRIVER_INFO_2W) && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed);
  const DWORD driver_error = read_driver ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(printer);
  if (driver_error == ERROR_BADDB || driver_error == ERROR_CANTREAD || driver_error == ERROR_UNKNOWN_PRINTER_DRIVER) {
    detail = driver_error == ERROR_BADDB ? "" : driver_error == ERROR_CANTREAD ? "cannot be set aside" : "missing";
    return PrinterFound::driverless;
  }
  DRIVER_INFO_2W record{};
  if (read_driver) std::memcpy(&record, info.data(), sizeof record);
  const std::u16string path = read_driver && record.pDriverPath != nullptr ? record.pDriverPath : u"";
  detail = narrow(path.substr(path.rfind(u'\\') + 1));
  if (strcasecmp(detail.c_str(), kGraphicsDriver) != 0) return PrinterFound::foreign;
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
      err << damaged_printer_record(name, detail.empty()) << '\n';
      return kExitFileError;
    case PrinterFound::driverless:
      err << unreadable_driver_record(name, detail == "missing", detail.empty()) << '\n';
      return kExitFileError;
    case PrinterFound::unopened:
      err << escaped(name) << ": the spooler cannot open it (" << escaped(detail) << ")\n";
      return kExitFileError;
    case PrinterFound::missing:
      break;
  }
  err << no_such_printer(name) << '\n';
  return kExitFileError;
}

}  // namespace melv::tool
