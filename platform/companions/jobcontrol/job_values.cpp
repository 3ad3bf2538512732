// The job-control store over the registry.
#include "job_values.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "plat/errors.h"
#include "plat/jobcontrol.h"
#include "plat/registry.h"
#include "plat/security.h"
#include "plat/text.h"
#include "sealing.hpp"
#include "texts.hpp"

namespace melv::jobcontrol {

namespace {

// Each code's values live under their own key below this root, with one registry value per
// connection name; the auth flags use a key of their own.
constexpr const char16_t *kRoot = u"SOFTWARE\\NORVE\\JOBCODE\\";
constexpr const char16_t *kAuthFlagsKey = u"JCAuthFlags";

// Columns in order: code, key name, machine hive, sealed, value kind, kind accepted by a get,
// digits only. Three rows are in the machine hive and five are sealed.
constexpr CodeRow kCodes[] = {
    {JC_CODE_USER_CODE, u"JCBillingCode", false, false, JC_KIND_TEXT, 111, false},
    {JC_CODE_OWNER_NAME, u"JCUserName", false, false, JC_KIND_TEXT, 112, false},
    {JC_CODE_JOB_PASSWORD, u"JCPrintPassword", false, true, JC_KIND_TEXT, 113, false},
    {JC_CODE_USER_ID, u"JCUserID", false, false, JC_KIND_TEXT, 114, false},
    {JC_CODE_DOCUMENT_NAME, u"JCJobID", false, false, JC_KIND_TEXT, 115, false},
    {JC_CODE_TEL_NUMBER, u"JCInfo1", false, false, JC_KIND_TEXT, 116, false},
    {JC_CODE_TEL_LINE, u"JCInfo2", false, false, JC_KIND_TEXT, 117, true},
    {JC_CODE_STORED_PASSWORD, u"JCDocBoxPassword", false, true, JC_KIND_TEXT, 118, false},
    {JC_CODE_AUTH_USER_NAME, u"JCOwnerID", false, true, JC_KIND_TEXT, 123, false},
    {JC_CODE_AUTH_PASSWORD, u"JCAuthPassword", false, true, JC_KIND_TEXT, 125, false},
    {JC_CODE_AUTH_NETWORK_KEY, u"JCAuthNetworkKey", false, true, JC_KIND_TEXT, 124, false},
    {JC_CODE_PDL_NAME, u"JCDriverPDL", true, false, JC_KIND_TEXT, 0, false},
    {JC_CODE_DRIVER_VERSION, u"JCDriverVersion", true, false, JC_KIND_TEXT, 0, false},
    {JC_CODE_LANGUAGE, u"JCDriverLanguage", true, false, JC_KIND_NUMBER, 0, false},
};

// A key of the store, closed when it goes.
class StoreKey {
 public:
  // A write opens the key with create, asking for query and set rights; a read only opens it for
  // query. The result is kept in error_ for the caller to check, and key_ stays null when the open
  // fails.
  StoreKey(bool machine, const char16_t *name, bool write) {
    const std::u16string path = std::u16string(kRoot) + name;
    const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    error_ = write ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                                     nullptr)
                   : RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key_);
  }
  // key_ is null after a failed open, so only a key that was really opened is closed.
  ~StoreKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // Copying is deleted so that two objects never close the same HKEY.
  StoreKey(const StoreKey &) = delete;
  StoreKey &operator=(const StoreKey &) = delete;

  LONG error() const { return error_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  LONG error_ = ERROR_SUCCESS;
};

// The value name is the connection name exactly as given. The registry compares value names
// without regard to case.
std::u16string value_name(std::u16string_view connection) { return std::u16string(connection); }

// A value's type and bytes; `present` false when missing.
DWORD read_raw(bool machine, const char16_t *key_name, std::u16string_view connection, DWORD &type, std::string &bytes,
               bool &present) {
  // present is cleared first, so every early return reports the value as missing.
  present = false;
  StoreKey key(machine, key_name, false);
  // A key that does not exist yet means no value was ever stored under it, which counts as absent
  // and not as an error.
  if (key.error() == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (key.error() != ERROR_SUCCESS) return static_cast<DWORD>(key.error());
  const std::u16string name = value_name(connection);
  DWORD size = 0;
  // The first query passes no buffer and only learns the type and size, so the second query can be
  // given a buffer of exactly that size.
  LONG r = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  bytes.assign(size, '\0');
  r = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()), &size);
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // removed meanwhile
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  // The second query can report fewer bytes than the first, so bytes is trimmed to the count
  // actually returned.
  bytes.resize(size);
  present = true;
  return ERROR_SUCCESS;
}

DWORD write_raw(bool machine, const char16_t *key_name, std::u16string_view connection, DWORD type,
                const std::string *bytes) {
  StoreKey key(machine, key_name, true);
  if (key.error() != ERROR_SUCCESS) return static_cast<DWORD>(key.error());
  const std::u16string name = value_name(connection);
  // A null bytes pointer means remove the value. A value that is already missing counts as
  // removed. The key is still opened with create first.
  if (bytes == nullptr) {
    const LONG r = RegDeleteValueW(key.get(), name.c_str());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(r);
  }
  return static_cast<DWORD>(RegSetValueExW(key.get(), name.c_str(), 0, type,
                                           reinterpret_cast<const BYTE *>(bytes->data()),
                                           static_cast<DWORD>(bytes->size())));
}

