// The spooler calls on printers and drivers: open and close, the printer
// and driver queries, listing, and adding and deleting printers and drivers.
#include <cstring>
#include <mutex>
#include <random>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "spooler_job_store.hpp"
#include "spooler_pack.hpp"
#include "spooler_store.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

using plat::spool::Packer;
using plat::spool::PrinterHandle;
using plat::store::Hive;
using plat::store::HiveChange;
using plat::store::HivePtr;
using plat::store::Key;

// Rights only an administrator is granted on a printer.
constexpr DWORD kAdministering = PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER | DELETE | WRITE_DAC |
                                 WRITE_OWNER | ACCESS_SYSTEM_SECURITY;
// Printer handles use this mapping, through kPrinterRights, to turn the GENERIC_* bits of a
// requested access into printer rights.
constexpr GENERIC_MAPPING kPrinterMapping{PRINTER_READ, PRINTER_WRITE, PRINTER_EXECUTE, PRINTER_ALL_ACCESS};
// Handles opened with a null printer name use this mapping, through kServerRights, to turn the
// GENERIC_* bits into server rights.
constexpr GENERIC_MAPPING kServerMapping{SERVER_READ, SERVER_WRITE, SERVER_EXECUTE, SERVER_ALL_ACCESS};

// Both the handle's datatype and each text of a new printer or driver are held to this limit; a
// longer text is refused as an invalid parameter.
constexpr size_t kMaxRecordText = 1024;  // characters of a printer's or driver's text
// This is the smallest dmSize accepted: the public part must reach to the end of dmFields.
// handle_defaults and printer_values both accept sizes from this up to sizeof(DEVMODEW).
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The faults a query honours (see plat/spooler.h).
struct QueryFaults {
  const char *fail;   // fails every call with its value
  const char *size0;  // answers a size of 0 at once
  const char *call;   // PlatTestFailCall's name
};
// GetPrinterW passes this set to faulted before it looks at its handle; GetPrinterDriverW uses the
// set that follows.
constexpr QueryFaults kGetPrinterFaults{PLAT_FAULT_SPOOLER_GET_PRINTER, PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0,
                                        PLAT_CALL_GET_PRINTER};
constexpr QueryFaults kGetDriverFaults{PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER_SIZE0,
                                       PLAT_CALL_GET_PRINTER_DRIVER};

// Sets the last error and returns FALSE, so a BOOL entry point can fail in a single `return
// fail(code)`.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// This is the HANDLE form of fail, used by AddPrinterW, which reports failure as a null handle.
HANDLE fail_handle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

using plat::wide_view;

// A member of a record in a caller's block (records need not be aligned for
// these types in the caller's view, so they are copied bytewise).
template <typename T>
void put(LPBYTE record, size_t offset, T value) {
  // A null record means the packer is only measuring. The fill functions can then run the same
  // code in both passes, and their p.text and p.bytes calls are still counted.
  if (record != nullptr) std::memcpy(record + offset, &value, sizeof value);
}

