// The remote-configuration library's device-mode entries: the server's
// device mode converted by the driver's own entry and made the user's
// device mode of the local printer (NVSetDevmode), and removed again
// (NVSaveDevmodeClear).
#include <cstring>
#include <vector>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "remote_internal.hpp"
#include "server_side.hpp"
#include "texts.hpp"

namespace melv::remote {

namespace {

constexpr size_t kMaxName = 260;
constexpr size_t kMaxEntryName = 64;
// The largest device mode the driver may report needing; a larger answer is taken as damaged data
// rather than allocated.
constexpr LONG kMaxDevmodeBytes = 64 * 1024;
// The bytes up to and including dmFields, enough to read dmSize and dmDriverExtra, which come
// before dmFields in DEVMODEW.
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// A device mode whose sizes match its bytes.
bool whole_devmode(const BYTE *bytes, size_t size) {
  // At most sizeof(DEVMODEW) bytes are copied into the zeroed head, so a short buffer is never
  // read past. For example, with 300 bytes, dmSize 220 and dmDriverExtra 100, the total of 320
  // exceeds 300 and the call answers false.
  if (size < kMinDevmodeSize) return false;
  DEVMODEW head{};
  std::memcpy(&head, bytes, std::min(size, sizeof head));
  return head.dmSize >= kMinDevmodeSize && head.dmSize <= sizeof(DEVMODEW) &&
         size_t{head.dmSize} + head.dmDriverExtra <= size;
}

// Sets (or with NULL removes) the user's device mode of a local printer.
DWORD set_user_devmode(const std::u16string &printer, DEVMODEW *devmode) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) return GetLastError();
  // Level 9 is the per-user device mode of the printer; the error is taken before ClosePrinter so
  // it survives the close.
  PRINTER_INFO_9W info{devmode};
  const BOOL ok = SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&info), 0);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(handle);
  return error;
}

