// The job-control registry values of client-side-rendering printers. Other
// programs write these values under printer names; melvui only deletes
// them: the prefixed ones of printers gone, and a printer's own at the end
// of each export body.
#include <cstring>
#include <vector>

#include "plat/errors.h"
#include "plat/text.h"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/csr_cleanup.hpp"

const char16_t *const kUserJobCodeKeyNames[kUserJobCodeKeys] = {
    u"JCBillingCode", u"JCDocBoxPassword", u"JCInfo1", u"JCJobID",
    u"JCOwnerID",     u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
const char16_t *const kMachineJobCodeKeyNames[kMachineJobCodeKeys] = {u"JCDriverLanguage", u"JCDriverPDL",
                                                                      u"JCDriverVersion"};

namespace {

// "SOFTWARE\NORVE\JOBCODE\<name>".
bool JobCodeKey(char16_t *dst, const char16_t *name) {
  return melv::ui::JoinText(dst, kUisPathChars, {kJobCodeKeyRoot, name});
}

// The name as 8-bit text of the system code page begins with the prefix,
// byte for byte.
bool NameHasCsrPrefix(const char16_t *name, DWORD length) {
  char bytes[kCsrPrefixBytes * 2] = {};
  // Only the first characters count; a conversion may answer more bytes
  // than characters, never fewer than needed for the prefix to match.
  const int chars = static_cast<int>(length < kCsrPrefixBytes ? length : kCsrPrefixBytes);
  const int got = WideCharToMultiByte(CP_ACP, 0, name, chars, bytes, sizeof bytes, nullptr, nullptr);
  return got >= static_cast<int>(kCsrPrefixBytes) && std::memcmp(bytes, kCsrPrefix, kCsrPrefixBytes) == 0;
}

// The first prefixed value name of the open key into name → true; false
// when an enumeration finds none.
bool FindCsrValue(HKEY key, std::vector<char16_t> &name) {
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    const LSTATUS status = RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    // A name longer than the key's longest (written meanwhile) is skipped;
    // any other failure ends the search.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return false;
    if (NameHasCsrPrefix(name.data(), length)) return true;
  }
}

void DeleteCsrValuesOfKeys(HKEY root, const char16_t *const *names, int count) {
  for (int i = 0; i < count; ++i) {
    char16_t path[kUisPathChars] = {};
    if (!JobCodeKey(path, names[i]) || !UisDeleteCsrRegistryValues(path, root)) return;
  }
}

void DeleteNamedValueOfKeys(HKEY root, const char16_t *const *names, int count, const char16_t *printerName) {
  if (!printerName) return;
  for (int i = 0; i < count; ++i) {
    char16_t path[kUisPathChars] = {};
    if (JobCodeKey(path, names[i])) UisDeleteRegistryValue(path, root, printerName);
  }
}

}  // namespace

int UisDeleteCsrRegistryValues(const char16_t *keyPath, HKEY root) {
  HKEY key = nullptr;
  if (!keyPath || RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    longest = 0;
  }
  std::vector<char16_t> name(static_cast<size_t>(longest) + 1);
  while (FindCsrValue(key, name)) {
    if (RegDeleteValueW(key, name.data()) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return 1;
}

int UisDeleteRegistryValue(const char16_t *keyPath, HKEY root, const char16_t *valueName) {
  HKEY key = nullptr;
  if (!keyPath || !valueName || RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  const LSTATUS status = RegDeleteValueW(key, valueName);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

void UisDeleteCsrUserJobCodeValues() {
  DeleteCsrValuesOfKeys(HKEY_CURRENT_USER, kUserJobCodeKeyNames, kUserJobCodeKeys);
}

void UisDeleteCsrMachineJobCodeValues() {
  DeleteCsrValuesOfKeys(HKEY_LOCAL_MACHINE, kMachineJobCodeKeyNames, kMachineJobCodeKeys);
}

void UisDeleteUserJobCodeValues(const char16_t *printerName) {
  DeleteNamedValueOfKeys(HKEY_CURRENT_USER, kUserJobCodeKeyNames, kUserJobCodeKeys, printerName);
}

void UisDeleteMachineJobCodeValues(const char16_t *printerName) {
  DeleteNamedValueOfKeys(HKEY_LOCAL_MACHINE, kMachineJobCodeKeyNames, kMachineJobCodeKeys, printerName);
}