// This reads a field out of a caller's structure by its byte offset, as the field tables give it.
// The bytewise copy has no alignment requirement.
template <typename T>
T get(const BYTE *record, size_t offset) {
  T value{};
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// True when a fault decides a query; `result` is then its answer.
bool faulted(const QueryFaults &faults, LPDWORD needed, BOOL &result) {
  // The checks run in a fixed order: the failing fault, then an injected call failure, then the
  // size-0 fault. The first that fires decides the query.
  DWORD error = 0;
  if (const LONG code = plat::fault(faults.fail); code != 0) {
    result = fail(static_cast<DWORD>(code));
    return true;
  }
  if (plat::injected_call_failure(faults.call, {}, error)) {
    result = fail(error);
    return true;
  }
  // The size-0 fault reports success with a needed size of 0 and leaves the caller's buffer
  // untouched. The caller must already have checked `needed` for null.
  if (plat::fault(faults.size0) != 0) {
    *needed = 0;
    result = TRUE;
    return true;
  }
  return false;
}

// The end of a two-call query.
BOOL answer(size_t needed, bool fitted, LPDWORD pcbNeeded) {
  *pcbNeeded = static_cast<DWORD>(needed);
  // The needed size is stored in every case. When it did not fit, the call fails with
  // ERROR_INSUFFICIENT_BUFFER, and the caller can call again with *pcbNeeded bytes.
  return fitted ? TRUE : fail(ERROR_INSUFFICIENT_BUFFER);
}

bool is_environment(LPCWSTR environment) {
  // A null environment stands for the platform's own. Any other string must equal kEnvironment
  // after the same folding the store uses for keys.
  return environment == nullptr || plat::store::fold_key(wide_view(environment)) == plat::store::fold_key(plat::spool::kEnvironment);
}

// The rights of one kind of handle: its generic mapping, what everyone and
// an administrator get by default, and what MAXIMUM_ALLOWED gives each.
struct HandleRights {
  // Used by grant to expand the GENERIC_* bits of a request.
  GENERIC_MAPPING mapping;
  DWORD use;         // by default, for everyone
  DWORD administer;  // by default, added for an administrator
  DWORD all;         // MAXIMUM_ALLOWED, administrator
  DWORD read;        // MAXIMUM_ALLOWED, standard user
};
// With no DesiredAccess, a printer handle gets PRINTER_ACCESS_USE, and an administrator also gets
// PRINTER_ACCESS_ADMINISTER. MAXIMUM_ALLOWED gives all access or read access.
constexpr HandleRights kPrinterRights{kPrinterMapping, PRINTER_ACCESS_USE, PRINTER_ACCESS_ADMINISTER,
                                      PRINTER_ALL_ACCESS, PRINTER_READ};
constexpr HandleRights kServerRights{kServerMapping, SERVER_ACCESS_ENUMERATE, SERVER_ACCESS_ADMINISTER,
                                     SERVER_ALL_ACCESS, SERVER_READ};

// The rights a handle gets for a request, or false when the identity may
// not have them.
bool grant(const HandleRights &kind, const PRINTER_DEFAULTSW *defaults, DWORD &granted) {
  // Administrator status is read on every call, so rights follow the identity at the time of
  // opening.
  const bool admin = plat::spool::is_administrator();
  const DWORD wanted = defaults == nullptr ? 0 : defaults->DesiredAccess;
  // A null default or a DesiredAccess of 0 takes the default rights, and it never fails.
  if (wanted == 0) {
    granted = kind.use | (admin ? kind.administer : 0);
    return true;
  }
  // MAXIMUM_ALLOWED is removed before mapping, because only the generic bits are mapped. It is
  // added back as a whole set on the next lines.
  DWORD rights = wanted & ~MAXIMUM_ALLOWED;
  // MapGenericMask takes a non-const pointer, and `kind` is const, so the mapping is copied.
  GENERIC_MAPPING mapping = kind.mapping;  // the call takes it writable
  MapGenericMask(&rights, &mapping);
  // MAXIMUM_ALLOWED combines with any other requested bits. For example, GENERIC_READ |
  // MAXIMUM_ALLOWED from an administrator yields the mapped read rights plus kind.all.
  if ((wanted & MAXIMUM_ALLOWED) != 0) rights |= admin ? kind.all : kind.read;
  // The check covers the set after expansion. For example, a standard user asking for
  // PRINTER_ALL_ACCESS carries PRINTER_ACCESS_ADMINISTER and is refused, which OpenPrinterW
  // reports as access denied.
  if (!admin && (rights & kAdministering) != 0) return false;
  granted = rights;
  return true;
}

// What a handle keeps of its defaults for its jobs: false for a device mode
// whose size is no device mode's.
bool handle_defaults(const PRINTER_DEFAULTSW *defaults, PrinterHandle &handle) {
  // Without defaults the handle keeps no datatype or device mode.
  if (defaults == nullptr) return true;
  handle.datatype.assign(wide_view(defaults->pDatatype));
  // The datatype is assigned before the length check, so a refused handle may already hold it. The
  // handle is then discarded.
  if (handle.datatype.size() > kMaxRecordText) return false;
  if (defaults->pDevMode == nullptr) return true;
  const WORD size = defaults->pDevMode->dmSize;
  // Only dmSize is bounded. The copy below also takes dmDriverExtra bytes after the public part,
  // for example 220 + 16 = 236 bytes.
  if (size < kMinDevmodeSize || size > sizeof(DEVMODEW)) return false;
  handle.devmode.assign(reinterpret_cast<const char *>(defaults->pDevMode), size_t{size} + defaults->pDevMode->dmDriverExtra);
  return true;
}

// Record number `index` of a printer at `level` (2 or 4).
void fill_printer(Packer &p, DWORD level, size_t index, const Key &root) {
  // Every record at one level has the same size. Records sit in an array at the start of the
  // block, and their texts are packed after the array.
  const size_t size = level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_4W);
  // Record `index` starts index * size into the block. For example, index 2 at level 4 starts at 2
  // * sizeof(PRINTER_INFO_4W).
  LPBYTE record = p.writing() ? p.records() + index * size : nullptr;
  bool present = false;
  if (level == 4) {
    // The printer name is written even when it is absent from the record, so it is always packed
    // as a text.
    put(record, offsetof(PRINTER_INFO_4W, pPrinterName),
        p.text(plat::spool::text_of(root, plat::spool::kPrinterName, present)));
    const std::u16string server = plat::spool::text_of(root, plat::spool::kServerName, present);
    // The server name is written only when the record has one. A local printer's record carries
    // none.
    if (present) put(record, offsetof(PRINTER_INFO_4W, pServerName), p.text(server));
    put(record, offsetof(PRINTER_INFO_4W, Attributes), plat::spool::number_of(root, plat::spool::kAttributes));
    return;
  }
  // At level 2 the stored device mode is packed only if it exists; otherwise pDevMode is not
  // written.
  if (const plat::store::Value *devmode = plat::spool::stored_devmode(root); devmode != nullptr)
    put(record, offsetof(PRINTER_INFO_2W, pDevMode), p.bytes(devmode->data));
  // Text fields come from a table of (value name, field offset). Absent values are skipped, so
  // their fields are not written.
  for (const auto &field : plat::spool::kPrinterTexts) {
    const std::u16string text = plat::spool::text_of(root, field.value, present);
    if (present) put(record, field.offset, p.text(text));
  }
  // Numbers are always written, with whatever number_of gives for a missing value.
  for (const auto &field : plat::spool::kPrinterNumbers)
    put(record, field.offset, plat::spool::number_of(root, field.value));
}

