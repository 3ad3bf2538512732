// The remote-configuration library's entries that need no session: whether
// it may work at all, which server keeps a printer (NVGetServerType) and
// the note it keeps per printer (NVSaveInformationClear).
#include <cstring>
#include <vector>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "plat/version.h"
#include "remote_internal.hpp"
#include "server_side.hpp"
#include "texts.hpp"

namespace melv::remote {

namespace {

constexpr size_t kMaxPrinterName = 260;
// Subkeys of this key under HKEY_CURRENT_USER hold one note per printer, each named by note_name,
// with the values "Server" and "Type" that note_printer writes and NVSaveInformationClear deletes.
constexpr const char16_t *kNotesKey = u"Software\\NORVE\\Umbra Printer Driver\\NVBIDISS";

// finish records the line first, then the last error is set, so the caller reads `error` whatever
// finish did to it; NV_SERVER_TYPE_NONE with ERROR_SUCCESS is how NVGetServerType answers a
// printer no server keeps.
DWORD fail_type(const std::string &line, DWORD error) {
  finish(line, error);
  SetLastError(error);
  return NV_SERVER_TYPE_NONE;
}

// The printer's server ("SERVER" of "\\SERVER\NAME") and its name there;
// false with the spooler's or the fixture's error. A local printer has a
// server only when the fixture names the server printer it comes from.
bool connection_of(const std::u16string &printer, std::u16string &server, std::u16string &name, DWORD &error) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) {
    error = GetLastError();
    return false;
  }
  DWORD needed = 0;
  std::vector<BYTE> record;
  // The first call, with no buffer, only asks for the size of the level-2 record; any failure
  // other than ERROR_INSUFFICIENT_BUFFER skips the second call and keeps `ok` false.
  BOOL ok = GetPrinterW(handle, 2, nullptr, 0, &needed);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    record.resize(needed);
    ok = GetPrinterW(handle, 2, record.data(), needed, &needed);
  }
  // The error is taken before ClosePrinter so that closing cannot replace the last error being
  // reported.
  error = ok ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(handle);
  if (!ok) return false;
  PRINTER_INFO_2W info;
  // Only the fixed part is copied out; its string pointers still point into `record`, which lives
  // until this function returns, so they are read before then.
  std::memcpy(&info, record.data(), sizeof info);
  server.clear();
  name.clear();
  // No server name means a local printer, whose source comes only from local_printer_source; an
  // empty `server` there is still success.
  if (info.pServerName == nullptr) {
    // A local printer is kept by a server only when configured from one.
    error = local_printer_source(printer, server, name);
    return error == ERROR_SUCCESS;
  }
  server = info.pServerName;
  // For example, pServerName "\\PS1" gives server "PS1".
  if (server.starts_with(u"\\\\")) server.erase(0, 2);
  name = info.pPrinterName == nullptr ? u"" : info.pPrinterName;
  const std::u16string prefix = u"\\\\" + server + u"\\";
  // With server "PS1", a printer name "\\ps1\Laser" matches the prefix "\\PS1\" without regard to
  // case and becomes "Laser"; a name no longer than the prefix is kept as it is.
  if (name.size() > prefix.size() && lstrcmpiW(name.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0)
    name.erase(0, prefix.size());
  return true;
}

// A printer's key name: a connection's backslashes as commas, as the
// platform names connections in the registry.
std::u16string note_name(std::u16string printer) {
  // For example, "\\PS1\Laser" becomes ",,PS1,Laser", one key name with no nested subkeys.
  for (char16_t &c : printer)
    if (c == u'\\') c = u',';
  return printer;
}

void note_printer(const std::u16string &printer, const std::u16string &server, DWORD type) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kNotesKey) + u"\\" + note_name(printer);
  // The key is opened for setting values only; when it cannot be made, nothing is noted and no
  // error reaches the caller.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;  // the note is the library's own; a printer works without it
  // The byte count includes the terminator: "PS1" is stored as 8 bytes.
  RegSetValueExW(key, u"Server", 0, REG_SZ, reinterpret_cast<const BYTE *>(server.c_str()),
                 static_cast<DWORD>((server.size() + 1) * sizeof(char16_t)));
  RegSetValueExW(key, u"Type", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&type), sizeof type);
  RegCloseKey(key);
}

}  // namespace

// Both must hold: the Terminal Services suite bit in the version record, and the value
// NV_ENABLE_VALUE under NV_ENABLE_KEY being exactly 4 bytes equal to 1. A missing key, a missing
// value or any other length answers false.
bool remote_enabled() {
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version)) || (version.wSuiteMask & VER_SUITE_TERMINAL) == 0)
    return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NV_ENABLE_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD flag = 0, size = sizeof flag, type = 0;
  const LONG r = RegQueryValueExW(key, NV_ENABLE_VALUE, nullptr, &type, reinterpret_cast<LPBYTE>(&flag), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && size == sizeof flag && flag == 1;
}

}  // namespace melv::remote

