// Device profiles (a simulated printer's file under the state root) through
// the bidirectional manager's operations: open, model name, the three
// queries the driver makes, every record by the size-then-data protocol,
// the sub-query and its records, close; and the power switch melvspool makes.
//
// Checks: a profile opens exactly when it parses and the printer is not
// unreachable; records have the sizes their entry counts say (trays in
// four parallel arrays, words of 4 bytes), a buffer one byte short is
// refused with the size needed and never written past; a switched profile
// still parses, with the power it was given.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bidi_manager.hpp"
#include "device_profile.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr BYTE kGuard = 0xA5;
constexpr const char16_t *kPrinter = u"Kestro";
constexpr DWORD kCodes[] = {1, 2, 8, 11, 20, 21, 23, 80, 81, 82, 83};
constexpr DWORD kDeviceCodes[] = {2, 258, 259};
constexpr DWORD kMasks[] = {BIDI_QUERY_VERSION, BIDI_QUERY_FULL, BIDI_QUERY_FULL_MEDIA};

void put_file(const std::u16string &path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// One printer for the manager to open, in the root of this run.
NORVE_BIDI_API &manager() {
  static NORVE_BIDI_API api = [] {
    PlatSpoolerActAsAdministrator(TRUE);
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    check(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    const std::u16string driver = std::u16string(folder) + u"\\3";
    for (size_t slash = driver.find(u'\\', 3); slash != std::u16string::npos; slash = driver.find(u'\\', slash + 1))
      CreateDirectoryW(driver.substr(0, slash).c_str(), nullptr);
    CreateDirectoryW(driver.c_str(), nullptr);
    const std::u16string files[] = {driver + u"\\melvgr.dll", driver + u"\\melv.mdd", driver + u"\\melvui.dll"};
    for (const auto &f : files) put_file(f);
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(u"Fuzz Driver");
    info.pDriverPath = const_cast<LPWSTR>(files[0].c_str());
    info.pDataFile = const_cast<LPWSTR>(files[1].c_str());
    info.pConfigFile = const_cast<LPWSTR>(files[2].c_str());
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(kPrinter);
    printer.pPortName = const_cast<LPWSTR>(u"nul:");
    printer.pDriverName = info.pName;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (added != nullptr) ClosePrinter(added);
    HANDLE opened = nullptr;
    check(OpenPrinterW(kPrinter, &opened, nullptr));  // made now or by an earlier run
    ClosePrinter(opened);
    PlatSpoolerActAsAdministrator(FALSE);
    NORVE_BIDI_API made{};
    check(melv::bidi::initialize(made));
    return made;
  }();
  return api;
}

// Fetches one record; returns its entry count (-1 refused).
LONG fetch(const NORVE_BIDI_API &api, HANDLE reply, DWORD code, std::string &bytes) {
  DWORD needed = 0;
  const LONG entries = api.GetRecord(reply, code, nullptr, 0, &needed);
  check(entries >= 0);
  bytes.clear();
  if (needed == 0) {
    check(entries == 0);
    return 0;
  }
  std::vector<BYTE> buffer(needed + 8, kGuard);
  DWORD short_needed = 0;
  check(api.GetRecord(reply, code, buffer.data(), needed - 1, &short_needed) == -1);
  check(GetLastError() == ERROR_INSUFFICIENT_BUFFER && short_needed == needed);
  for (const BYTE b : buffer) check(b == kGuard);
  check(api.GetRecord(reply, code, buffer.data(), needed, &needed) == entries);
  for (size_t i = needed; i < buffer.size(); ++i) check(buffer[i] == kGuard);
  bytes.assign(reinterpret_cast<const char *>(buffer.data()), needed);
  return entries;
}

void check_records(const NORVE_BIDI_API &api, HANDLE h, HANDLE reply) {
  std::string bytes;
  LONG trays = -1;
  for (const DWORD code : kCodes) {
    const LONG entries = fetch(api, reply, code, bytes);
    const bool words = code != 8 && code != 82;
    if (words && code != 80) check(bytes.size() == 4u * static_cast<size_t>(entries));
    if (code == 82) check(std::count(bytes.begin(), bytes.end(), '\0') == entries);
    if (code == 1 || code == 20 || code == 21 || code == 23) {
      if (trays >= 0) check(entries == trays);
      trays = entries;
    }
  }
  HANDLE sub = reply;
  if (!api.SubQuery(h, &sub, BIDI_KIND_DEVICE, 1) && GetLastError() != ERROR_SEM_IS_SET) return;
  for (const DWORD code : kDeviceCodes) {
    DWORD needed = 0;
    if (!api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, nullptr, 0, &needed)) check(GetLastError() == ERROR_ACCESS_DENIED);
    if (needed == 0) continue;
    std::vector<BYTE> buffer(needed + 8, kGuard);
    check(api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, buffer.data(), needed, &needed));
    for (size_t i = needed; i < buffer.size(); ++i) check(buffer[i] == kGuard);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const NORVE_BIDI_API &api = manager();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string file = melv::bidi::device_profile_file(kPrinter);
  ::mkdir(file.substr(0, file.rfind('/')).c_str(), 0700);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  melv::bidi::DeviceProfile profile;
  std::vector<std::string> problems;
  const bool parsed = melv::bidi::parse_device_profile(text, profile, problems);
  check(parsed == problems.empty());

  HANDLE h = nullptr;
  DWORD connected = 0;
  const bool opened = api.Open(kPrinter, &h, &connected) != FALSE;
  check(opened == (parsed && profile.power != melv::bidi::Power::Unreachable));
  if (opened) {
    check(connected == (profile.power == melv::bidi::Power::On ? 1u : 0u));
    WCHAR model[BIDI_MODEL_CHARS];
    if (api.GetModelName(h, 0, model, BIDI_MODEL_CHARS)) check(std::u16string(model) == profile.model);
    for (const DWORD mask : kMasks) {
      HANDLE reply = nullptr;
      ULONGLONG unused = 0;
      const BOOL queried = api.Query(h, &reply, mask, &unused);
      check(queried == (reply != nullptr) || GetLastError() == ERROR_SEM_IS_SET);
      if (reply != nullptr) check_records(api, h, reply);
    }
    check(api.Close(h));
  }

  std::string switched;
  if (parsed && melv::bidi::with_power(text, "off", switched, problems)) {
    melv::bidi::DeviceProfile again;
    check(melv::bidi::parse_device_profile(switched, again, problems));
    check(again.power == melv::bidi::Power::Off && again.trays.size() == profile.trays.size());
  }
  return 0;
}
