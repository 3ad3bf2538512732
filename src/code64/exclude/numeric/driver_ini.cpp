// The numeric interface's keys in the driver data ini: the interface
// version the driver names and the function bits it switches on.
#include <cstring>

#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "numeric/services.hpp"
#include "plat/text.h"

namespace {

constexpr const char16_t *kApiSection = u"MELVAPI";
constexpr const char16_t *kApiVersionKey = u"MELVAPIVer";
constexpr const char16_t *kApiFlagsKey = u"MELVAPIFunc1";
constexpr int kPathChars = MAX_PATH;

// The folder part of a path, its last backslash included.
int FolderLength(const char16_t *path) {
  // Length up to and including the last backslash: "C:\drv\x.dll" gives 7, and a path without one
  // gives 0.
  int cut = 0;
  for (int i = 0; path[i]; ++i)
    if (path[i] == u'\\') cut = i + 1;
  return cut;
}

// `absent` comes back both when the ini path cannot be built and when the key is missing.
int32_t ReadKey(HANDLE printer, const char16_t *key, int32_t absent) {
  char16_t path[kPathChars];
  if (ApiGetDriverIniPath(printer, path, kPathChars) == 0) return absent;
  return static_cast<int32_t>(CfgIniReadInt(kApiSection, key, absent, path));
}

}  // namespace

// A name whose second character is ':' is used alone. Otherwise the folder of the driver path is
// put in front. Returns the length written, e.g. folder 7 plus name 8 gives 15 and needs size 16
// or more; it returns 0 and leaves the buffer empty when the path does not fit.
int ApiGetDriverIniPath(HANDLE printer, char16_t *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const char16_t *name = CfgGetConstantText(nullptr, ConstantSlot::DriverDataIniName);
  if (!name || !name[0]) return 0;
  const int nameLength = lstrlenW(name);
  int folder = 0;
  DRIVER_INFO_3W *driver = nullptr;
  if (name[1] != u':') {
    driver = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer, 3));
    if (driver && driver->pDriverPath) folder = FolderLength(driver->pDriverPath);
  }
  const bool fits = folder + nameLength < size;
  if (fits) {
    if (folder) std::memcpy(buffer, driver->pDriverPath, static_cast<size_t>(folder) * sizeof(char16_t));
    std::memcpy(buffer + folder, name, (static_cast<size_t>(nameLength) + 1) * sizeof(char16_t));
  }
  // Reached with `driver` null when the name carries a drive.
  CfgFree(driver);
  return fits ? folder + nameLength : 0;
}

int32_t ApiReadApiVersion(HANDLE printer) { return ReadKey(printer, kApiVersionKey, -1); }

uint32_t ApiReadApiFlags(HANDLE printer) { return static_cast<uint32_t>(ReadKey(printer, kApiFlagsKey, 0)); }

// The flags are read from the ini again on each call.
int ApiHasApiFlag(SettingsContext *context, uint32_t mask) {
  return context && (ApiReadApiFlags(context->printer) & mask) ? 1 : 0;
}
