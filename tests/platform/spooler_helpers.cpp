// Test printers and two-call queries.
#include "spooler_helpers.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_helpers.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/testing.h"

namespace melv::test {

namespace {

// The administrator's switch for the length of one set-up step.
struct AsAdministrator {
  // Turns administrator mode on for the object's lifetime and off in the destructor, including on
  // early returns.
  AsAdministrator() { PlatSpoolerActAsAdministrator(TRUE); }
  ~AsAdministrator() { PlatSpoolerActAsAdministrator(FALSE); }
};

// The buffer size passed is in bytes. "\\3" is the subfolder for the version 3 drivers that
// install_test_driver registers. Empty on failure.
std::u16string driver_folder() {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  return std::u16string(folder) + u"\\3";
}

// Creates every missing folder of a path.
bool make_folders(const std::u16string &path) {
  for (size_t slash = path.find(u'\\', 3); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The size query must fail with ERROR_INSUFFICIENT_BUFFER. Success with no buffer, or any other
// error, yields an empty result, and so does a failed second call.
template <typename Call>
std::vector<BYTE> two_calls(Call call) {
  DWORD needed = 0;
  if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<BYTE> block(needed);
  if (!call(block.data(), needed, &needed)) return {};
  return block;
}

}  // namespace

bool install_test_driver() { return install_test_driver(kTestDriver); }

// Writes five placeholder files, then registers them as the driver's files. The dependents string
// holds files[4] plus two terminators, ending the list. The administrator switch covers only the
// AddPrinterDriverW call.
bool install_test_driver(const std::u16string &driverName) {
  const std::u16string folder = driver_folder();
  if (folder.empty() || !make_folders(folder)) return false;
  const std::u16string files[] = {folder + u"\\melvgr.dll", folder + u"\\melv.mdd", folder + u"\\melvui.dll",
                                  folder + u"\\melvui.hlp", folder + u"\\melvexc.dll"};
  for (const auto &file : files)
    if (!put_file(file.c_str(), "file")) return false;
  const std::u16string dependents = files[4] + u'\0' + u'\0';
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = const_cast<LPWSTR>(driverName.c_str());
  info.pDriverPath = const_cast<LPWSTR>(files[0].c_str());
  info.pDataFile = const_cast<LPWSTR>(files[1].c_str());
  info.pConfigFile = const_cast<LPWSTR>(files[2].c_str());
  info.pHelpFile = const_cast<LPWSTR>(files[3].c_str());
  info.pDependentFiles = const_cast<LPWSTR>(dependents.c_str());
  AsAdministrator admin;
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE;
}

// An empty driver name falls back to kTestDriver. A server name is prefixed as "server\name". The
// devmode is copied into a local string because pDevMode needs a mutable pointer. The result is
// true only if both adding and closing succeed.
bool add_test_printer(const TestPrinter &printer) {
  const std::u16string driverName = printer.driver.empty() ? std::u16string(kTestDriver) : printer.driver;
  if (!install_test_driver(driverName)) return false;
  const std::u16string name = printer.server.empty() ? printer.name : printer.server + u"\\" + printer.name;
  PRINTER_INFO_2W info{};
  info.pServerName = printer.server.empty() ? nullptr : const_cast<LPWSTR>(printer.server.c_str());
  info.pPrinterName = const_cast<LPWSTR>(name.c_str());
  info.pShareName = printer.share.empty() ? nullptr : const_cast<LPWSTR>(printer.share.c_str());
  info.pPortName = const_cast<LPWSTR>(printer.port.c_str());
  info.pDriverName = const_cast<LPWSTR>(driverName.c_str());
  info.Attributes = printer.attributes;
  std::string devmode = printer.devmode;
  info.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data());
  AsAdministrator admin;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  return h != nullptr && ClosePrinter(h);
}

// The 9 units copied include the terminator of the 8-character name. The driver-extra bytes after
// the DEVMODEW hold mark plus their offset in the whole buffer, truncated to a byte.
std::string test_devmode(WORD extra, BYTE mark) {
  std::string bytes(sizeof(DEVMODEW) + extra, '\0');
  DEVMODEW dm{};
  std::memcpy(dm.dmDeviceName, u"Kestro A", 9 * sizeof(char16_t));
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = DMPAPER_A4;
  std::memcpy(bytes.data(), &dm, sizeof dm);
  for (size_t i = sizeof dm; i < bytes.size(); ++i) bytes[i] = static_cast<char>(mark + i);
  return bytes;
}

// Each UTF-16 unit of the printer name is cut to one byte, so only ASCII names can match the Name
// line. The first printer file that holds both the name and a DevMode line gets its hex value
// replaced. The result is false if no file matches.
bool put_raw_stored_devmode(const std::u16string &printer, std::string_view bytes) {
  std::string name_line = "value \"Name\" 1 text \"";
  for (const char16_t c : printer) name_line += static_cast<char>(c);
  name_line += "\"\n";
  const std::string devmode_line = "value \"DevMode\" 3 hex \"";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(PlatTestRoot()) + "/spooler/printers", error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(devmode_line);
    if (text.find(name_line) == std::string::npos || at == std::string::npos) continue;
    const size_t from = at + devmode_line.size();
    std::string hex;
    for (const char c : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
      hex += two;
    }
    // Replaces everything between the opening quote and the next quote with the lowercase hex of
    // bytes.
    text.replace(from, text.find('"', from) - from, hex);
    // Written as a file of the store's first form, which carries no check:
    // an edit from outside that the store still takes.
    const std::string checked = "melv-store 2\n";
    // Erases from the last "check " to the end of the text. The edited text would not match that
    // line.
    if (text.rfind(checked, 0) == 0) {
      text.replace(0, checked.size(), "melv-store 1\n");
      text.erase(text.rfind("check ", text.size() - 2));
    }
    // A new file renamed into place: the store sees a new file at once.
    const std::filesystem::path temporary = entry.path().string() + ".new";
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, entry.path(), error);
    return !error;
  }
  return false;
}

