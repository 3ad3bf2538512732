// Printer data: typed values by key in a printer's store file.
#include <cstring>
#include <functional>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "spooler_pack.hpp"
#include "spooler_store.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

using plat::spool::PrinterHandle;
using plat::store::Hive;
using plat::store::HiveChange;
using plat::store::HivePtr;
using plat::store::Key;
using plat::store::Value;

using plat::wide_view;

// A caller's key: non-empty unless `top` allows the top level.
bool data_key(LPCWSTR key, bool top, std::u16string &out) {
  DWORD ignored = 0;
  // A null key is always rejected; an empty key is rejected unless `top` allows it, and only
  // EnumPrinterKeyW passes true.
  if (key == nullptr || (!top && *key == 0)) return false;
  return plat::store::normalise_key_path(wide_view(key), out, ignored);
}

// Runs a read of one printer-data key.
DWORD read_key(HANDLE printer, const std::u16string &key, const std::function<DWORD(const Hive &, const Key &)> &read) {
  PrinterHandle handle;
  HivePtr hive;
  DWORD error = 0;
  // printer_of fills both the handle and the hive; its error is returned as it is.
  if (!plat::spool::printer_of(printer, handle, hive, error)) return error;
  const Key *found = hive->find(key);
  // A missing key fails with ERROR_FILE_NOT_FOUND before `read` runs, so readers only handle keys
  // that exist.
  return found == nullptr ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : read(*hive, *found);
}

// Runs an edit of the printer's data under its lock; only handles with an
// administering right may. The store file is replaced only when the edit
// says it changed something.
DWORD edit_data(HANDLE printer, const std::function<DWORD(Hive &, FILETIME now, bool &changed)> &edit) {
  PrinterHandle handle;
  if (!plat::spool::handle_of(printer, handle)) return ERROR_INVALID_HANDLE;
  if (!plat::spool::can_administer(handle)) return ERROR_ACCESS_DENIED;
  DWORD result = ERROR_SUCCESS;
  DWORD error = 0;
  // The lambda always returns true, so `result` carries the edit's own outcome; `error` is
  // returned only when modify_hive itself does not finish.
  const bool done = plat::store::modify_hive(
      handle.host, PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool exists, HiveChange &change, DWORD &) {
        // When the store no longer belongs to this handle's printer, is_handles_printer sets
        // `result` and the edit is skipped with no write.
        if (!plat::spool::is_handles_printer(hive, exists, handle, result)) return true;
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        bool changed = false;
        result = edit(hive, now, changed);
        // The file is written only when the edit succeeded and reported a change; a failed edit
        // leaves the store file as it was.
        change = result == ERROR_SUCCESS && changed ? HiveChange::Write : HiveChange::None;
        return true;
      },
      error);
  return done ? result : error;
}

DWORD get_data(HANDLE printer, LPCWSTR key_name, LPCWSTR name, LPDWORD type, LPBYTE data, DWORD size,
               LPDWORD needed, const char *call) {
  // A null buffer is allowed with size 0, so a caller can ask only for the needed size.
  if (needed == nullptr || name == nullptr || (data == nullptr && size > 0)) return ERROR_INVALID_PARAMETER;
  // Injected faults are checked before the key is checked, so tests fail the call even when its
  // key is bad.
  if (const LONG code = plat::fault(PLAT_FAULT_SPOOLER_GET_PRINTER_DATA); code != 0) return static_cast<DWORD>(code);
  DWORD error = 0;
  if (plat::injected_call_failure(call, {}, error)) return error;
  std::u16string key;
  if (!data_key(key_name, false, key)) return ERROR_INVALID_PARAMETER;
  return read_key(printer, key, [&](const Hive &, const Key &found) -> DWORD {
    const Value *value = found.find_value(wide_view(name));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    *needed = static_cast<DWORD>(value->data.size());
    if (size < value->data.size()) return ERROR_MORE_DATA;
    // An empty value copies nothing, so a null `data` with size 0 is never written through.
    if (!value->data.empty()) std::memcpy(data, value->data.data(), value->data.size());
    return ERROR_SUCCESS;
  });
}

DWORD set_data(HANDLE printer, LPCWSTR key_name, LPCWSTR name, DWORD type, const BYTE *data, DWORD size) {
  std::u16string key;
  if (name == nullptr || (data == nullptr && size > 0) || size > plat::store::kMaxValueData ||
      wide_view(name).size() > plat::store::kMaxValueName || !data_key(key_name, false, key))
    return ERROR_INVALID_PARAMETER;
  // The bytes are copied before the edit so the lambda can move them into the value.
  std::string bytes(reinterpret_cast<const char *>(data), data == nullptr ? 0 : size);
  return edit_data(printer, [&](Hive &hive, FILETIME now, bool &changed) -> DWORD {
    bool created = false;
    // The store counts as changed when set_value reports a change or the key had to be created.
    changed = Hive::set_value(hive.create(key, now, created), wide_view(name), type, std::move(bytes), now) || created;
    return ERROR_SUCCESS;
  });
}

