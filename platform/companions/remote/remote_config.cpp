// "NVBIDISS.dll", the remote-configuration library: its fifteen entries over
// the print server's side (server_side.hpp; plat/remote_config.h tells the
// contract). This file keeps the sessions, checks every argument and records
// each call; the device-mode entries are in set_devmode.cpp.
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "plat/version.h"
#include "profile_text.hpp"
#include "live_set.hpp"
#include "remote_internal.hpp"
#include "server_side.hpp"
#include "texts.hpp"

namespace melv::remote {

namespace {

using melv::companion::record;

// kMaxPath and kMaxName bound the 8-bit texts taken from callers. kMaxFileBytes caps a server file
// at 64 MiB (67,108,864 bytes), and server_bytes refuses anything larger as ERROR_FILE_INVALID.
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxName = 260;
constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;

// One open connection: the server it was made to, the type it was made with, and the caller's
// connection area, which disconnect must be handed back. connect allocates it on the heap, and its
// address is the handle given out.
struct Session {
  std::u16string server;
  DWORD type = 0;
  NV_CONNECTION_AREA *area = nullptr;
};

// The live sessions, made on first use as a function-local static. A handle that was never added,
// or that disconnect has already taken out, is not found here, and session_of then answers
// ERROR_INVALID_HANDLE.
melv::companion::LiveSet<Session> &sessions() {
  static melv::companion::LiveSet<Session> live;
  return live;
}

// The server of the last NVGetServerType and whether it forbids connecting.
std::mutex last_lock;
// Written by remember_server and read by NVPrintConfigConnect, both under last_lock. It is empty
// until remember_server has run, and connect then refuses with ERROR_INVALID_PARAMETER.
std::u16string last_server;
// True when the remembered type was NV_SERVER_TYPE_NO_CONNECT. connect then answers
// ERROR_ACCESS_DENIED, but only after it has found the server.
bool last_forbidden = false;

// The session a call names, for the type it was made with.
DWORD session_of(HANDLE handle, DWORD type, Session &out) {
  // A handle of the wrong type is told apart from an unknown one: a config handle passed as a
  // devmode handle gets ERROR_INVALID_PARAMETER, not ERROR_INVALID_HANDLE. The session is copied
  // out, so the caller works on its own copy.
  const Session *found = sessions().find(handle);
  if (found == nullptr) return ERROR_INVALID_HANDLE;
  if (found->type != type) return ERROR_INVALID_PARAMETER;
  out = *found;
  return ERROR_SUCCESS;
}

// The start of a session call: faults, then the session.
DWORD enter_session(const char *entry, HANDLE handle, DWORD type, Session &session) {
  DWORD error = 0;
  // When call_fails reports a fault for this entry, its error is returned before the handle is
  // even looked up.
  if (melv::companion::call_fails(entry, ERROR_GEN_FAILURE, error)) return error;
  return session_of(handle, type, session);
}

// A server printer name in 8-bit text.
bool printer_name(LPCSTR text, std::u16string &out) {
  std::string narrow;
  // A text that bounded_ansi rejects, an empty one, or one that converts to nothing is not a name.
  if (!melv::companion::bounded_ansi(text, kMaxName, narrow) || narrow.empty()) return false;
  out = melv::companion::from_ansi(narrow);
  return !out.empty();
}

// Follows the same rules as printer_name, but bounded by kMaxPath.
bool server_path(LPCSTR text, std::u16string &out) {
  std::string narrow;
  if (!melv::companion::bounded_ansi(text, kMaxPath, narrow) || narrow.empty()) return false;
  out = melv::companion::from_ansi(narrow);
  return !out.empty();
}

// The server's copy of a printer, which must exist.
DWORD kept_printer(const Session &session, LPCSTR name, ServerPrinter &printer) {
  std::u16string wide;
  if (!printer_name(name, wide)) return ERROR_INVALID_PARAMETER;
  bool kept = false;
  // A printer with no server file is not an error from load_server_printer, because kept just
  // stays false. It becomes ERROR_INVALID_PRINTER_NAME below, while errors for unreadable or
  // malformed files pass through unchanged.
  if (const DWORD error = load_server_printer(session.server, wide, printer, kept); error != ERROR_SUCCESS) return error;
  return kept ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME);
}

// Both Get entries use this, so the size and data answers agree. The value name must be bounded
// and non-empty, and the key bounded, or the result is ERROR_INVALID_PARAMETER.
DWORD value_of(const Session &session, LPCSTR printer_text, LPCSTR key, LPCSTR value, std::string &bytes) {
  std::string key_text, value_text;
  if (!melv::companion::bounded_ansi(key, kMaxName, key_text) || !melv::companion::bounded_ansi(value, kMaxName, value_text) ||
      value_text.empty())
    return ERROR_INVALID_PARAMETER;
  ServerPrinter printer;
  if (const DWORD error = kept_printer(session, printer_text, printer); error != ERROR_SUCCESS) return error;
  // The key is checked after the printer, so an unknown printer reports ERROR_INVALID_PRINTER_NAME
  // before a wrong key does. Only "PrinterDriverData", compared by same_name, holds values, and
  // any other key, even an empty one, is ERROR_FILE_NOT_FOUND.
  if (!melv::companion::same_name(key_text, "PrinterDriverData")) return ERROR_FILE_NOT_FOUND;
  const DataValue *found = find_value(printer, melv::companion::from_ansi(value_text));
  if (found == nullptr) return ERROR_FILE_NOT_FOUND;
  bytes = found->bytes;
  return ERROR_SUCCESS;
}

// The server file a path names, and its bytes when `read` (else only its
// size); a missing file is empty with `exists` false.
DWORD server_bytes(const Session &session, LPCSTR path_text, bool have_printer, bool read, std::string &bytes,
                   size_t &size, bool &exists) {
  std::u16string path;
  std::string host;
  DWORD error = 0;
  if (!server_path(path_text, path)) return ERROR_INVALID_PARAMETER;
  // server_file maps the path onto this server's host folders and sets `error` when it refuses.
  if (!server_file(session.server, path, have_printer, host, error)) return error;
  // exists and size are reset before the read, so every successful return leaves them meaningful.
  exists = false;
  size = 0;
  std::string text;
  const int got = melv::companion::read_state_file(host, text, kMaxFileBytes + 1);
  // A read that fails with EINVAL, or that returns more than kMaxFileBytes, is ERROR_FILE_INVALID.
  if (got == EINVAL || (got == 0 && text.size() > kMaxFileBytes)) return ERROR_FILE_INVALID;
  if (got != 0) return ERROR_SUCCESS;  // none to be had: a missing file
  exists = true;
  size = text.size();
  // The text is moved out only when asked for, so size-only callers never have `bytes` touched.
  if (read) bytes = std::move(text);
  return ERROR_SUCCESS;
}

// Writes a local platform file in one step: a temporary beside it, renamed
// over it.
DWORD put_local_file(const std::u16string &path, const std::string &bytes) {
  // The temporary sits in the same folder as the target, so the rename stays on one volume. A
  // temporary left from an earlier failed call is overwritten by CREATE_ALWAYS.
  const std::u16string temporary = path + u".nvcopy";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  // The DWORD cast holds for server files, which server_bytes keeps at or below 64 MiB.
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  // The first error wins. A WriteFile failure keeps its own code; otherwise the thread's last
  // error is used, which a failed rename sets, and ERROR_WRITE_FAULT stands in when that is zero.
  // The temporary is deleted on every failing path.
  if (!ok || written != bytes.size() || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD failed = error != ERROR_SUCCESS ? error : GetLastError();
    DeleteFileW(temporary.c_str());
    return failed != ERROR_SUCCESS ? failed : static_cast<DWORD>(ERROR_WRITE_FAULT);
  }
  return ERROR_SUCCESS;
}

// A connect of either form to `server`.
DWORD connect(const char *entry, DWORD type, HANDLE *phSession, NV_CONNECTION_AREA *pArea, std::u16string server,
              bool forbidden) {
  DWORD error = 0;
  if (melv::companion::call_fails(entry, ERROR_GEN_FAILURE, error)) return error;
  if (const DWORD refused = melv::companion::init_refusal(); refused != 0) return refused;
  if (!remote_enabled()) return ERROR_NOT_SUPPORTED;
  if (phSession == nullptr || pArea == nullptr || (type != NV_SERVER_TYPE_CONFIG && type != NV_SERVER_TYPE_CONFIG_DEVMODE))
    return ERROR_INVALID_PARAMETER;
  *phSession = nullptr;
  // *phSession has just been nulled, so every failure from here on leaves the caller a null
  // handle.
  if (server.empty()) return ERROR_INVALID_PARAMETER;  // no server named yet
  if (!server_exists(server)) return ERROR_BAD_NETPATH;
  // The forbidden flag is tested only after the server is found, so a missing server reports
  // ERROR_BAD_NETPATH even when connecting is forbidden.
  if (forbidden) return ERROR_ACCESS_DENIED;
  // The session is owned by the live set until NVPrintConfigDisConnect takes it out and deletes
  // it. The same pointer serves as the handle and is also stored in the area.
  auto *session = new Session{server, type, pArea};
  sessions().add(session);
  std::memset(pArea, 0, sizeof *pArea);
  pArea->cbSize = sizeof *pArea;
  pArea->dwServerType = type;
  pArea->hSession = session;
  // szServer keeps its last unit for the terminator. For example, with a 32-unit array a 40-unit
  // name keeps 31 units plus the null.
  server.resize(std::min<size_t>(server.size(), std::size(pArea->szServer) - 1));
  std::memcpy(pArea->szServer, server.c_str(), (server.size() + 1) * sizeof(char16_t));
  *phSession = session;
  return ERROR_SUCCESS;
}

}  // namespace

