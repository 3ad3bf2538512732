// A printer's default device modes: the calling user's own (GetPrinterW and
// SetPrinterW level 9), kept where the platform keeps it: the user's hive,
// "Printers\DevModePerUser", one binary value named by the printer's name;
// and the printer's own (level 8), a value of its record.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/registry.h"
#include "spooler_store.hpp"

namespace plat::spool {

namespace {

// Relative to HKEY_CURRENT_USER: user_devmode only opens it to read, while set_user_devmode
// creates it when missing, even for a removal.
constexpr const char16_t *kPerUserKey = u"Printers\\DevModePerUser";
// The fewest bytes accepted as a device mode: everything up to and including dmFields. Readers and
// writers both refuse a dmSize below this or above sizeof(DEVMODEW).
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The printer's Name value, which names its per-user device mode; whether the value is present is
// not checked.
std::u16string printer_name(const store::Key &root) {
  bool present = false;
  return text_of(root, kPrinterName, present);
}

}  // namespace

// A missing per-user key or value is not an error: it gives ERROR_SUCCESS with present false.
// `devmode` may hold the stored bytes even when present stays false, so callers must go by
// `present`.
DWORD user_devmode(const store::Key &printer_root, std::string &devmode, bool &present) {
  present = false;
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, KEY_QUERY_VALUE, &key);
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  const std::u16string name = printer_name(printer_root);
  DWORD type = 0, size = 0;
  // A null buffer asks only for the value's type and size, so the string can be sized before the
  // second read.
  r = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    devmode.assign(size, '\0');
    // If the value grew between the two queries, this read fails and its error is returned.
    r = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(devmode.data()), &size);
  }
  // The key is closed on every path that opened it, before the result is judged.
  RegCloseKey(key);
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  // Only a value that is a whole device mode counts.
  DEVMODEW head{};
  if (type != REG_BINARY || size < kMinDevmodeSize) return ERROR_SUCCESS;
  // Copies at most the fixed part, so a short value never reads past its bytes; any fields it
  // lacks stay zero.
  std::memcpy(&head, devmode.data(), std::min<size_t>(size, sizeof head));
  // The stated sizes must add up to exactly the stored size: with dmSize 200 and dmDriverExtra 16,
  // only a 216-byte value counts, and a 220-byte one is ignored.
  present = head.dmSize >= kMinDevmodeSize && head.dmSize <= sizeof(DEVMODEW) &&
            size_t{head.dmSize} + head.dmDriverExtra == size;
  return ERROR_SUCCESS;
}

DWORD set_user_devmode(const store::Key &printer_root, const DEVMODEW *devmode) {
  // The size is checked before the registry is touched, so a refused device mode leaves the stored
  // one as it was.
  if (devmode != nullptr && (devmode->dmSize < kMinDevmodeSize || devmode->dmSize > sizeof(DEVMODEW)))
    return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, kPerUserKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  const std::u16string name = printer_name(printer_root);
  if (devmode == nullptr) {
    r = RegDeleteValueW(key, name.c_str());
    // Removing a value that is not there still succeeds.
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  } else {
    // Stores dmSize + dmDriverExtra bytes from `devmode`, so the caller's buffer must hold the
    // driver's extra bytes right after the public part.
    r = RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE *>(devmode),
                       DWORD{devmode->dmSize} + devmode->dmDriverExtra);
  }
  RegCloseKey(key);
  return static_cast<DWORD>(r);
}

DWORD set_printer_devmode(const PrinterHandle &handle, const DEVMODEW *devmode) {
  if (devmode != nullptr && (devmode->dmSize < kMinDevmodeSize || devmode->dmSize > sizeof(DEVMODEW)))
    return ERROR_INVALID_PARAMETER;
  // The size check comes before the rights check, so a bad device mode gives
  // ERROR_INVALID_PARAMETER even to a caller without administering rights.
  if (!can_administer(handle)) return ERROR_ACCESS_DENIED;
  // The bytes are built before the edit, so the callback only stores them; they are left empty for
  // a removal, which never reads them.
  const std::string bytes = devmode == nullptr ? std::string()
                                               : std::string(reinterpret_cast<const char *>(devmode),
                                                             size_t{devmode->dmSize} + devmode->dmDriverExtra);
  DWORD error = ERROR_SUCCESS;
  const bool done = store::modify_hive(
      handle.host, PLAT_FAULT_SPOOLER_WRITE_CRASH,
      [&](store::Hive &edited, bool exists, store::HiveChange &change, DWORD &edit_error) {
        bool present = false;
        store::Key &root = *edited.find(u"");
        // A missing file or a different Id means the printer was deleted, or deleted and re-added
        // under the same name, since the handle was opened; the new printer is left untouched.
        if (!exists || text_of(root, kId, present) != handle.id) {
          edit_error = ERROR_PRINTER_DELETED;
          return false;
        }
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        if (devmode == nullptr)
          store::Hive::delete_value(root, kDevMode, now);
        else
          store::Hive::set_value(root, kDevMode, REG_BINARY, bytes, now);
        // Asks modify_hive to write the edited hive back; returning false instead leaves the file
        // unchanged.
        change = store::HiveChange::Write;
        return true;
      },
      error);
  // On failure, returns the error that modify_hive reports.
  return done ? ERROR_SUCCESS : error;
}

}  // namespace plat::spool