std::vector<BYTE> printer_info(HANDLE printer, DWORD level) {
  return two_calls([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, block, size, needed);
  });
}

std::vector<BYTE> driver_info(HANDLE printer, DWORD level) {
  return two_calls([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, block, size, needed);
  });
}

std::vector<BYTE> job_info(HANDLE printer, DWORD id, DWORD level) {
  return two_calls([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return GetJobW(printer, id, level, block, size, needed);
  });
}

// count is reset first, then set by each EnumJobsW call. Job positions 0 to 0xFFFFFFFF cover every
// job.
std::vector<BYTE> jobs_info(HANDLE printer, DWORD level, DWORD &count) {
  count = 0;
  return two_calls([&](LPBYTE block, DWORD size, LPDWORD needed) {
    return EnumJobsW(printer, 0, 0xFFFFFFFF, level, block, size, needed, &count);
  });
}

HANDLE add_printer_with_description(const char *hostFile) {
  std::ifstream in(hostFile, std::ios::binary);
  const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TestPrinter printer;
  HANDLE handle = nullptr;
  if (description.empty() || !add_test_printer(printer) || !OpenPrinterW(printer.name.c_str(), &handle, nullptr))
    return nullptr;
  const std::vector<BYTE> driver = driver_info(handle, 3);
  const std::u16string path =
      driver.empty() ? u"" : reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
  if (path.empty() || !put_file((path.substr(0, path.rfind(u'\\') + 1) + u"melv.mdd").c_str(), description)) {
    ClosePrinter(handle);
    return nullptr;
  }
  return handle;
}

// The views are copied into strings so the calls get terminated text. Both exports are required,
// otherwise ERROR_PROC_NOT_FOUND. The connection is closed and the table disposed before the
// library is freed. The first nonzero error is returned, or 0 when every step succeeds.
unsigned long set_job_control_value(std::u16string_view library, std::u16string_view connection, unsigned long code,
                                    unsigned long kind, const void *value, unsigned long size) {
  const std::u16string path(library);
  const std::u16string name(connection);
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (!module) return GetLastError();
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module, "JCGetInterface"));
  auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module, "JCDisposeInterface"));
  PVOID table = nullptr;
  DWORD result = get && dispose ? get(JC_INTERFACE_JOB_CONTROL, &table) : ERROR_PROC_NOT_FOUND;
  if (result == 0) {
    const auto *ops = static_cast<const JOBCONTROLOPS *>(table);
    HANDLE handle = nullptr;
    result = ops->Open(reinterpret_cast<LPCWSTR>(name.c_str()), &handle);
    if (result == 0) {
      result = ops->SetValue(handle, static_cast<DWORD>(code), static_cast<DWORD>(kind), value,
                             static_cast<DWORD>(size));
      ops->Close(handle);
    }
    dispose(table);
  }
  FreeLibrary(module);
  return result;
}

}  // namespace melv::test
