// Install stamps: when and by which kind of set-up a per-printer ini was
// prepared. Written only on a terminal server, where they decide whether a
// user's copy is deployed or refreshed.
#include "ui64/setup/install_stamps.hpp"

#include <cwchar>

#include "core/ini_files.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/clock.h"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

namespace {

// True only when both strings end together and every character pair matches after folding A–Z to
// lower case; other characters, non-ASCII included, must match exactly.
bool LowerEqual(const char16_t *a, const char16_t *b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// Writes only the last two decimal digits, so a value of 123 gives "23".
void TwoDigits(char16_t *dst, unsigned value) {
  dst[0] = static_cast<char16_t>(u'0' + value / 10 % 10);
  dst[1] = static_cast<char16_t>(u'0' + value % 10);
}

}  // namespace

const char16_t *UisGetInstallVersion() {
  const char16_t *version = CfgGetConstantText(nullptr, ConstantSlot::DescriptionVersion);
  return version ? version : u"";
}

// The year goes in as its century and then its last two digits, giving 14 fixed-width digits, so
// dst must hold 15 characters for the terminator.
void UisFormatInstallTime(char16_t *dst) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  TwoDigits(dst, now.wYear / 100u);
  TwoDigits(dst + 2, now.wYear % 100u);
  TwoDigits(dst + 4, now.wMonth);
  TwoDigits(dst + 6, now.wDay);
  TwoDigits(dst + 8, now.wHour);
  TwoDigits(dst + 10, now.wMinute);
  TwoDigits(dst + 12, now.wSecond);
  dst[kInstallTimeChars] = 0;
}

// Fixed-width digit stamps make text order equal time order; the loop stops at the first
// difference, at a shared terminator, or after 14 characters.
int UisCompareInstallTimes(const char16_t *left, const char16_t *right) {
  for (uint32_t i = 0; i < kInstallTimeChars; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    if (!left[i]) return 0;
  }
  return 0;
}

int UisGetSetupSection(HANDLE printer, const PRINTER_INFO_2W *info, char16_t *section) {
  section[0] = 0;
  if (info) {
    // With a printer record the section is the normalised name taken from it; otherwise the name
    // is fetched through the handle.
    UisCopyNormalizedPrinterName(printer, section, static_cast<int>(kUisPathChars), info);
  } else {
    UisGetPrinterNameByHandle(printer, section, static_cast<int>(kUisPathChars));
  }
  return section[0] ? 1 : 0;
}

int UisGetStampIniPath(HANDLE printer, int target, const PRINTER_INFO_2W *info, char16_t *path) {
  // Only kStampUser selects the user's ini; any other target builds the shared ini path.
  const int mode = target == kStampUser ? 1 : 0;
  return UisBuildPrinterIniPathByHandle(path, static_cast<int>(kUisPathChars), mode, printer, info) && path[0] ? 1 : 0;
}

int UisWriteInstallVersion(const char16_t *iniPath, const char16_t *section) {
  return CfgIniWriteString(section, kDrvInstVersionKey, UisGetInstallVersion(), iniPath) ? 1 : 0;
}

int UisHasCurrentInstallVersion(const char16_t *iniPath, const char16_t *section) {
  char16_t stored[kUisPathChars];
  UisReadIniText(section, kDrvInstVersionKey, u"", stored, kUisPathChars, iniPath);
  return LowerEqual(stored, UisGetInstallVersion()) ? 1 : 0;
}

// On a machine that is not a terminal server nothing is written and the answer is still 1.
int UisStampInstall(HANDLE printer, int installType, int target, const PRINTER_INFO_2W *info,
                    const DRIVER_INFO_3W *driver) {
  if (!CfgIsTerminalServerCachedFor(printer, driver)) return 1;
  char16_t now[kInstallTimeChars + 1];
  UisFormatInstallTime(now);
  char16_t type[12];
  UisFormatNumber(type, static_cast<uint32_t>(installType));
  // The time and type are formatted before the mutex is taken, so only the ini writes run under
  // it; their own results do not change the answer.
  SetupMutexHold hold;
  char16_t path[kUisPathChars];
  char16_t section[kUisPathChars];
  if (!UisGetStampIniPath(printer, target, info, path) || !UisGetSetupSection(printer, info, section)) return 0;
  CfgIniWriteString(section, kDrvInstTimeKey, now, path);
  // Only the first shared stamp also records the first install time.
  if (target == kStampSharedFirst) CfgIniWriteString(section, kDrvFirstInstTimeKey, now, path);
  CfgIniWriteString(section, kDrvInstTypeKey, type, path);
  UisWriteInstallVersion(path, section);
  return 1;
}