// The driver's conversion: its default device mode, then the server's
// converted into it.
DWORD convert(PFN_DrvConvertDevMode entry, std::u16string printer, std::string &server_devmode,
              std::vector<BYTE> &out) {
  // The size query must fail with ERROR_INSUFFICIENT_BUFFER; the last error is cleared first so
  // that a stale value cannot pass this check.
  LONG needed = 0;
  SetLastError(ERROR_SUCCESS);
  if (entry(printer.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < kMinDevmodeSize || needed > kMaxDevmodeBytes)
    return ERROR_INVALID_DATA;
  out.assign(static_cast<size_t>(needed), 0);
  auto *target = reinterpret_cast<PDEVMODEW>(out.data());
  LONG size = needed;
  if (!entry(printer.data(), nullptr, target, &size, CDM_DRIVER_DEFAULT)) return GetLastError();
  // `size` is reset because the defaults call may have changed it; the conversion writes over the
  // driver's defaults in `target`.
  size = needed;
  if (!entry(printer.data(), reinterpret_cast<PDEVMODEW>(server_devmode.data()), target, &size, CDM_CONVERT))
    return GetLastError();
  if (!whole_devmode(out.data(), out.size())) return ERROR_INVALID_DATA;
  // The buffer is trimmed to the converted device mode's own length. For example, needed 1000,
  // dmSize 220 and dmDriverExtra 500 leave 720 bytes.
  out.resize(size_t{target->dmSize} + target->dmDriverExtra);
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace melv::remote

using namespace melv::remote;

extern "C" {

PLATAPI DWORD WINAPI NVSetDevmode(DWORD dwServerType, LPCWSTR pszPrinter, LPCWSTR pszDriverUi, LPCSTR pszConvertEntry,
                                  const NV_SERVER_INFO *pServerInfo, LPDWORD pdwResult) {
  std::u16string printer, library, server, server_printer;
  std::string entry_name;
  const bool named = melv::companion::bounded_text(pszPrinter, kMaxName, printer) && !printer.empty();
  const std::string line = "NVSetDevmode " + (named ? melv::companion::to_utf8(printer) : std::string("?"));
  DWORD error = 0;
  if (melv::companion::call_fails("NVSetDevmode", ERROR_GEN_FAILURE, error)) return finish(line, error);
  if (!remote_enabled()) return finish(line, ERROR_NOT_SUPPORTED);
  // pServerInfo's strings must end within their arrays. *pdwResult is zeroed only after all of
  // these checks pass, stays 0 on every later failure, and takes the size only once the device
  // mode is set.
  if (!named || pdwResult == nullptr || pServerInfo == nullptr || pServerInfo->cbSize != sizeof(NV_SERVER_INFO) ||
      (dwServerType != NV_SERVER_TYPE_CONFIG && dwServerType != NV_SERVER_TYPE_CONFIG_DEVMODE) ||
      !melv::companion::bounded_text(pszDriverUi, kMaxName, library) || library.empty() ||
      !melv::companion::bounded_ansi(pszConvertEntry, kMaxEntryName, entry_name) || entry_name.empty() ||
      !melv::companion::bounded_text(pServerInfo->szServer, std::size(pServerInfo->szServer) - 1, server) ||
      !melv::companion::bounded_text(pServerInfo->szServerPrinter, std::size(pServerInfo->szServerPrinter) - 1,
                                     server_printer))
    return finish(line, ERROR_INVALID_PARAMETER);
  *pdwResult = 0;
  ServerPrinter kept_printer;
  bool kept = false;
  if (const DWORD loaded = load_server_printer(server, server_printer, kept_printer, kept); loaded != ERROR_SUCCESS)
    return finish(line, loaded);
  // The server keeps no copy of this printer.
  if (!kept) return finish(line, ERROR_INVALID_PRINTER_NAME);
  // A type-17 server keeps the configuration without a device mode: there
  // is nothing to make the user's.
  if (kept_printer.devmode.empty() && kept_printer.type == NV_SERVER_TYPE_CONFIG) return finish(line, ERROR_SUCCESS);
  // A server of the other accepted type must keep a device mode, so a missing one is an error
  // here.
  if (kept_printer.devmode.empty()) return finish(line, ERROR_FILE_NOT_FOUND);
  // The server's bytes are checked before the driver is given them.
  if (!whole_devmode(reinterpret_cast<const BYTE *>(kept_printer.devmode.data()), kept_printer.devmode.size()))
    return finish(line, ERROR_INVALID_DATA);
  // The driver's library is loaded only for the conversion and freed before the device mode is
  // set; `converted` is this code's own vector, so it does not depend on the library.
  HMODULE ui = LoadLibraryW(library.c_str());
  if (ui == nullptr) return finish(line, GetLastError());
  auto entry = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(ui, entry_name.c_str()));
  std::vector<BYTE> converted;
  // A library that lacks the named export answers ERROR_PROC_NOT_FOUND.
  error = entry == nullptr ? static_cast<DWORD>(ERROR_PROC_NOT_FOUND) : convert(entry, printer, kept_printer.devmode, converted);
  FreeLibrary(ui);
  if (error == ERROR_SUCCESS) error = set_user_devmode(printer, reinterpret_cast<PDEVMODEW>(converted.data()));
  if (error == ERROR_SUCCESS) *pdwResult = static_cast<DWORD>(converted.size());
  return finish(line, error);
}

PLATAPI DWORD WINAPI NVSaveDevmodeClear(DWORD dwServerType, LPCWSTR pszPrinter) {
  std::u16string printer;
  const bool named = melv::companion::bounded_text(pszPrinter, kMaxName, printer) && !printer.empty();
  const std::string line = "NVSaveDevmodeClear " + (named ? melv::companion::to_utf8(printer) : std::string("?"));
  DWORD error = 0;
  if (melv::companion::call_fails("NVSaveDevmodeClear", ERROR_GEN_FAILURE, error)) return finish(line, error);
  if (!remote_enabled()) return finish(line, ERROR_NOT_SUPPORTED);
  if (!named || (dwServerType != NV_SERVER_TYPE_CONFIG && dwServerType != NV_SERVER_TYPE_CONFIG_DEVMODE))
    return finish(line, ERROR_INVALID_PARAMETER);
  // dwServerType is only checked; a null device mode removes the user's device mode.
  return finish(line, set_user_devmode(printer, nullptr));
}

}  // extern "C"
