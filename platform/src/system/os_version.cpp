// The system's version, its version tests and its folders, from the settings.
#include <algorithm>
#include <cstring>
#include <string>

#include "plat/errors.h"
#include "plat/version.h"
#include "stores/platform_ini.hpp"

namespace {

// The version the settings describe, as the extended record holds it.
OSVERSIONINFOEXW system_version() {
  // Built afresh from the settings on each call; the service pack fields stay zero, and the suite
  // mask holds only the terminal bit or nothing.
  const auto s = plat::settings();
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = s->version_major;
  v.dwMinorVersion = s->version_minor;
  v.dwBuildNumber = s->build_number;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.wSuiteMask = s->terminal_server ? VER_SUITE_TERMINAL : 0;
  v.wProductType = s->product_type;
  return v;
}

// The 3-bit condition of one type bit (its bit number times 3 up).
BYTE condition_of(ULONGLONG mask, DWORD type_bit) {
  // type_bit is expected to be a single bit: its index i picks mask bits 3i to 3i+2, so a type bit
  // of 0x4 (index 2) reads bits 6 to 8.
  const int index = __builtin_ctz(type_bit);
  return static_cast<BYTE>((mask >> (3 * index)) & 7);
}

// -1, 0 or 1 as `have` is below, equal to or above `want`.
int compare(ULONGLONG have, ULONGLONG want) { return have < want ? -1 : (have > want ? 1 : 0); }

bool holds(BYTE condition, int order) {
  switch (condition) {
    case VER_EQUAL:
      return order == 0;
    case VER_GREATER:
      return order > 0;
    case VER_GREATER_EQUAL:
      return order >= 0;
    case VER_LESS:
      return order < 0;
    case VER_LESS_EQUAL:
      return order <= 0;
    default:
      return false;
  }
}

// Accepts only the comparison codes, so an unset slot of 0 makes VerifyVersionInfoW fail with
// ERROR_BAD_ARGUMENTS.
bool is_comparison(BYTE condition) { return condition >= VER_EQUAL && condition <= VER_LESS_EQUAL; }

// One field of the version that a type bit tests.
struct VersionField {
  DWORD type_bit;
  ULONGLONG (*read)(const OSVERSIONINFOEXW &);
};

// Major, minor and service pack: one version, highest part first.
constexpr VersionField kVersionParts[] = {
    {VER_MAJORVERSION, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.dwMajorVersion; }},
    {VER_MINORVERSION, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.dwMinorVersion; }},
    {VER_SERVICEPACKMAJOR, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.wServicePackMajor; }},
    {VER_SERVICEPACKMINOR, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.wServicePackMinor; }},
};

// Fields compared on their own.
constexpr VersionField kSingleFields[] = {
    {VER_BUILDNUMBER, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.dwBuildNumber; }},
    {VER_PLATFORMID, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.dwPlatformId; }},
    {VER_PRODUCT_TYPE, [](const OSVERSIONINFOEXW &v) -> ULONGLONG { return v.wProductType; }},
};

// Type bits outside this set are dropped by VerSetConditionMask, and VerifyVersionInfoW needs at
// least one of them.
constexpr DWORD kKnownTypes = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                              VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;

// Copies a folder path into the caller's buffer by the folder calls' rules.
UINT copy_folder(const std::u16string &folder, LPWSTR buffer, UINT size) {
  // With a null buffer or one too small for the path plus terminator, nothing is copied and the
  // needed size with terminator is returned, else the length without it: a 10-character folder
  // gives 11 for size 10, and 10 after copying for size 11.
  if (buffer == nullptr || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = u'\0';
  return static_cast<UINT>(folder.size());
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (lpVersionInformation == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  // Only the basic and extended record sizes are accepted; every other size fails.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) return fail(ERROR_INSUFFICIENT_BUFFER);
  const OSVERSIONINFOEXW v = system_version();
  // Copies only the caller's size, so a basic record gets the leading fields the two records
  // share; the copy writes the extended size, hence the size field is put back.
  std::memcpy(lpVersionInformation, &v, size);
  lpVersionInformation->dwOSVersionInfoSize = size;
  return TRUE;
}

PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD dwTypeBitMask, BYTE dwConditionMask) {
  // Only the low three bits count; a condition of 0 returns the mask unchanged instead of clearing
  // slots.
  const ULONGLONG condition = dwConditionMask & 7u;
  if (condition == 0) return ConditionMask;
  // Visits each known type bit set, lowest first (bits &= bits - 1 clears it), and overwrites its
  // 3-bit slot; type bits 0x3 with condition 3 set the slots at shifts 0 and 3.
  for (DWORD bits = dwTypeBitMask & kKnownTypes; bits != 0; bits &= bits - 1) {
    const int shift = 3 * __builtin_ctz(bits);
    ConditionMask = (ConditionMask & ~(ULONGLONG{7} << shift)) | (condition << shift);
  }
  return ConditionMask;
}

PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                       ULONGLONG dwlConditionMask) {
  if (lpVersionInformation == nullptr || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW) ||
      (dwTypeMask & kKnownTypes) == 0)
    return fail(ERROR_BAD_ARGUMENTS);
  const OSVERSIONINFOEXW &want = *lpVersionInformation;
  const OSVERSIONINFOEXW have = system_version();
  bool passed = true;

  // The version parts: the first difference decides, under the condition of
  // the highest part named.
  BYTE version_condition = 0;
  int version_order = 0;
  // Parts go highest first: the condition is the first named part's and the order is the first
  // difference. Wanting 6.2 with GREATER_EQUAL on the major, a 6.1 system gives order -1 and
  // fails; 7.0 gives 1 and passes.
  for (const VersionField &part : kVersionParts) {
    if ((dwTypeMask & part.type_bit) == 0) continue;
    const BYTE condition = condition_of(dwlConditionMask, part.type_bit);
    // Lower parts' conditions are otherwise unused but must still be comparison codes.
    if (!is_comparison(condition)) return fail(ERROR_BAD_ARGUMENTS);
    if (version_condition == 0) version_condition = condition;
    if (version_order == 0) version_order = compare(part.read(have), part.read(want));
  }
  if (version_condition != 0) passed = holds(version_condition, version_order);

  for (const VersionField &field : kSingleFields) {
    if ((dwTypeMask & field.type_bit) == 0) continue;
    const BYTE condition = condition_of(dwlConditionMask, field.type_bit);
    // An invalid condition fails the call with ERROR_BAD_ARGUMENTS even when an earlier test
    // already failed.
    if (!is_comparison(condition)) return fail(ERROR_BAD_ARGUMENTS);
    passed = passed && holds(condition, compare(field.read(have), field.read(want)));
  }

  if ((dwTypeMask & VER_SUITENAME) != 0) {
    const BYTE condition = condition_of(dwlConditionMask, VER_SUITENAME);
    const WORD wanted = want.wSuiteMask;
    // VER_AND needs every wanted suite bit, VER_OR at least one; an empty wanted mask passes AND
    // and fails OR.
    if (condition == VER_AND)
      passed = passed && (have.wSuiteMask & wanted) == wanted;
    else if (condition == VER_OR)
      passed = passed && (have.wSuiteMask & wanted) != 0;
    else
      return fail(ERROR_BAD_ARGUMENTS);
  }
  if (!passed) return fail(ERROR_OLD_WIN_VERSION);
  return TRUE;
}

PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return copy_folder(plat::settings()->system_folder(), lpBuffer, uSize);
}

PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return copy_folder(plat::settings()->windows_folder, lpBuffer, uSize);
}

PLATAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return GetWindowsDirectoryW(lpBuffer, uSize);
}

}  // extern "C"