DWORD delete_data(HANDLE printer, LPCWSTR key_name, LPCWSTR name) {
  std::u16string key;
  if (name == nullptr || !data_key(key_name, false, key)) return ERROR_INVALID_PARAMETER;
  return edit_data(printer, [&](Hive &hive, FILETIME now, bool &changed) -> DWORD {
    // `changed` is always set, but edit_data writes only on success, so a missing key or value
    // leaves the file untouched.
    changed = true;
    Key *found = hive.find(key);
    return found != nullptr && Hive::delete_value(*found, wide_view(name), now) ? ERROR_SUCCESS
                                                                            : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  });
}

}  // namespace

extern "C" {

PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                     LPDWORD pcbNeeded) {
  // The non-Ex calls always use the printer's fixed data key.
  const std::u16string key(plat::spool::kDataKey);
  return get_data(hPrinter, key.c_str(), pValueName, pType, pData, nSize, pcbNeeded, PLAT_CALL_GET_PRINTER_DATA);
}

PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return get_data(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded, PLAT_CALL_GET_PRINTER_DATA_EX);
}

PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE *pData,
                                     DWORD cbData) {
  DWORD error = 0;
  // Only this non-Ex setter checks the injected call failure; SetPrinterDataExW goes straight to
  // set_data.
  if (plat::injected_call_failure(PLAT_CALL_SET_PRINTER_DATA, {}, error)) return error;
  const std::u16string key(plat::spool::kDataKey);
  return set_data(hPrinter, key.c_str(), pValueName, Type, pData, cbData);
}

PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       const BYTE *pData, DWORD cbData) {
  return set_data(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
  const std::u16string key(plat::spool::kDataKey);
  return delete_data(hPrinter, key.c_str(), pValueName);
}

PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return delete_data(hPrinter, pKeyName, pValueName);
}

PLATAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                        LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  std::u16string key;
  if (pcbEnumValues == nullptr || pnEnumValues == nullptr || (pEnumValues == nullptr && cbEnumValues > 0) ||
      !data_key(pKeyName, false, key))
    return ERROR_INVALID_PARAMETER;
  *pnEnumValues = 0;
  return read_key(hPrinter, key, [&](const Hive &, const Key &found) -> DWORD {
    bool fitted = false;
    // The fixed area holds one PRINTER_ENUM_VALUESW for each value; the packer places names and
    // data after it. A record is copied into its slot only while the packer is writing.
    const size_t needed = plat::spool::pack_records(
        pEnumValues, cbEnumValues, sizeof(PRINTER_ENUM_VALUESW) * found.values.size(),
        [&](plat::spool::Packer &p) {
          for (size_t i = 0; i < found.values.size(); ++i) {
            const Value &value = found.values[i];
            PRINTER_ENUM_VALUESW record{};
            record.pValueName = p.text(value.name);
            // The name size is in bytes and counts the null: a 4-character name gives 10.
            record.cbValueName = static_cast<DWORD>((value.name.size() + 1) * sizeof(char16_t));
            record.dwType = value.type;
            // A value with no data gets a null pointer rather than space in the buffer.
            record.pData = value.data.empty() ? nullptr : p.bytes(value.data);
            record.cbData = static_cast<DWORD>(value.data.size());
            if (p.writing()) std::memcpy(p.records() + i * sizeof record, &record, sizeof record);
          }
        },
        fitted);
    *pcbEnumValues = static_cast<DWORD>(needed);
    // When the records do not fit, the needed size is still reported and the count stays zero.
    if (!fitted) return ERROR_MORE_DATA;
    *pnEnumValues = static_cast<DWORD>(found.values.size());
    return ERROR_SUCCESS;
  });
}

PLATAPI DWORD WINAPI EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                                     LPDWORD pcbSubkey) {
  std::u16string key;
  if (pcbSubkey == nullptr || (pSubkey == nullptr && cbSubkey > 0) || !data_key(pKeyName, true, key))
    return ERROR_INVALID_PARAMETER;
  return read_key(hPrinter, key, [&](const Hive &hive, const Key &) -> DWORD {
    std::u16string list;
    // Builds a multi-string: each child's name followed by a null, with one more null at the end.
    for (const Key *child : hive.children(key)) {
      list += child->name();
      list += u'\0';
    }
    // A key with no children gives a list of only the final null, which needs 2 bytes.
    list += u'\0';
    const size_t needed = list.size() * sizeof(char16_t);
    *pcbSubkey = static_cast<DWORD>(needed);
    // A null or short buffer returns ERROR_MORE_DATA with the needed size already stored.
    if (pSubkey == nullptr || cbSubkey < needed) return ERROR_MORE_DATA;
    std::memcpy(pSubkey, list.data(), needed);
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