// A driver record at `level` (2 or 3).
void fill_driver(Packer &p, DWORD level, const Key &root) {
  // A driver query returns a single record, so it sits at the start of the block.
  LPBYTE record = p.writing() ? p.records() : nullptr;
  // DRIVER_INFO_3W offsets serve level 2 as well, because DRIVER_INFO_2W's fields form the start
  // of DRIVER_INFO_3W.
  put(record, offsetof(DRIVER_INFO_3W, cVersion), plat::spool::number_of(root, plat::spool::kVersion));
  // Level 2 uses only the first kDriverInfo2Texts entries of the table. The table must therefore
  // list the level-2 fields first.
  const size_t texts = level == 2 ? plat::spool::kDriverInfo2Texts : std::size(plat::spool::kDriverTexts);
  bool present = false;
  for (size_t i = 0; i < texts; ++i) {
    const auto &field = plat::spool::kDriverTexts[i];
    const std::u16string text = plat::spool::text_of(root, field.value, present);
    if (present) put(record, field.offset, p.text(text));
  }
  if (level == 2) return;
  if (const plat::store::Value *files = root.find_value(plat::spool::kDependentFiles); files != nullptr) {
    // The stored REG_MULTI_SZ bytes are taken as UTF-16 units, rounding down. For example, 10
    // bytes give 5 units, and an odd last byte is dropped.
    std::u16string units(files->data.size() / 2, u'\0');
    std::memcpy(units.data(), files->data.data(), units.size() * 2);
    put(record, offsetof(DRIVER_INFO_3W, pDependentFiles), p.text_list(units));
  }
}

// A value of a new record, before it goes into the hive.
struct RecordValue {
  // Name of the value under the record's root key.
  std::u16string name;
  // The registry type, REG_SZ, REG_DWORD, REG_BINARY or REG_MULTI_SZ in this file.
  DWORD type;
  // The raw bytes stored for the value.
  std::string data;
};

// A caller's text for a record: absent, or at most kMaxRecordText characters.
bool record_text(LPCWSTR text, std::u16string &out) {
  // `out` is filled even when the text is too long; the return value alone tells the caller to
  // refuse it.
  out.assign(wide_view(text));
  return out.size() <= kMaxRecordText;
}