using namespace melv::remote;

extern "C" {

PLATAPI DWORD WINAPI NVGetServerType(LPCWSTR pszPrinter, DWORD cbServerPrinter, DWORD cbServerInfo,
                                     LPWSTR pszServerPrinter, NV_SERVER_INFO *pServerInfo) {
  std::u16string printer;
  const bool named = melv::companion::bounded_text(pszPrinter, kMaxPrinterName, printer) && !printer.empty();
  const std::string line = "NVGetServerType " + (named ? melv::companion::to_utf8(printer) : std::string("?"));
  DWORD error = 0;
  // The fault rules count the call before any argument is checked, so a fault can fire even for a
  // call that would be refused anyway.
  if (melv::companion::call_fails("NVGetServerType", ERROR_GEN_FAILURE, error)) return fail_type(line, error);
  if (!remote_enabled()) return fail_type(line, ERROR_NOT_SUPPORTED);
  if (!named || pszServerPrinter == nullptr || pServerInfo == nullptr || cbServerPrinter < NV_SERVER_PRINTER_BYTES ||
      cbServerInfo < NV_SERVER_INFO_BYTES)
    return fail_type(line, ERROR_INVALID_PARAMETER);
  std::u16string server, name;
  if (!connection_of(printer, server, name, error)) return fail_type(line, error);
  ServerPrinter kept_printer;
  bool kept = false;
  // An empty server means a local printer named by no source; `kept` then stays false and the call
  // answers NV_SERVER_TYPE_NONE.
  if (!server.empty()) {
    error = load_server_printer(server, name, kept_printer, kept);
    if (error != ERROR_SUCCESS) return fail_type(line, error);
  }
  if (!kept) return fail_type(line, ERROR_SUCCESS);  // not a printer a server keeps
  // The name is cut to fit szServerPrinter with its terminator, and that same cut name goes into
  // both pszServerPrinter and the record.
  name.resize(std::min<size_t>(name.size(), std::size(pServerInfo->szServerPrinter) - 1));
  std::memcpy(pszServerPrinter, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  // The record is zeroed first so that every byte past the copied strings is 0.
  std::memset(pServerInfo, 0, sizeof *pServerInfo);
  pServerInfo->cbSize = sizeof *pServerInfo;
  pServerInfo->dwServerType = kept_printer.type;
  pServerInfo->dwMajorVersion = kept_printer.major_version;
  pServerInfo->dwMinorVersion = kept_printer.minor_version;
  // The server is cut to fit szServer in the same way; the cut form is also what remember_server
  // and the note keep.
  const std::u16string short_server = server.substr(0, std::size(pServerInfo->szServer) - 1);
  std::memcpy(pServerInfo->szServer, short_server.c_str(), (short_server.size() + 1) * sizeof(char16_t));
  std::memcpy(pServerInfo->szServerPrinter, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  remember_server(short_server, kept_printer.type);
  note_printer(printer, short_server, kept_printer.type);
  finish(line + " type " + std::to_string(kept_printer.type), ERROR_SUCCESS);
  SetLastError(ERROR_SUCCESS);
  return kept_printer.type;
}

PLATAPI DWORD WINAPI NVSaveInformationClear(LPCWSTR pszPrinter, DWORD dwServerType) {
  std::u16string printer;
  const bool named = melv::companion::bounded_text(pszPrinter, kMaxPrinterName, printer) && !printer.empty();
  const std::string line = "NVSaveInformationClear " + (named ? melv::companion::to_utf8(printer) : std::string("?"));
  DWORD error = 0;
  if (melv::companion::call_fails("NVSaveInformationClear", ERROR_GEN_FAILURE, error)) return finish(line, error);
  if (!remote_enabled()) return finish(line, ERROR_NOT_SUPPORTED);
  if (!named || (dwServerType != NV_SERVER_TYPE_CONFIG && dwServerType != NV_SERVER_TYPE_CONFIG_DEVMODE))
    return finish(line, ERROR_INVALID_PARAMETER);
  HKEY notes = nullptr;
  // When the notes key cannot be opened, `r` keeps that error; if the key is missing, this is
  // ERROR_FILE_NOT_FOUND and it becomes success below.
  LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, kNotesKey, 0, KEY_ALL_ACCESS, &notes);
  if (r == ERROR_SUCCESS) {
    r = RegDeleteKeyW(notes, note_name(printer).c_str());
    RegCloseKey(notes);
  }
  // A note that is already gone counts as cleared, so clearing twice succeeds. dwServerType is
  // only checked, never used otherwise.
  return finish(line, r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(r));
}

}  // extern "C"