// What a sealed value is bound to: the user, the connection (folded, as the
// registry finds it) and the code.
std::string seal_context(const CodeRow &row, std::u16string_view connection) {
  WCHAR user[UNLEN + 1];
  DWORD length = UNLEN + 1;
  // If GetUserNameW fails, the user part is empty and the seal is bound to an empty name.
  std::u16string user_name = GetUserNameW(user, &length) ? std::u16string(user) : std::u16string();
  std::u16string folded(connection);
  // Both names are upper-cased because registry names match without regard to case. For example,
  // "Lab-1" and "LAB-1" reach the same value, and both build the same context.
  if (!folded.empty()) CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  if (!user_name.empty()) CharUpperBuffW(user_name.data(), static_cast<DWORD>(user_name.size()));
  // The code is part of the context, so sealed bytes copied into another code's value or another
  // connection's value fail to open.
  return "NRVJC64 sealed value 1\n" + melv::companion::to_utf8(user_name) + "\n" +
         melv::companion::to_utf8(folded) + "\n" + std::to_string(row.code);
}

}  // namespace

const CodeRow *find_code(DWORD code) {
  // A linear search that returns the first row whose code matches.
  const auto row = std::find_if(std::begin(kCodes), std::end(kCodes), [&](const CodeRow &r) { return r.code == code; });
  return row == std::end(kCodes) ? nullptr : row;
}

DWORD read_text(const CodeRow &row, std::u16string_view connection, std::u16string &text, bool &present) {
  DWORD type = 0;
  std::string bytes;
  // text is cleared before the read, so an absent or failed value leaves it empty.
  text.clear();
  if (const DWORD error = read_raw(row.machine, row.key, connection, type, bytes, present);
      error != ERROR_SUCCESS || !present)
    return error;
  if (row.secret) {
    // A sealed row must hold REG_BINARY. Any other type is treated as damaged instead of being
    // given to open_sealed.
    if (type != REG_BINARY) return ERROR_BADDB;
    return open_sealed(bytes, seal_context(row, connection), text);
  }
  // A plain row must be REG_SZ whose bytes sized_text accepts. Anything else gives ERROR_BADDB.
  if (type != REG_SZ || !melv::companion::sized_text(bytes.data(), static_cast<DWORD>(bytes.size()), text))
    return ERROR_BADDB;
  return ERROR_SUCCESS;
}

DWORD write_text(const CodeRow &row, std::u16string_view connection, std::u16string_view text) {
  // An empty text removes the value, so reading it back reports absent rather than an empty
  // string.
  if (text.empty()) return write_raw(row.machine, row.key, connection, REG_NONE, nullptr);
  std::string bytes;
  if (row.secret) {
    if (const DWORD error = seal(text, seal_context(row, connection), bytes); error != ERROR_SUCCESS) return error;
    return write_raw(row.machine, row.key, connection, REG_BINARY, &bytes);
  }
  // The UTF-16 bytes are stored with a two-byte terminator added. For example, "42" becomes 4 + 2
  // = 6 bytes of REG_SZ.
  bytes.assign(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  bytes.append(2, '\0');
  return write_raw(row.machine, row.key, connection, REG_SZ, &bytes);
}

// The value's bytes are read but never opened, so a sealed value counts as present even when its
// key can no longer open it.
DWORD has_value(const CodeRow &row, std::u16string_view connection, bool &present) {
  DWORD type = 0;
  std::string bytes;
  return read_raw(row.machine, row.key, connection, type, bytes, present);
}

// Stored as four bytes in host order as REG_DWORD. Unlike the flags, a zero is stored and does not
// remove the value.
DWORD write_number(const CodeRow &row, std::u16string_view connection, DWORD value) {
  const std::string bytes(reinterpret_cast<const char *>(&value), sizeof value);
  return write_raw(row.machine, row.key, connection, REG_DWORD, &bytes);
}

DWORD read_auth_flags(std::u16string_view connection, DWORD &flags) {
  DWORD type = 0;
  std::string bytes;
  bool present = false;
  flags = 0;
  // The flags are always stored in the user's hive. A missing value returns success with flags
  // still 0.
  if (const DWORD error = read_raw(false, kAuthFlagsKey, connection, type, bytes, present);
      error != ERROR_SUCCESS || !present)
    return error;
  // Anything other than a four-byte REG_DWORD counts as damaged.
  if (type != REG_DWORD || bytes.size() != sizeof flags) return ERROR_BADDB;
  std::memcpy(&flags, bytes.data(), sizeof flags);
  return ERROR_SUCCESS;
}

DWORD write_auth_flags(std::u16string_view connection, DWORD flags) {
  // Zero removes the value, so "no flags" and "flags 0" are the same stored state.
  if (flags == 0) return write_raw(false, kAuthFlagsKey, connection, REG_NONE, nullptr);
  const std::string bytes(reinterpret_cast<const char *>(&flags), sizeof flags);
  return write_raw(false, kAuthFlagsKey, connection, REG_DWORD, &bytes);
}

}  // namespace melv::jobcontrol