// Whether a platform path names an existing file.
bool file_exists(std::u16string_view path) {
  const std::u16string text(path);
  // GetFileAttributesW sets the last error when the path is missing. That error is restored so
  // that callers choose the error they report themselves.
  const DWORD saved = GetLastError();
  const DWORD attributes = GetFileAttributesW(text.c_str());
  SetLastError(saved);
  // A directory does not count as an existing file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Returns a random 64-bit number in decimal, as UTF-16 text.
std::u16string new_printer_id() {
  // The generator is seeded once, on first use, and is shared by every call.
  static std::mt19937_64 generator{std::random_device{}()};
  static std::mutex lock;
  // mt19937_64 is not safe to use from several threads at once, so each draw is serialised.
  std::lock_guard<std::mutex> guard(lock);
  return plat::utf8_to_utf16(std::to_string(generator()));
}

// The checked contents of AddPrinterW's record as root values.
bool printer_values(const PRINTER_INFO_2W &info, std::vector<RecordValue> &values, DWORD &error) {
  // The error is set in advance, so each early `return false` below reports an invalid parameter.
  // It is cleared only on success.
  error = ERROR_INVALID_PARAMETER;
  for (const auto &field : plat::spool::kPrinterTexts) {
    std::u16string text;
    if (!record_text(get<LPCWSTR>(reinterpret_cast<const BYTE *>(&info), field.offset), text)) return false;
    // An empty print processor is stored as "winprint" and an empty datatype as "RAW"; other empty
    // texts are not stored at all.
    if (text.empty() && field.value == u"PrintProcessor") text = u"winprint";
    if (text.empty() && field.value == u"Datatype") text = u"RAW";
    if (!text.empty()) values.push_back({std::u16string(field.value), REG_SZ, plat::spool::sz_bytes(text)});
  }
  // Each number field is stored, including zeros.
  for (const auto &field : plat::spool::kPrinterNumbers)
    values.push_back({std::u16string(field.value), REG_DWORD,
                      plat::spool::dword_bytes(get<DWORD>(reinterpret_cast<const BYTE *>(&info), field.offset))});
  if (info.pDevMode != nullptr) {
    const WORD size = info.pDevMode->dmSize;
    // The same size rule as handle_defaults. A device mode of 50 bytes, for example, is refused
    // when it is smaller than kMinDevmodeSize.
    if (size < kMinDevmodeSize || size > sizeof(DEVMODEW)) return false;
    const size_t total = size_t{size} + info.pDevMode->dmDriverExtra;
    values.push_back({std::u16string(plat::spool::kDevMode), REG_BINARY,
                      std::string(reinterpret_cast<const char *>(info.pDevMode), total)});
  }
  error = 0;
  return true;
}

// An empty name is refused without loading. A load failure counts as not installed, and its error
// is dropped.
bool driver_installed(std::u16string_view name) {
  HivePtr hive;
  bool exists = false;
  DWORD ignored = 0;
  return !name.empty() && plat::spool::load_driver(name, hive, exists, ignored) && exists;
}

// The printer-data values the spooler publishes for a printer.
void publish_names(Hive &hive, std::u16string_view name, std::u16string_view server, FILETIME now) {
  bool ignored = false;
  // The key is created if it is missing. Whether it was created is not used.
  Key &ds = hive.create(plat::spool::kDsKey, now, ignored);
  // For a connection, the plain name is what follows the server prefix and its backslash. For
  // example, server \\srv and name \\srv\laser give laser.
  const std::u16string_view plain = server.empty() ? name : name.substr(server.size() + 1);
  Hive::set_value(ds, u"printerName", REG_SZ, plat::spool::sz_bytes(plain), now);
  // The short server name drops the first two characters of the server name, so \\srv gives srv.
  if (!server.empty()) Hive::set_value(ds, u"shortServerName", REG_SZ, plat::spool::sz_bytes(server.substr(2)), now);
}

FILETIME now() {
  // Stamps every value that AddPrinterW and AddPrinterDriverW write.
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, const PRINTER_DEFAULTSW *pDefault) {
  // The output pointer is checked first. It is then cleared so that every later failure leaves a
  // null handle.
  if (phPrinter == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  DWORD error = 0;
  // An injected failure decides the call before any argument but the output pointer is looked at.
  if (plat::injected_call_failure(PLAT_CALL_OPEN_PRINTER, {}, error)) return fail(error);
  PrinterHandle handle;
  // The defaults are checked before the name, so a bad device mode fails with
  // ERROR_INVALID_PARAMETER even for a server handle.
  if (!handle_defaults(pDefault, handle)) return fail(ERROR_INVALID_PARAMETER);
  // A null name opens a server handle with server rights. An empty string instead fails below as
  // an invalid printer name.
  if (pPrinterName == nullptr) {
    if (!grant(kServerRights, pDefault, handle.rights)) return fail(ERROR_ACCESS_DENIED);
    handle.server = true;
  } else {
    const std::u16string_view name = wide_view(pPrinterName);
    // With MAX_PRINTER_NAME written as n, names of 1 to 2 + 2n characters pass on to the lookup.
    if (name.empty() || name.size() > 2 + 2 * MAX_PRINTER_NAME) return fail(ERROR_INVALID_PRINTER_NAME);
    // The host file path is derived from the name. A missing record is reported through
    // missing_record_error, with ERROR_INVALID_PRINTER_NAME as its fallback.
    handle.host = plat::spool::printer_file(name);
    HivePtr hive;
    bool exists = false;
    if (!plat::spool::load_printer(handle.host, hive, exists, error)) return fail(error);
    if (!exists) return fail(plat::spool::missing_record_error(handle.host, ERROR_INVALID_PRINTER_NAME));
    bool present = false;
    const Key &root = *hive->find(u"");
    // The record found must carry the requested name, compared after folding; otherwise the open
    // fails as an invalid printer name.
    if (plat::store::fold_key(plat::spool::text_of(root, plat::spool::kPrinterName, present)) !=
        plat::store::fold_key(name))
      return fail(ERROR_INVALID_PRINTER_NAME);
    // Rights are granted only once the printer is found, so a missing printer reports a name error
    // rather than access denied.
    if (!grant(kPrinterRights, pDefault, handle.rights)) return fail(ERROR_ACCESS_DENIED);
    handle.id = plat::spool::text_of(root, plat::spool::kId, present);
  }
  // The handle's data moves into the handle table. A null result is reported as out of memory.
  HANDLE h = plat::spool::new_handle(std::move(handle));
  if (h == nullptr) return fail(ERROR_NOT_ENOUGH_MEMORY);
  *phPrinter = h;
  return TRUE;
}

// Closing goes through the shared handle table, with the printer handle kind.
PLATAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) { return PlatHandleClose(hPrinter, PLAT_HANDLE_PRINTER); }

PLATAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  // pcbNeeded is checked before the faults, because the size-0 fault writes through it.
  if (pcbNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  BOOL result = FALSE;
  if (faulted(kGetPrinterFaults, pcbNeeded, result)) return result;
  PrinterHandle handle;
  HivePtr hive;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) return fail(error);
  // Only levels 2, 4, 7, 8 and 9 are served; any other level is refused only after the handle
  // resolves.
  if (Level != 2 && Level != 4 && Level != 7 && Level != 8 && Level != 9) return fail(ERROR_INVALID_LEVEL);
  // A null buffer is allowed only with cbBuf 0, which makes the call a size query.
  if (pPrinter == nullptr && cbBuf > 0) return fail(ERROR_INVALID_USER_BUFFER);
  const Key &root = *hive->find(u"");
  bool fitted = false;
  if (Level == 9) {
    std::string devmode;
    bool present = false;
    // Level 9 reads the per-user device mode; a read error fails the call with that code.
    if (const DWORD read = plat::spool::user_devmode(root, devmode, present); read != ERROR_SUCCESS) return fail(read);
    const size_t needed = plat::spool::pack_records(
        pPrinter, cbBuf, sizeof(PRINTER_INFO_9W),
        [&](Packer &p) {
          // p.bytes is called in both passes, so the measured size includes the device mode. When
          // there is none, pDevMode is written as null.
          const LPBYTE copy = present ? p.bytes(devmode) : nullptr;
          put(p.records(), offsetof(PRINTER_INFO_9W, pDevMode), copy);
        },
        fitted);
    return answer(needed, fitted, pcbNeeded);
  }
  if (Level == 8) {
    // Level 8 answers with the device mode stored in the printer's record instead.
    const plat::store::Value *devmode = plat::spool::stored_devmode(root);
    const size_t needed = plat::spool::pack_records(
        pPrinter, cbBuf, sizeof(PRINTER_INFO_8W),
        [&](Packer &p) {
          const LPBYTE copy = devmode != nullptr ? p.bytes(devmode->data) : nullptr;
          put(p.records(), offsetof(PRINTER_INFO_8W, pDevMode), copy);
        },
        fitted);
    return answer(needed, fitted, pcbNeeded);
  }
  // Level 7 packs the publishing record; levels 2 and 4 pack one printer record at index 0.
  const size_t needed =
      Level == 7 ? plat::spool::pack_records(
                       pPrinter, cbBuf, sizeof(PRINTER_INFO_7W),
                       [&](Packer &p) { plat::spool::fill_publishing(p, root); }, fitted)
                 : plat::spool::pack_records(
                       pPrinter, cbBuf, Level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_4W),
                       [&](Packer &p) { fill_printer(p, Level, 0, root); }, fitted);
  return answer(needed, fitted, pcbNeeded);
}