// NVPrintConfigConnect uses this server until the next call replaces it. Any type other than
// NV_SERVER_TYPE_NO_CONNECT clears the forbidden flag.
void remember_server(std::u16string_view server, DWORD type) {
  std::lock_guard<std::mutex> guard(last_lock);
  last_server = server;
  last_forbidden = type == NV_SERVER_TYPE_NO_CONNECT;
}

// Each entry in this file returns through here, so every result, early failures included, is
// recorded with its line.
DWORD finish(const std::string &line, DWORD result) {
  record(line + " -> " + std::to_string(result));
  return result;
}

}  // namespace melv::remote

using namespace melv::remote;

MELV_COMPANION_DLLMAIN();

extern "C" {

// dwServerType picks the session type (config or devmode); the server is the last one remembered.
// That server is copied under the lock, so the connect works on a snapshot that a concurrent
// remember_server cannot change.
PLATAPI DWORD WINAPI NVPrintConfigConnect(DWORD dwServerType, HANDLE *phSession, NV_CONNECTION_AREA *pArea) {
  std::u16string server;
  bool forbidden = false;
  {
    std::lock_guard<std::mutex> guard(last_lock);
    server = last_server;
    forbidden = last_forbidden;
  }
  const std::string line = "NVPrintConfigConnect " + std::to_string(dwServerType);
  return finish(line, connect("NVPrintConfigConnect", dwServerType, phSession, pArea, server, forbidden));
}

PLATAPI DWORD WINAPI NVPrintConfigConnectEx(DWORD dwServerType, HANDLE *phSession, NV_CONNECTION_AREA *pArea,
                                            const NV_SERVER_INFO *pServerInfo, LPDWORD pdwResult) {
  const std::string line = "NVPrintConfigConnectEx " + std::to_string(dwServerType);
  std::u16string server;
  // The caller names the server instead of the remembered one. The info must carry its exact
  // cbSize and a name that fits szServer together with its terminator.
  if (pServerInfo == nullptr || pdwResult == nullptr || pServerInfo->cbSize != sizeof(NV_SERVER_INFO) ||
      !melv::companion::bounded_text(pServerInfo->szServer, std::size(pServerInfo->szServer) - 1, server)) {
    DWORD error = 0;
    // Even with bad arguments, a fault set for this entry is reported in place of
    // ERROR_INVALID_PARAMETER.
    if (melv::companion::call_fails("NVPrintConfigConnectEx", ERROR_GEN_FAILURE, error)) return finish(line, error);
    return finish(line, ERROR_INVALID_PARAMETER);
  }
  const DWORD result = connect("NVPrintConfigConnectEx", dwServerType, phSession, pArea, server,
                               pServerInfo->dwServerType == NV_SERVER_TYPE_NO_CONNECT);
  // *pdwResult is written only on success, and only as 1.
  if (result == ERROR_SUCCESS) *pdwResult = 1;
  return finish(line, result);
}

PLATAPI DWORD WINAPI NVPrintConfigDisConnect(HANDLE hSession, NV_CONNECTION_AREA *pArea, DWORD dwServerType) {
  const std::string line = "NVPrintConfigDisConnect " + std::to_string(dwServerType);
  Session session;
  if (const DWORD error = enter_session("NVPrintConfigDisConnect", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  // The area must be the one connect filled, still holding this handle. Only then is the session
  // taken out, freed and the area zeroed, so a second disconnect with the same handle gets
  // ERROR_INVALID_HANDLE.
  if (pArea == nullptr || pArea != session.area || pArea->hSession != hSession) return finish(line, ERROR_INVALID_PARAMETER);
  delete sessions().take(hSession);
  std::memset(pArea, 0, sizeof *pArea);
  return finish(line, ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVClientOSType(HANDLE hSession, DWORD dwServerType, NV_CLIENT_INFO *pInfo) {
  const std::string line = "NVClientOSType " + std::to_string(dwServerType);
  Session session;
  if (const DWORD error = enter_session("NVClientOSType", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  if (pInfo == nullptr) return finish(line, ERROR_INVALID_PARAMETER);
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) return finish(line, GetLastError());
  // The client info is this machine's own version, with major and minor cut down to WORD.
  pInfo->wMajorVersion = static_cast<WORD>(version.dwMajorVersion);
  pInfo->wMinorVersion = static_cast<WORD>(version.dwMinorVersion);
  pInfo->dwBuildNumber = version.dwBuildNumber;
  pInfo->wProductType = version.wProductType;
  pInfo->wSuiteMask = version.wSuiteMask;
  return finish(line, ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVGetPrinterDataSize(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter, LPCSTR pszKey,
                                          LPCSTR pszValue, LPDWORD pcbSize) {
  std::string value_text;
  // The value name is read here only for the record line, so its result is not checked; value_of
  // checks the same text again.
  melv::companion::bounded_ansi(pszValue, kMaxName, value_text);
  const std::string line = "NVGetPrinterDataSize " + value_text;
  Session session;
  if (const DWORD error = enter_session("NVGetPrinterDataSize", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  if (pcbSize == nullptr) return finish(line, ERROR_INVALID_PARAMETER);
  *pcbSize = 0;
  // *pcbSize was zeroed above, so every failing path past the pointer check leaves it at 0.
  std::string bytes;
  if (const DWORD error = value_of(session, pszServerPrinter, pszKey, pszValue, bytes); error != ERROR_SUCCESS)
    return finish(line, error);
  *pcbSize = melv::companion::reported_size(bytes.size());
  return finish(line + " size " + std::to_string(*pcbSize), ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVGetPrinterData(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter, LPCSTR pszKey,
                                      LPCSTR pszValue, DWORD cbBuffer, LPVOID pBuffer) {
  std::string value_text;
  melv::companion::bounded_ansi(pszValue, kMaxName, value_text);
  const std::string line = "NVGetPrinterData " + value_text + " size " + std::to_string(cbBuffer);
  Session session;
  if (const DWORD error = enter_session("NVGetPrinterData", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  if (pBuffer == nullptr) return finish(line, ERROR_INVALID_PARAMETER);
  std::string bytes;
  if (const DWORD error = value_of(session, pszServerPrinter, pszKey, pszValue, bytes); error != ERROR_SUCCESS)
    return finish(line, error);
  // A buffer smaller than the value gets ERROR_MORE_DATA and is left unwritten. A zero-length
  // value copies nothing and succeeds with any non-null buffer.
  if (cbBuffer < bytes.size()) return finish(line, ERROR_MORE_DATA);
  std::memcpy(pBuffer, bytes.data(), bytes.size());
  return finish(line, ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVDevmodeSize(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter, LPDWORD pcbSize) {
  const std::string line = "NVDevmodeSize";
  Session session;
  if (const DWORD error = enter_session("NVDevmodeSize", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  if (pcbSize == nullptr) return finish(line, ERROR_INVALID_PARAMETER);
  *pcbSize = 0;
  ServerPrinter printer;
  if (const DWORD error = kept_printer(session, pszServerPrinter, printer); error != ERROR_SUCCESS)
    return finish(line, error);
  // An empty device mode counts as absent.
  if (printer.devmode.empty()) return finish(line, ERROR_FILE_NOT_FOUND);
  *pcbSize = melv::companion::reported_size(printer.devmode.size());
  return finish(line + " size " + std::to_string(*pcbSize), ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVDevmode(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter, DWORD cbBuffer,
                               LPVOID pDevmode) {
  const std::string line = "NVDevmode size " + std::to_string(cbBuffer);
  Session session;
  if (const DWORD error = enter_session("NVDevmode", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  if (pDevmode == nullptr) return finish(line, ERROR_INVALID_PARAMETER);
  ServerPrinter printer;
  if (const DWORD error = kept_printer(session, pszServerPrinter, printer); error != ERROR_SUCCESS)
    return finish(line, error);
  if (printer.devmode.empty()) return finish(line, ERROR_FILE_NOT_FOUND);
  // Unlike NVGetPrinterData, a short buffer here is ERROR_INSUFFICIENT_BUFFER.
  if (cbBuffer < printer.devmode.size()) return finish(line, ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDevmode, printer.devmode.data(), printer.devmode.size());
  return finish(line, ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVRegFileGetSize(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath, DWORD dwOne,
                                      LPCSTR pszServerPrinter, LPDWORD pcbSize) {
  std::string path_text;
  melv::companion::bounded_ansi(pszServerPath, kMaxPath, path_text);
  const std::string line = "NVRegFileGetSize " + path_text;
  Session session;
  if (const DWORD error = enter_session("NVRegFileGetSize", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  std::u16string printer;
  // dwOne must be 1. A null printer is allowed and means there is no printer context, which makes
  // %Driver% paths fail in server_file. A non-null printer must be a valid name, though only the
  // fact that it was given is passed on.
  if (pcbSize == nullptr || dwOne != 1 || (pszServerPrinter != nullptr && !printer_name(pszServerPrinter, printer)))
    return finish(line, ERROR_INVALID_PARAMETER);
  *pcbSize = 0;
  std::string ignored;
  size_t size = 0;
  bool exists = false;
  // A missing file is success with size 0, whereas NVRegFileGetData reports ERROR_FILE_NOT_FOUND
  // for it.
  if (const DWORD error = server_bytes(session, pszServerPath, pszServerPrinter != nullptr, false, ignored, size, exists);
      error != ERROR_SUCCESS)
    return finish(line, error);
  *pcbSize = exists ? melv::companion::reported_size(size) : 0;
  return finish(line + " size " + std::to_string(*pcbSize), ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVRegFileGetData(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath, DWORD dwOne,
                                      LPCSTR pszServerPrinter, LPVOID pBuffer, DWORD cbBuffer) {
  std::string path_text;
  melv::companion::bounded_ansi(pszServerPath, kMaxPath, path_text);
  const std::string line = "NVRegFileGetData " + path_text + " size " + std::to_string(cbBuffer);
  Session session;
  if (const DWORD error = enter_session("NVRegFileGetData", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  std::u16string printer;
  if (pBuffer == nullptr || dwOne != 1 || (pszServerPrinter != nullptr && !printer_name(pszServerPrinter, printer)))
    return finish(line, ERROR_INVALID_PARAMETER);
  std::string bytes;
  size_t size = 0;
  bool exists = false;
  if (const DWORD error = server_bytes(session, pszServerPath, pszServerPrinter != nullptr, true, bytes, size, exists);
      error != ERROR_SUCCESS)
    return finish(line, error);
  if (!exists) return finish(line, ERROR_FILE_NOT_FOUND);
  if (cbBuffer < bytes.size()) return finish(line, ERROR_INSUFFICIENT_BUFFER);
  // The copy is skipped for an empty file, so an existing empty file succeeds with any buffer
  // size, even 0.
  if (!bytes.empty()) std::memcpy(pBuffer, bytes.data(), bytes.size());
  return finish(line, ERROR_SUCCESS);
}

PLATAPI DWORD WINAPI NVGetDataFile(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath, LPCSTR pszLocalPath,
                                   DWORD dwZero1, DWORD dwZero2, DWORD cbSize) {
  std::string path_text, local_text;
  melv::companion::bounded_ansi(pszServerPath, kMaxPath, path_text);
  const std::string line = "NVGetDataFile " + path_text + " size " + std::to_string(cbSize);
  Session session;
  if (const DWORD error = enter_session("NVGetDataFile", hSession, dwServerType, session); error != ERROR_SUCCESS)
    return finish(line, error);
  // Both reserved words must be 0, and a non-empty local path must be given.
  if (dwZero1 != 0 || dwZero2 != 0 || !melv::companion::bounded_ansi(pszLocalPath, kMaxPath, local_text) ||
      local_text.empty())
    return finish(line, ERROR_INVALID_PARAMETER);
  std::string bytes;
  size_t size = 0;
  bool exists = false;
  // No printer context is passed, so %Driver% paths are always refused here.
  if (const DWORD error = server_bytes(session, pszServerPath, false, true, bytes, size, exists); error != ERROR_SUCCESS)
    return finish(line, error);
  if (!exists) return finish(line, ERROR_FILE_NOT_FOUND);
  // cbSize must equal the file's size exactly. A caller passing 1024 for a 1000-byte file gets
  // ERROR_INVALID_DATA, and nothing is written.
  if (size != cbSize) return finish(line, ERROR_INVALID_DATA);
  // local_path expands the macros against this machine's Windows folder, and the bytes then
  // replace the local file through a single rename.
  return finish(line, put_local_file(local_path(melv::companion::from_ansi(local_text)), bytes));
}

}  // extern "C"
