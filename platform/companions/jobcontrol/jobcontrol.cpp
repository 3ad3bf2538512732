// "NRVJC64.DLL", the job-control library: its two exports and the nine
// operations of interface 517 (plat/jobcontrol.h tells the contract). Values
// live in the registry (job_values.hpp); this file checks every argument,
// keeps the connections and their access brackets, and records each call.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "companion.hpp"
#include "job_values.hpp"
#include "live_set.hpp"
#include "jobcontrol_internal.hpp"
#include "plat/errors.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "texts.hpp"

namespace melv::jobcontrol {

namespace {

using melv::companion::record;

// The longest connection name bounded_text accepts from Open.
constexpr size_t kMaxConnectionName = 260;
// How deep Access brackets may nest on one connection.
constexpr size_t kMaxBrackets = 8;

// The pointer to a Connection is the handle given to the caller. name is the value name used in
// the store, brackets is a stack of open access kinds, and language holds what SetLanguage stored.
struct Connection {
  std::u16string name;
  std::vector<DWORD> brackets;
  JC_LANGUAGE language{};
};

// A function-local static, so the set is built on first use, and that initialization is
// thread-safe under C++11.
melv::companion::LiveSet<Connection> &connections() {
  static melv::companion::LiveSet<Connection> live;
  return live;
}

std::string code_text(DWORD code) { return std::to_string(code); }

// The shared start of every operation: the fault rules, then the handle.
DWORD enter(const char *operation, HANDLE handle, Connection *&connection) {
  DWORD error = 0;
  if (melv::companion::call_fails(operation, ERROR_GEN_FAILURE, error)) return error;
  connection = connections().find(handle);
  return connection == nullptr ? static_cast<DWORD>(ERROR_INVALID_HANDLE) : static_cast<DWORD>(ERROR_SUCCESS);
}

}  // namespace

DWORD answer(const void *value, DWORD size, PVOID buffer, DWORD capacity, LPDWORD needed) {
  // With a null buffer only a size is reported, passed through reported_size. No bytes are copied
  // and the call returns JC_SIZE_RETURNED.
  if (buffer == nullptr) {
    *needed = melv::companion::reported_size(size);
    return JC_SIZE_RETURNED;
  }
  *needed = size;
  if (capacity < size) return JC_SIZE_RETURNED;
  std::memcpy(buffer, value, size);
  return ERROR_SUCCESS;
}

DWORD done(const std::string &line, DWORD result) {
  // JC_SIZE_RETURNED is logged as "size" and every other result as its number.
  record(line + " -> " + (result == JC_SIZE_RETURNED ? std::string("size") : std::to_string(result)));
  return result;
}

namespace {

DWORD WINAPI Open(LPCWSTR pszConnection, HANDLE *phConnection) {
  DWORD error = 0;
  if (melv::companion::call_fails("Open", ERROR_GEN_FAILURE, error)) return done("Open", error);
  std::u16string name;
  if (phConnection == nullptr || !melv::companion::bounded_text(pszConnection, kMaxConnectionName, name) ||
      name.empty())
    return done("Open", ERROR_INVALID_PARAMETER);
  *phConnection = nullptr;
  HANDLE printer = nullptr;
  // OpenPrinterW is used only to show that the named printer exists. Its handle is closed at once,
  // and its error becomes the result.
  if (!OpenPrinterW(name.c_str(), &printer, nullptr)) return done("Open", GetLastError());
  ClosePrinter(printer);
  auto *connection = new Connection{name, {}, {}};
  // Once registered, the Connection pointer is the handle that later calls look up through find.
  connections().add(connection);
  *phConnection = connection;
  return done("Open " + melv::companion::to_utf8(name), ERROR_SUCCESS);
}

DWORD WINAPI Close(HANDLE hConnection) {
  DWORD error = 0;
  if (melv::companion::call_fails("Close", ERROR_GEN_FAILURE, error)) return done("Close", error);
  // take removes the handle from the set, so a second Close with the same handle gets
  // ERROR_INVALID_HANDLE.
  Connection *connection = connections().take(hConnection);
  if (connection == nullptr) return done("Close", ERROR_INVALID_HANDLE);
  // Open brackets do not block a close; they are only noted in the log line.
  const std::string line = connection->brackets.empty()
                               ? std::string("Close")
                               : "Close with " + std::to_string(connection->brackets.size()) + " open bracket(s)";
  delete connection;
  return done(line, ERROR_SUCCESS);
}

DWORD WINAPI GetValue(HANDLE hConnection, DWORD dwCode, DWORD dwKind, PVOID pBuffer, DWORD cbBuffer,
                      LPDWORD pcbNeeded) {
  // The line is built before any check, so rejected calls are logged too.
  const std::string line = "GetValue " + code_text(dwCode) + " kind " + std::to_string(dwKind) + " size " +
                           std::to_string(cbBuffer);
  Connection *connection = nullptr;
  if (const DWORD error = enter("GetValue", hConnection, connection); error != ERROR_SUCCESS) return done(line, error);
  const CodeRow *row = find_code(dwCode);
  // A null buffer is allowed only with a capacity of 0, which asks for the size.
  if (row == nullptr || pcbNeeded == nullptr || (pBuffer == nullptr && cbBuffer != 0))
    return done(line, ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  // Values in the machine hive cannot be read through this call.
  if (row->machine) return done(line, ERROR_NOT_SUPPORTED);
  // Either the text kind or the row's own query kind is accepted; either way the answer is the
  // stored text.
  if (dwKind != JC_KIND_TEXT && dwKind != row->query_kind) return done(line, ERROR_INVALID_PARAMETER);
  std::u16string text;
  bool present = false;
  if (const DWORD error = read_text(*row, connection->name, text, present); error != ERROR_SUCCESS)
    return done(line, error);
  // An absent value is reported as ERROR_INVALID_DATA, while an empty answer is never produced.
  if (!present) return done(line, ERROR_INVALID_DATA);
  // The terminator is included in the reported size. For example, "42" answers with 6 bytes.
  text.push_back(u'\0');
  const DWORD result =
      answer(text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)), pBuffer, cbBuffer, pcbNeeded);
  // The decrypted text is zeroed before it goes out of scope.
  std::fill(text.begin(), text.end(), u'\0');
  return done(line, result);
}

// The flags word of code 9, given as a 4-byte number.
DWORD set_auth_flags(const Connection &connection, LPCVOID buffer, DWORD size) {
  // Exactly four bytes are required, and a value of 0 removes the stored flags.
  if (size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  DWORD flags = 0;
  std::memcpy(&flags, buffer, sizeof flags);
  return write_auth_flags(connection.name, flags);
}

DWORD set_number(const CodeRow &row, const Connection &connection, LPCVOID buffer, DWORD size) {
  DWORD value = 0;
  if (size != sizeof value) return ERROR_INVALID_PARAMETER;
  std::memcpy(&value, buffer, sizeof value);
  // The upper 16 bits must be zero. For example, 0x0409 is stored, while 0x10409 is rejected.
  if ((value >> 16) != 0) return ERROR_INVALID_PARAMETER;  // a LANGID
  return write_number(row, connection.name, value);
}

DWORD set_text(const CodeRow &row, const Connection &connection, LPCVOID buffer, DWORD size) {
  std::u16string text;
  // sized_text must accept the buffer, and the text may be at most JC_MAX_TEXT characters long.
  if (!melv::companion::sized_text(buffer, size, text) || text.size() > JC_MAX_TEXT) return ERROR_INVALID_PARAMETER;
  // Only ASCII digits are allowed. An empty text passes this check and then removes the value.
  if (row.digits_only && text.find_first_not_of(u"0123456789") != std::u16string::npos) return ERROR_INVALID_PARAMETER;
  // The local copy of the text is wiped after the write, whether or not the write succeeded.
  const DWORD result = write_text(row, connection.name, text);
  std::fill(text.begin(), text.end(), u'\0');
  return result;
}

DWORD WINAPI SetValue(HANDLE hConnection, DWORD dwCode, DWORD dwKind, LPCVOID pBuffer, DWORD cbBuffer) {
  const std::string line = "SetValue " + code_text(dwCode) + " kind " + std::to_string(dwKind) + " size " +
                           std::to_string(cbBuffer);
  Connection *connection = nullptr;
  if (const DWORD error = enter("SetValue", hConnection, connection); error != ERROR_SUCCESS) return done(line, error);
  const CodeRow *row = find_code(dwCode);
  // A null buffer is rejected even when the size is 0.
  if (row == nullptr || pBuffer == nullptr) return done(line, ERROR_INVALID_PARAMETER);
  // The number kind on this code writes the separate flags word instead of the row's sealed text.
  if (dwCode == JC_CODE_AUTH_USER_NAME && dwKind == JC_KIND_NUMBER)
    return done(line, set_auth_flags(*connection, pBuffer, cbBuffer));
  // Otherwise the kind must match the row exactly. Machine rows are writable here, unlike in
  // GetValue.
  if (dwKind != row->kind) return done(line, ERROR_INVALID_PARAMETER);
  return done(line, row->kind == JC_KIND_NUMBER ? set_number(*row, *connection, pBuffer, cbBuffer)
                                                : set_text(*row, *connection, pBuffer, cbBuffer));
}

DWORD WINAPI Call(HANDLE hConnection, DWORD dwCode) {
  const std::string line = "Call " + code_text(dwCode);
  Connection *connection = nullptr;
  if (const DWORD error = enter("Call", hConnection, connection); error != ERROR_SUCCESS) return done(line, error);
  const CodeRow *row = find_code(dwCode);
  // Only checks that the code is known and per-user; no value is read or written.
  return done(line, row == nullptr || row->machine ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
}

DWORD WINAPI SetLanguage(HANDLE hConnection, DWORD dwCode, const JC_LANGUAGE *pLanguage) {
  std::string line = "SetLanguage " + code_text(dwCode);
  Connection *connection = nullptr;
  if (const DWORD error = enter("SetLanguage", hConnection, connection); error != ERROR_SUCCESS)
    return done(line, error);
  // Only code 1 is accepted. The range checks follow the bit widths of a LANGID, which has 10 bits
  // of primary language and 6 bits of sub-language.
  if (dwCode != 1 || pLanguage == nullptr || pLanguage->cbSize != sizeof(JC_LANGUAGE) ||
      pLanguage->wPrimaryLanguage == 0 || pLanguage->wPrimaryLanguage > 0x3FF || pLanguage->wSubLanguage > 0x3F)
    return done(line, ERROR_INVALID_PARAMETER);
  // The language is stored only after every check has passed.
  connection->language = *pLanguage;
  line += " " + std::to_string(pLanguage->wPrimaryLanguage) + "/" + std::to_string(pLanguage->wSubLanguage);
  return done(line, ERROR_SUCCESS);
}

DWORD WINAPI Access(HANDLE hConnection, DWORD dwOpen, DWORD dwClose) {
  const std::string line = "Access " + std::to_string(dwOpen) + " " + std::to_string(dwClose);
  Connection *connection = nullptr;
  if (const DWORD error = enter("Access", hConnection, connection); error != ERROR_SUCCESS) return done(line, error);
  // Exactly one of dwOpen and dwClose must be nonzero and name a known kind. Both set, both zero,
  // or an unknown kind gives ERROR_INVALID_PARAMETER.
  const auto known = [](DWORD kind) { return kind == JC_ACCESS_AUTH_READ || kind == JC_ACCESS_DOCUMENT_PROBE; };
  std::lock_guard<std::mutex> guard(connections().lock());  // brackets of one connection may come from two threads
  if (dwOpen != 0 && dwClose == 0 && known(dwOpen)) {
    // A ninth nested open is refused.
    if (connection->brackets.size() >= kMaxBrackets) return done(line, ERROR_INVALID_PARAMETER);
    connection->brackets.push_back(dwOpen);
    return done(line, ERROR_SUCCESS);
  }
  if (dwOpen == 0 && dwClose != 0 && known(dwClose)) {
    // Closes must match the most recent open. For example, opening AUTH_READ then DOCUMENT_PROBE
    // and then closing AUTH_READ gives ERROR_NOT_LOCKED.
    if (connection->brackets.empty() || connection->brackets.back() != dwClose) return done(line, ERROR_NOT_LOCKED);
    connection->brackets.pop_back();
    return done(line, ERROR_SUCCESS);
  }
  return done(line, ERROR_INVALID_PARAMETER);
}

DWORD WINAPI GetTypedValue(HANDLE hConnection, DWORD dwCode, DWORD dwKind, DWORD dwType, PVOID pBuffer,
                           DWORD cbBuffer, LPDWORD pcbNeeded) {
  const std::string line = "GetTypedValue " + code_text(dwCode) + " kind " + std::to_string(dwKind) + " type " +
                           std::to_string(dwType) + " size " + std::to_string(cbBuffer);
  Connection *connection = nullptr;
  if (const DWORD error = enter("GetTypedValue", hConnection, connection); error != ERROR_SUCCESS)
    return done(line, error);
  // Only a request with the text kind and the DWORD type is accepted.
  if (pcbNeeded == nullptr || (pBuffer == nullptr && cbBuffer != 0) || dwKind != JC_KIND_TEXT ||
      dwType != JC_TYPE_DWORD)
    return done(line, ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  // Only the auth-user-name code has a typed value. Other known codes give ERROR_NOT_SUPPORTED,
  // and unknown codes give ERROR_INVALID_PARAMETER.
  if (dwCode != JC_CODE_AUTH_USER_NAME) return done(line, find_code(dwCode) == nullptr ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
  DWORD flags = 0;
  // Missing flags read as 0, so the answer is then four zero bytes.
  if (const DWORD error = read_auth_flags(connection->name, flags); error != ERROR_SUCCESS) return done(line, error);
  return done(line + " value " + melv::companion::hex(flags), answer(&flags, sizeof flags, pBuffer, cbBuffer, pcbNeeded));
}

DWORD WINAPI GetAttributes(HANDLE hConnection, DWORD dwCode, LPDWORD pdwAttributes) {
  std::string line = "GetAttributes " + code_text(dwCode);
  Connection *connection = nullptr;
  if (const DWORD error = enter("GetAttributes", hConnection, connection); error != ERROR_SUCCESS)
    return done(line, error);
  const CodeRow *row = find_code(dwCode);
  if (row == nullptr || pdwAttributes == nullptr) return done(line, ERROR_INVALID_PARAMETER);
  *pdwAttributes = 0;
  // Machine rows always report no attributes and are not looked up.
  if (row->machine) return done(line, ERROR_SUCCESS);
  bool present = false;
  if (const DWORD error = has_value(*row, connection->name, present); error != ERROR_SUCCESS) return done(line, error);
  *pdwAttributes = present ? JC_ATTRIBUTE_PRESENT : 0;
  return done(line + (present ? " present" : " absent"), ERROR_SUCCESS);
}

// Positional, so the order must follow the fields of JOBCONTROLOPS.
const JOBCONTROLOPS kOperations = {Open,      Close,  GetValue,      SetValue,     Call,
                                   SetLanguage, Access, GetTypedValue, GetAttributes};

std::mutex tables_lock;
// One count covers both tables together, not each table separately.
int tables_out = 0;  // tables handed out and not yet disposed

}  // namespace

}  // namespace melv::jobcontrol

using namespace melv::jobcontrol;

MELV_COMPANION_DLLMAIN();

extern "C" {

PLATAPI DWORD WINAPI JCGetInterface(DWORD dwInterface, PVOID *ppInterface) {
  const std::string line = "JCGetInterface " + std::to_string(dwInterface);
  DWORD error = 0;
  if (melv::companion::call_fails("JCGetInterface", ERROR_GEN_FAILURE, error)) return done(line, error);
  // The argument is checked only after the fault rule and the init refusal, which return first.
  if (const DWORD refused = melv::companion::init_refusal(); refused != 0) return done(line, refused);
  if (ppInterface == nullptr) return done(line, ERROR_INVALID_PARAMETER);
  *ppInterface = nullptr;
  const void *table = dwInterface == JC_INTERFACE_JOB_CONTROL  ? static_cast<const void *>(&kOperations)
                      : dwInterface == JC_INTERFACE_CONVERSION ? static_cast<const void *>(&conversion_operations())
                                                               : nullptr;
  if (table == nullptr) return done(line, ERROR_NOT_SUPPORTED);
  {
    std::lock_guard<std::mutex> guard(tables_lock);
    // The count is raised before the table is handed out, and under the same lock that dispose
    // takes.
    ++tables_out;
  }
  *ppInterface = const_cast<void *>(table);
  return done(line, ERROR_SUCCESS);
}

PLATAPI void WINAPI JCDisposeInterface(PVOID pInterface) {
  DWORD error = 0;
  if (melv::companion::call_fails("JCDisposeInterface", ERROR_GEN_FAILURE, error)) {
    done("JCDisposeInterface", error);
    return;
  }
  // Only the two table addresses handed out by JCGetInterface are accepted.
  const bool ours = pInterface == &kOperations || pInterface == &conversion_operations();
  std::lock_guard<std::mutex> guard(tables_lock);
  if (!ours || tables_out == 0) {
    // The function returns void, so a rejected dispose reports its error through SetLastError.
    SetLastError(ERROR_INVALID_PARAMETER);
    done("JCDisposeInterface", ERROR_INVALID_PARAMETER);
    return;
  }
  --tables_out;
  done("JCDisposeInterface", ERROR_SUCCESS);
}

}  // extern "C"