PLATAPI LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR, PDEVMODEW pDevModeOutput, PDEVMODEW,
                                        DWORD fMode) {
  PrinterHandle handle;
  HivePtr hive;
  DWORD error = 0;
  // This call reports failure as -1 with the last error set, not as FALSE.
  if (!plat::spool::printer_of(hPrinter, handle, hive, error)) {
    SetLastError(error);
    return -1;
  }
  const plat::store::Value *stored = hive->find(u"")->find_value(plat::spool::kDevMode);
  // A printer without a stored device mode has size 0.
  const size_t size = stored ? stored->data.size() : 0;
  // fMode 0 asks for the size, which is 0 when there is no device mode.
  if (fMode == 0) return static_cast<LONG>(size);
  // Only DM_OUT_BUFFER on its own is served; combinations such as DM_IN_BUFFER | DM_OUT_BUFFER
  // fail with ERROR_NOT_SUPPORTED.
  if (fMode != DM_OUT_BUFFER) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  if (pDevModeOutput == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The whole stored device mode is copied. The caller's buffer must hold the size that fMode 0
  // returned.
  std::memcpy(pDevModeOutput, stored->data.data(), size);
  return 1;
}

PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded) {
  if (pcbNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  BOOL result = FALSE;
  if (faulted(kGetDriverFaults, pcbNeeded, result)) return result;
  PrinterHandle handle;
  HivePtr printer;
  DWORD error = 0;
  if (!plat::spool::printer_of(hPrinter, handle, printer, error)) return fail(error);
  if (Level != 2 && Level != 3) return fail(ERROR_INVALID_LEVEL);
  if (pDriverInfo == nullptr && cbBuf > 0) return fail(ERROR_INVALID_USER_BUFFER);
  bool present = false;
  // The driver is found by the name stored in the printer's record.
  const std::u16string name = plat::spool::text_of(*printer->find(u""), plat::spool::kDriverNameField, present);
  HivePtr driver;
  bool exists = false;
  // An unknown environment and a printer with no driver name both report
  // ERROR_UNKNOWN_PRINTER_DRIVER.
  if (!is_environment(pEnvironment) || !present) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // A damaged record is set aside and said so: the driver is installed
  // again to repair it, not missing.
  if (!plat::spool::load_driver(name, driver, exists, error))
    return fail(error == ERROR_BADDB || error == ERROR_CANTREAD ? error : ERROR_UNKNOWN_PRINTER_DRIVER);
  // A driver whose record is missing is reported through missing_record_error, with
  // ERROR_UNKNOWN_PRINTER_DRIVER as its fallback.
  if (!exists)
    return fail(plat::spool::missing_record_error(plat::spool::driver_file(name), ERROR_UNKNOWN_PRINTER_DRIVER));
  const Key &root = *driver->find(u"");
  bool fitted = false;
  const size_t needed = plat::spool::pack_records(
      pDriverInfo, cbBuf, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W),
      [&](Packer &p) { fill_driver(p, Level, root); }, fitted);
  return answer(needed, fitted, pcbNeeded);
}

PLATAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (pcbNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Only the local server, a null or empty name, is served.
  if (!wide_view(pName).empty()) return fail(ERROR_INVALID_NAME);
  if (Level != 1) return fail(ERROR_INVALID_LEVEL);
  if (!is_environment(pEnvironment)) return fail(ERROR_INVALID_ENVIRONMENT);
  const std::u16string folder = plat::spool::driver_folder();
  // The needed size counts the terminator, in bytes. For example, a 10-character folder needs 22
  // bytes.
  const size_t needed = (folder.size() + 1) * sizeof(char16_t);
  // When the buffer is too small, nothing is written, and answer fails with
  // ERROR_INSUFFICIENT_BUFFER.
  const bool fitted = pDriverDirectory != nullptr && cbBuf >= needed;
  if (fitted) std::memcpy(pDriverDirectory, folder.c_str(), needed);
  return answer(needed, fitted, pcbNeeded);
}

PLATAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pcbNeeded == nullptr || pcReturned == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (!wide_view(Name).empty()) return fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 4) return fail(ERROR_INVALID_LEVEL);
  if (pPrinterEnum == nullptr && cbBuf > 0) return fail(ERROR_INVALID_USER_BUFFER);
  std::vector<HivePtr> all;
  DWORD error = 0;
  if (!plat::spool::list_printers(all, error)) return fail(error);
  // Any of the local, name or default flags selects records without a server name. The connections
  // flag selects those with one, and other flags alone select nothing.
  const bool locals = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT)) != 0;
  const bool connections = (Flags & PRINTER_ENUM_CONNECTIONS) != 0;
  std::vector<const Key *> chosen;
  for (const HivePtr &hive : all) {
    bool server = false;
    const Key &root = *hive->find(u"");
    // Only the presence flag matters here, so the text itself is not used.
    plat::spool::text_of(root, plat::spool::kServerName, server);
    if (server ? connections : locals) chosen.push_back(&root);
  }
  const size_t size = Level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_4W);
  bool fitted = false;
  // The fixed part holds every chosen record before any text. For example, 3 printers at level 4
  // take 3 * sizeof(PRINTER_INFO_4W).
  const size_t needed = plat::spool::pack_records(
      pPrinterEnum, cbBuf, size * chosen.size(),
      [&](Packer &p) {
        for (size_t i = 0; i < chosen.size(); ++i) fill_printer(p, Level, i, *chosen[i]);
      },
      fitted);
  // The count is set only when everything fitted.
  if (fitted) *pcReturned = static_cast<DWORD>(chosen.size());
  return answer(needed, fitted, pcbNeeded);
}

