// The spooler store: files, record values, names and printer handles.
#include "spooler_store.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/paths.hpp"
#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"
#include "security/tokens.hpp"
#include "text/unicode.hpp"

namespace plat::spool {

namespace {

// list_printers also skips names starting with '~'.
constexpr std::string_view kPrinterExtension = ".printer";

// A process-wide switch that makes is_administrator true whatever the thread's identity is.
std::atomic<bool> acting_as_administrator{false};

// Runs when the handle table destroys a printer handle: it ends the handle's job, then frees the
// object that new_handle allocated.
void destroy_handle(void *object) {
  auto *handle = static_cast<PrinterHandle *>(object);
  end_job_of(handle);
  delete handle;
}

// Rejects control units below 0x20, DEL, comma and backslash.
bool plain_name_unit(char16_t c) { return c >= 0x20 && c != 0x7F && c != u',' && c != u'\\'; }

// Whether a hive that reads holds a record of the spooler: one that names
// itself (printers and drivers keep their name in "Name"). An empty file,
// which the layer never writes, holds none.
bool names_itself(const store::Hive &hive) {
  bool present = false;
  text_of(*hive.find(u""), kPrinterName, present);
  return present;
}

// A record's hive from its file, as load_printer tells.
bool load_record(const std::string &host, const char *kind, store::HivePtr &hive, bool &exists, DWORD &error) {
  if (store::load_hive(host, hive, exists, error)) {
    // A missing file counts as success with `exists` false. A file that reads but has no name is
    // treated as damaged.
    if (!exists || names_itself(*hive)) return true;
    error = ERROR_BADDB;
  }
  // Errors other than damage pass through unchanged.
  if (!store::is_damaged(error)) return false;
  exists = false;
  // A damaged record is reported as absent, with ERROR_BADDB once it has been set aside, or
  // ERROR_CANTREAD if it could not be.
  error = set_aside_record(host, kind) ? ERROR_BADDB : ERROR_CANTREAD;
  return false;
}

}  // namespace

bool set_aside_record(const std::string &host, std::string_view kind, bool named) {
  store::SetAside aside;
  // Gone meanwhile: another process set it aside.
  if (!store::set_aside_damaged(host, aside, named ? names_itself : nullptr)) return ::access(host.c_str(), F_OK) != 0;
  std::string which(kind);
  if (named) {
    const store::Hive salvaged = store::Hive::salvage(aside.bytes);
    bool present = false;
    std::u16string name = text_of(*salvaged.find(u""), kPrinterName, present);
    // A damaged name may hold anything: nothing of it drives the terminal.
    std::replace_if(name.begin(), name.end(), [](char16_t c) { return !plain_name_unit(c) && c != u','; }, u'?');
    // Quotes the recovered name when one is readable, and otherwise names the file.
    which = present && !name.empty() ? which + " \"" + utf16_to_utf8(name) + "\"" : "the " + which + " in " + host;
  }
  const std::string where = aside.bad_line > 0 ? " (line " + std::to_string(aside.bad_line) + ")" : "";
  std::fprintf(stderr, "melvplat: the spooler's record of %s is damaged%s; set aside as %s\n", which.c_str(),
               where.c_str(), aside.file.c_str());
  return true;
}

bool is_administrator() { return acting_as_administrator.load() || thread_identity().administrator; }

void act_as_administrator(bool on) { acting_as_administrator = on; }

std::string printer_file(std::u16string_view name) {
  return store::store_folder("spooler/printers") + "/" + store::file_name_for(name, kPrinterExtension);
}

std::string driver_file(std::u16string_view name) {
  return store::store_folder("spooler/drivers") + "/" + store::file_name_for(name, ".driver");
}

std::u16string driver_folder() { return settings()->system_folder() + u"\\spool\\drivers\\x64"; }

// Halves the byte count, dropping any odd trailing byte, and cuts at the first NUL. For example,
// the bytes A 0 B 0 0 0 give 3 units and "AB". `present` is true even when the text is empty.
std::u16string text_of(const store::Key &key, std::u16string_view name, bool &present) {
  const store::Value *value = key.find_value(name);
  present = value != nullptr && (value->type == REG_SZ || value->type == REG_EXPAND_SZ);
  if (!present) return {};
  std::u16string text(value->data.size() / 2, u'\0');
  std::memcpy(text.data(), value->data.data(), text.size() * 2);
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

DWORD number_of(const store::Key &key, std::u16string_view name) {
  const store::Value *value = key.find_value(name);
  DWORD number = 0;
  // The type is not checked; any value that is not exactly 4 bytes reads as 0.
  if (value != nullptr && value->data.size() == sizeof number) std::memcpy(&number, value->data.data(), sizeof number);
  return number;
}

const store::Value *stored_devmode(const store::Key &root) {
  const store::Value *devmode = root.find_value(kDevMode);
  // When the raw-devmode fault is active, the stored value is returned without checks.
  if (devmode == nullptr || fault(PLAT_FAULT_SPOOLER_RAW_DEVMODE) != 0) return devmode;
  constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  const std::string &bytes = devmode->data;
  if (bytes.size() < kSizesEnd) return nullptr;
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // Accepts the value only if dmSize covers at least dmSize and dmDriverExtra, and dmSize +
  // dmDriverExtra fits in the stored bytes. For example, dmSize 220 with 200 stored bytes gives
  // null.
  return size >= kSizesEnd && size_t{size} + extra <= bytes.size() ? devmode : nullptr;
}

// Host-order UTF-16 plus a 2-byte NUL, so "AB" becomes 6 bytes; text_of reads this back.
std::string sz_bytes(std::u16string_view text) {
  std::string bytes(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  bytes.append(2, '\0');
  return bytes;
}

// Host byte order, matching the memcpy in number_of.
std::string dword_bytes(DWORD value) { return std::string(reinterpret_cast<const char *>(&value), sizeof value); }

bool valid_printer_name(std::u16string_view name) {
  return !name.empty() && name.size() <= MAX_PRINTER_NAME && std::all_of(name.begin(), name.end(), plain_name_unit);
}

bool valid_server_name(std::u16string_view server) {
  // Needs two leading backslashes and at least one unit after them, and that rest must be a valid
  // printer name.
  return server.size() > 2 && server.starts_with(u"\\\\") && valid_printer_name(server.substr(2));
}

bool valid_local_printer_name(std::u16string_view name) {
  constexpr std::u16string_view kCsr = u"\\\\CSR|";
  // Only a prefix that matches "\\CSR|" after case folding takes the special path; everything else
  // is an ordinary name.
  if (name.size() <= kCsr.size() || fold_upper(name.substr(0, kCsr.size())) != kCsr) return valid_printer_name(name);
  const std::u16string_view rest = name.substr(kCsr.size());
  if (valid_printer_name(rest)) return true;
  // Searching from index 2 skips the server's leading backslashes. For example, "\\host\P1" splits
  // into "\\host" and "P1". The whole-length limit is applied only in this form.
  const size_t slash = rest.find(u'\\', 2);
  return slash != std::u16string_view::npos && valid_server_name(rest.substr(0, slash)) &&
         valid_printer_name(rest.substr(slash + 1)) && name.size() <= MAX_PRINTER_NAME;
}

bool handle_of(HANDLE printer, PrinterHandle &out) {
  const auto *object = static_cast<const PrinterHandle *>(PlatHandleObject(printer, PLAT_HANDLE_PRINTER));
  if (object == nullptr) return false;
  // The caller gets its own copy of the handle's state.
  out = *object;
  return true;
}

bool printer_of(HANDLE printer, PrinterHandle &handle, store::HivePtr &hive, DWORD &error) {
  // Server handles carry no printer record.
  if (!handle_of(printer, handle) || handle.server) {
    error = ERROR_INVALID_HANDLE;
    return false;
  }
  bool exists = false;
  if (!load_printer(handle.host, hive, exists, error)) return false;
  bool present = false;
  if (!exists) {
    error = missing_record_error(handle.host, ERROR_PRINTER_DELETED);
    return false;
  }
  // A record whose id differs from the handle's id is treated as a deleted printer.
  if (text_of(*hive->find(u""), kId, present) != handle.id) {
    error = ERROR_PRINTER_DELETED;
    return false;
  }
  return true;
}

HANDLE new_handle(PrinterHandle handle) {
  auto *object = new PrinterHandle(std::move(handle));
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_PRINTER, object, destroy_handle);
  // When the table refuses the object, the object is freed here and null is returned. Otherwise
  // destroy_handle owns it.
  if (h == nullptr) delete object;
  return h;
}

bool can_administer(const PrinterHandle &handle) {
  // Either the printer or the server administer right is enough.
  return (handle.rights & (PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER)) != 0;
}

std::u16string port_folder(const store::Key &printer_root) {
  bool present = false;
  const std::u16string port = text_of(printer_root, kPortName, present);
  PlatformPath path;
  DWORD ignored = 0;
  // A port name that parses as a platform path is used directly. Otherwise a folder under
  // spool\ports named after the printer's file stem is used.
  if (present && parse_platform_path(port, path, ignored)) return path.text();
  const std::string stem = store::file_name_for(text_of(printer_root, kPrinterName, present), "");
  return settings()->system_folder() + u"\\spool\\ports\\" + utf8_to_utf16(stem);
}

bool load_printer(const std::string &host, store::HivePtr &hive, bool &exists, DWORD &error) {
  return load_record(host, "printer", hive, exists, error);
}

bool load_driver(std::u16string_view name, store::HivePtr &hive, bool &exists, DWORD &error) {
  return load_record(driver_file(name), "driver", hive, exists, error);
}

DWORD missing_record_error(const std::string &host, DWORD otherwise) {
  // A leftover damaged copy turns "missing" into ERROR_BADDB.
  return ::access(store::damaged_name(host).c_str(), F_OK) == 0 ? static_cast<DWORD>(ERROR_BADDB) : otherwise;
}

bool is_handles_printer(const store::Hive &hive, bool exists, const PrinterHandle &handle, DWORD &error) {
  bool present = false;
  if (exists && text_of(*hive.find(u""), kId, present) == handle.id) return true;
  error = exists ? ERROR_PRINTER_DELETED : missing_record_error(handle.host, ERROR_PRINTER_DELETED);
  return false;
}

bool list_printers(std::vector<store::HivePtr> &out, DWORD &error) {
  out.clear();
  const std::string folder = store::store_folder("spooler/printers");
  DIR *dir = ::opendir(folder.c_str());
  // No printer folder means an empty list and success.
  if (dir == nullptr) return true;  // no printer was ever added
  std::vector<std::string> files;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > kPrinterExtension.size() && name.ends_with(kPrinterExtension) && name[0] != '~')
      files.emplace_back(name);
  }
  ::closedir(dir);
  std::vector<std::pair<std::u16string, store::HivePtr>> printers;
  for (const std::string &file : files) {
    store::HivePtr hive;
    bool exists = false;
    if (!load_printer(folder + "/" + file, hive, exists, error)) {
      // Any other error returns false with `out` already cleared.
      if (error == ERROR_BADDB || error == ERROR_CANTREAD) continue;  // damaged: the others stay listed
      return false;
    }
    bool present = false;
    if (exists) printers.emplace_back(store::fold_key(text_of(*hive->find(u""), kPrinterName, present)), hive);
  }
  // Sorting by the folded name gives the same order whatever the names' case.
  std::sort(printers.begin(), printers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (auto &p : printers) out.push_back(std::move(p.second));
  return true;
}

}  // namespace plat::spool
