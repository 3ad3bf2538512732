// The driver directory, the process's PATH and the output library's path.
#include "gr64/output_path.hpp"

#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/environment.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "plat/version.h"

namespace {

constexpr size_t kLocalPathChars = 4096;  // PATH work on the stack below this
constexpr char16_t kPathSeparator = u';';
constexpr const char16_t *kPathVariable = u"PATH";

LPCWSTR Wide(const char16_t *text) { return reinterpret_cast<LPCWSTR>(text); }

// The printer driver's DRIVER_INFO_2 in a pool block (GrPoolFree), or null.
DRIVER_INFO_2W *DriverInfo(DriverPdev *device, HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto *info = static_cast<DRIVER_INFO_2W *>(GrPoolAlloc(device->state.pool, needed));
  if (info == nullptr) return nullptr;
  if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    GrPoolFree(device->state.pool, info);
    return nullptr;
  }
  return info;
}

// The directory of the driver's file into `path`, or false: a driver path
// longer than the limit or without a backslash names no directory.
bool DriverDirectory(DriverPdev *device, HANDLE printer, char16_t *path) {
  DRIVER_INFO_2W *info = DriverInfo(device, printer);
  if (info == nullptr) return false;
  const auto *driver = reinterpret_cast<const char16_t *>(info->pDriverPath);
  const size_t length = GrWideStrLen(driver);
  bool found = driver != nullptr && length <= kGrDriverPathLimit;
  if (found) {
    std::memcpy(path, driver, (length + 1) * sizeof(char16_t));
    char16_t *slash = nullptr;
    for (char16_t *p = path; *p != 0; ++p)
      if (*p == u'\\') slash = p;
    found = slash != nullptr;
    if (found) *slash = 0;
  }
  GrPoolFree(device->state.pool, info);
  return found;
}

// Whether one of the ';'-separated elements of `list` is `directory`,
// without regard to case.
bool HasElement(const char16_t *list, const char16_t *directory, size_t directoryLength) {
  char16_t element[kGrPathChars];
  const char16_t *start = list;
  for (;;) {
    const char16_t *end = start;
    while (*end != 0 && *end != kPathSeparator) ++end;
    const auto length = static_cast<size_t>(end - start);
    if (length == directoryLength) {
      std::memcpy(element, start, length * sizeof(char16_t));
      element[length] = 0;
      if (lstrcmpiW(Wide(element), Wide(directory)) == 0) return true;
    }
    if (*end == 0) return false;
    start = end + 1;
  }
}

// Appends the directory to PATH unless PATH holds it already.
void AddToPath(DriverPdev *device, const char16_t *directory) {
  const size_t directoryLength = GrWideStrLen(directory);
  // With its terminator; 0 when PATH is not set.
  const DWORD pathSize = GetEnvironmentVariableW(kPathVariable, nullptr, 0);
  const size_t needed = pathSize + 1 + directoryLength + (pathSize == 0 ? 1 : 0);
  char16_t local[kLocalPathChars];
  char16_t *buffer = local;
  if (needed > kLocalPathChars) {
    buffer = static_cast<char16_t *>(GrPoolAlloc(device->state.pool, needed * sizeof(char16_t)));
    if (buffer == nullptr) return;
  }
  size_t length = 0;
  buffer[0] = 0;
  if (pathSize != 0) {
    length = GetEnvironmentVariableW(kPathVariable, reinterpret_cast<LPWSTR>(buffer), pathSize);
    if (length >= pathSize) length = SIZE_MAX;  // PATH changed between the two calls
  }
  if (length != SIZE_MAX && !HasElement(buffer, directory, directoryLength)) {
    // An empty PATH takes the directory alone.
    if (length != 0) buffer[length++] = kPathSeparator;
    std::memcpy(buffer + length, directory, (directoryLength + 1) * sizeof(char16_t));
    SetEnvironmentVariableW(kPathVariable, Wide(buffer));
  }
  if (buffer != local) GrPoolFree(device->state.pool, buffer);
}

// Appends a backslash and `name` within kGrPathChars, or false.
bool AppendName(char16_t *path, const char16_t *name) {
  const size_t length = GrWideStrLen(path), nameLength = GrWideStrLen(name);
  if (nameLength == 0 || length + 1 + nameLength + 1 > kGrPathChars) return false;
  path[length] = u'\\';
  std::memcpy(path + length + 1, name, (nameLength + 1) * sizeof(char16_t));
  return true;
}

}  // namespace

int GrGetOutputLibraryPath(DriverPdev *device, HANDLE printer, char16_t *path, int withFileName) {
  if (path == nullptr) return 0;
  path[0] = 0;
  if (device == nullptr || !DriverDirectory(device, printer, path)) {
    path[0] = 0;
    return 0;
  }
  AddToPath(device, path);
  if (withFileName && !AppendName(path, device->outputLibraryName)) {
    path[0] = 0;
    return 0;
  }
  return 1;
}

int GrBuildWindowsPath(char16_t *buffer, size_t size, const char16_t *name) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  char16_t folder[kGrPathChars];
  const UINT length = GetWindowsDirectoryW(reinterpret_cast<LPWSTR>(folder), kGrPathChars);
  if (length == 0 || length >= kGrPathChars) return 0;
  const size_t nameLength = GrWideStrLen(name);
  if (length + nameLength + 2 > size) return 0;
  std::memcpy(buffer, folder, length * sizeof(char16_t));
  buffer[length] = u'\\';
  std::memcpy(buffer + length + 1, name, nameLength * sizeof(char16_t));
  buffer[length + 1 + nameLength] = 0;
  return 1;
}