PLATAPI HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter) {
  // Only the local server, a null or empty name, is served.
  if (!wide_view(pName).empty()) return fail_handle(ERROR_INVALID_NAME);
  if (Level != 2) return fail_handle(ERROR_INVALID_LEVEL);
  if (pPrinter == nullptr) return fail_handle(ERROR_INVALID_PARAMETER);
  // Only an administrator may add a printer.
  if (!plat::spool::is_administrator()) return fail_handle(ERROR_ACCESS_DENIED);
  PRINTER_INFO_2W info{};
  // The caller's record is copied into an aligned local before its fields are read.
  std::memcpy(&info, pPrinter, sizeof info);
  const std::u16string_view name = wide_view(info.pPrinterName);
  const std::u16string_view server = wide_view(info.pServerName);
  // A connection name must be the server name (folded), a backslash, then a valid printer name.
  // For example, server \\srv and name \\srv\laser match with the backslash at index 5.
  const bool named = server.empty() ? plat::spool::valid_local_printer_name(name)
                                    : plat::spool::valid_server_name(server) && name.size() > server.size() + 1 &&
                                          plat::store::fold_key(name.substr(0, server.size())) ==
                                              plat::store::fold_key(server) &&
                                          name[server.size()] == u'\\' &&
                                          plat::spool::valid_printer_name(name.substr(server.size() + 1));
  if (!named) return fail_handle(ERROR_INVALID_PRINTER_NAME);
  // The named driver must already be installed.
  if (!driver_installed(wide_view(info.pDriverName))) return fail_handle(ERROR_UNKNOWN_PRINTER_DRIVER);
  // A port must be named, but it is not otherwise checked.
  if (wide_view(info.pPortName).empty()) return fail_handle(ERROR_UNKNOWN_PORT);
  std::vector<RecordValue> values;
  DWORD error = 0;
  if (!printer_values(info, values, error)) return fail_handle(error);
  PrinterHandle handle;
  handle.host = plat::spool::printer_file(name);
  // Each added printer gets a fresh random id, which is stored below with its values.
  handle.id = new_printer_id();
  // The handle that creates a printer gets all access, which includes DELETE.
  handle.rights = PRINTER_ALL_ACCESS;
  // A damaged record of the name is set aside first: the name is free,
  // unless it could not be.
  HivePtr old;
  bool had = false;
  if (!plat::spool::load_printer(handle.host, old, had, error) && error == ERROR_CANTREAD) return fail_handle(error);
  // printer_values does not produce the id, so it is appended here.
  values.push_back({std::u16string(plat::spool::kId), REG_SZ, plat::spool::sz_bytes(handle.id)});
  const bool added = plat::store::modify_hive(
      handle.host, PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool exists, HiveChange &change, DWORD &edit_error) {
        // An existing record of that name refuses the add, and nothing is written.
        if (exists) {
          edit_error = ERROR_PRINTER_ALREADY_EXISTS;
          return false;
        }
        const FILETIME stamp = now();
        Key &root = *hive.find(u"");
        // The values are moved into the hive, so the list is spent by this edit.
        for (auto &value : values) Hive::set_value(root, value.name, value.type, std::move(value.data), stamp);
        // The published names are written in the same edit, so they land with the record.
        publish_names(hive, name, server, stamp);
        change = HiveChange::Write;
        return true;
      },
      error);
  if (!added) return fail_handle(error);
  HANDLE h = plat::spool::new_handle(std::move(handle));
  return h == nullptr ? fail_handle(ERROR_NOT_ENOUGH_MEMORY) : h;
}

PLATAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  PrinterHandle handle;
  // The handle is resolved without loading its record; that happens inside the edit below.
  if (!plat::spool::handle_of(hPrinter, handle)) return fail(ERROR_INVALID_HANDLE);
  // A handle opened with DesiredAccess 0 holds only use and administer rights, even for an
  // administrator. Deleting needs DELETE, which PRINTER_ALL_ACCESS, or an administrator's
  // MAXIMUM_ALLOWED, includes.
  if ((handle.rights & DELETE) == 0) return fail(ERROR_ACCESS_DENIED);
  DWORD error = 0;
  std::string port;
  const bool deleted = plat::store::modify_hive(
      handle.host, PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool exists, HiveChange &change, DWORD &edit_error) {
        // The record must still be the handle's printer; when it is not, that function sets the
        // error.
        if (!plat::spool::is_handles_printer(hive, exists, handle, edit_error)) return false;
        DWORD no_port = 0;
        // The port folder is read before the record is removed. A printer without one leaves
        // `port` empty.
        if (!plat::spool::port_host_folder(*hive.find(u""), port, no_port)) port.clear();
        // Remove deletes the whole record file rather than writing it.
        change = HiveChange::Remove;
        return true;
      },
      error);
  if (!deleted) return fail(error);
  // The records of its jobs whose data was taken would go at its next job,
  // which never comes: they go with the printer. Data still waiting stays.
  if (!port.empty()) plat::spool::remove_taken_jobs(port);
  return TRUE;
}

PLATAPI BOOL WINAPI AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  // Only the local server, a null or empty name, is served.
  if (!wide_view(pName).empty()) return fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 3) return fail(ERROR_INVALID_LEVEL);
  if (pDriverInfo == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (!plat::spool::is_administrator()) return fail(ERROR_ACCESS_DENIED);
  DRIVER_INFO_3W info{};
  // Only the size of the given level is copied into a zeroed DRIVER_INFO_3W, so at level 2 the
  // level-3 fields stay null.
  std::memcpy(&info, pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
  if (!is_environment(info.pEnvironment)) return fail(ERROR_INVALID_ENVIRONMENT);
  info.pEnvironment = nullptr;  // recorded as the one environment below
  const std::u16string name(wide_view(info.pName));
  // The version must equal kDriverVersion and the name must be 1 to MAX_PRINTER_NAME characters.
  // The driver, data and config files are required.
  if (info.cVersion != plat::spool::kDriverVersion || name.empty() || name.size() > MAX_PRINTER_NAME ||
      wide_view(info.pDriverPath).empty() || wide_view(info.pDataFile).empty() || wide_view(info.pConfigFile).empty())
    return fail(ERROR_INVALID_PARAMETER);
  std::vector<RecordValue> values;
  for (const auto &field : plat::spool::kDriverTexts) {
    std::u16string text;
    if (!record_text(get<LPCWSTR>(reinterpret_cast<const BYTE *>(&info), field.offset), text))
      return fail(ERROR_INVALID_PARAMETER);
    // The environment was cleared above, so its field is always stored as kEnvironment.
    if (field.offset == offsetof(DRIVER_INFO_3W, pEnvironment)) text = plat::spool::kEnvironment;
    // The file fields are the ones from pDriverPath through pHelpFile in DRIVER_INFO_3W order.
    // Each one given must name an existing file, not a directory.
    const bool file = field.offset >= offsetof(DRIVER_INFO_3W, pDriverPath) &&
                      field.offset <= offsetof(DRIVER_INFO_3W, pHelpFile);
    if (file && !text.empty() && !file_exists(text)) return fail(ERROR_FILE_NOT_FOUND);
    if (!text.empty()) values.push_back({std::u16string(field.value), REG_SZ, plat::spool::sz_bytes(text)});
  }
  std::u16string dependents;
  // pDependentFiles is a list of strings ending with an empty one. For example, "a.dll\0b.dll\0\0"
  // gives two files, and each must exist.
  for (LPCWSTR file = info.pDependentFiles; file != nullptr && *file != 0; file += plat::wide_length(file) + 1) {
    if (!file_exists(wide_view(file))) return fail(ERROR_FILE_NOT_FOUND);
    dependents += wide_view(file);
    dependents += u'\0';
  }
  if (!dependents.empty()) {
    // The extra NUL ends the rebuilt list with a double terminator before it is stored.
    dependents += u'\0';
    values.push_back({std::u16string(plat::spool::kDependentFiles), REG_MULTI_SZ,
                      std::string(reinterpret_cast<const char *>(dependents.data()), dependents.size() * 2)});
  }
  // The version is stored as a DWORD, and is read back as cVersion.
  values.push_back({std::u16string(plat::spool::kVersion), REG_DWORD, plat::spool::dword_bytes(info.cVersion)});
  // A damaged record of the name is set aside first, as a printer's is.
  DWORD error = 0;
  HivePtr old;
  bool had = false;
  if (!plat::spool::load_driver(name, old, had, error) && error == ERROR_CANTREAD) return fail(error);
  const bool added = plat::store::modify_hive(
      plat::spool::driver_file(name), PLAT_FAULT_SPOOLER_WRITE_CRASH, [&](Hive &hive, bool, HiveChange &change, DWORD &) {
        // The hive is emptied whether or not the driver existed, so adding it again replaces every
        // old value rather than merging with them.
        hive = Hive();
        const FILETIME stamp = now();
        Key &root = *hive.find(u"");
        for (auto &value : values) Hive::set_value(root, value.name, value.type, std::move(value.data), stamp);
        change = HiveChange::Write;
        return true;
      },
      error);
  return added ? TRUE : fail(error);
}

PLATAPI DWORD PlatSpoolerRecordFile(LPCWSTR lpName, BOOL bDriver, char *lpHostPath, DWORD nSize) {
  const std::u16string_view name = wide_view(lpName);
  // An empty name fails, and FALSE becomes a return of 0 with the last error set.
  if (name.empty()) return fail(ERROR_INVALID_PARAMETER);
  const std::string host = bDriver ? plat::spool::driver_file(name) : plat::spool::printer_file(name);
  // A null or too-small buffer gets the size including the terminator. For example, a 20-character
  // path with nSize 20 returns 21.
  if (lpHostPath == nullptr || nSize <= host.size()) return static_cast<DWORD>(host.size() + 1);
  host.copy(lpHostPath, host.size());
  lpHostPath[host.size()] = '\0';
  // On success the length without the terminator is returned. For example, nSize 21 copies the
  // path and returns 20.
  return static_cast<DWORD>(host.size());
}

}  // extern "C"
