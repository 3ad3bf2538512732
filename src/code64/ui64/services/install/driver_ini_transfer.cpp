// The driver data ini's install list and the transfer of its values.
#include "ui64/services/install/driver_ini_transfer.hpp"

#include "core/context.hpp"
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/format.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

using melv::ui::CopyCut;

namespace {

// Default for the "NumInstallfiles" and "NstVersion" reads, so an absent key can be told apart
// from any real count or version; a key that actually holds 65535 is read as absent as well.
constexpr uint32_t kNoCount = 0xffff;
constexpr const char16_t *kDoneSection = u"BatchInstallDone";
// Copy kind and compare flag handed to CfgCopyFileFromDriverDirEx for every install-list entry.
constexpr int kCopyIfOutOfDate = 2;
constexpr int kCompareTimes = 1;

// Section and key are both "BatchInstallDone" and the default is empty, so any non-empty value
// counts as marked, whatever it says.
bool DriverIniMarkedDone(const char16_t *driverIni) {
  char16_t value[kUisPathChars] = {};
  return UisReadIniText(kDoneSection, kDoneSection, u"", value, kUisPathChars, driverIni) > 0;
}

}  // namespace

// Returns 1 on null arguments and on an absent count. A negative count wraps to a large unsigned
// value and is capped at 65534 like any other oversized count. For example, "NumInstallfiles=3"
// reads the keys "Installfiles1" to "Installfiles3".
int UisInstallListedFiles(const char16_t *driverIni, const char16_t *section, SettingsContext *context) {
  if (!driverIni || !section) return 1;
  uint32_t count = CfgIniReadInt(section, u"NumInstallfiles", static_cast<int32_t>(kNoCount), driverIni);
  if (count == kNoCount) return 1;
  if (count > kMaxInstallFiles) count = kMaxInstallFiles;
  for (uint32_t n = 1; n <= count; ++n) {
    char16_t key[32];
    char16_t target[kUisPathChars] = {};
    // A 32-character key holds "Installfiles" plus the at most five digits that n reaches under
    // the cap.
    wsprintfW(key, u"Installfiles%u", n);
    if (UisReadIniText(section, key, u"", target, kUisPathChars, driverIni) == 0) continue;
    if (!UisExpandPathPlain(target, kUisPathChars, context)) continue;
    // The copy's result is ignored, so one failed entry does not stop the rest of the list.
    CfgCopyFileFromDriverDirEx(target, nullptr, kCopyIfOutOfDate, context, kCompareTimes);
  }
  return 1;
}

// Null file or context answers 1 without touching *missing, and a version that is present never
// clears it. For example, 305 against the driver's 399 gives major 3 on both sides and returns 0,
// while 305 against 410 returns 1.
int UisIsNstVersionOtherMajor(const char16_t *file, const void *, int *missing, SettingsContext *context) {
  if (!file || !context) return 1;
  char16_t lang[kIniSectionChars] = {};
  CopyCut(lang, kIniSectionChars, CfgGetLanguageSection(context));
  const uint32_t version = CfgIniReadInt(lang, u"NstVersion", static_cast<int32_t>(kNoCount), file);
  if (version == kNoCount) {
    if (missing) *missing = 1;
    return 1;
  }
  const auto own = static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::SettingsFileVersion));
  return version / 100 != own / 100 ? 1 : 0;
}

// Returns 0 only without a context or work area. When either ini path is empty, it returns 1
// without copying anything.
int UisTransferDriverIniValues(HANDLE printer, SettingsContext *context, int versionOnly, int target,
                               const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  if (!context || !context->work) return 0;
  char16_t source[kUisPathChars] = {};
  char16_t targetIni[kUisPathChars] = {};
  CopyCut(source, kUisPathChars, UisGetDriverIniPathFor(context, driver));
  // Only target 1 selects the context's ini; 0 and every other value build the path from the
  // printer handle.
  if (target == kTransferToContextIni) {
    CopyCut(targetIni, kUisPathChars, CfgGetPrinterIniPath(context));
  } else {
    UisBuildPrinterIniPathByHandle(targetIni, kUisPathChars, 0, printer, info);
  }
  if (!source[0] || !targetIni[0]) return 1;
  if (versionOnly) {
    UisCopyNstVersion(targetIni, source, context);
  } else {
    UisCopyDefaultUserLists(targetIni, source, context);
  }
  UisCopyPrinterInformation(u"PrinterInformation", targetIni, source);
  UisCopyDefaultFreeSizes(targetIni, source, context, driver, 1);
  return 1;
}

// The done check below applies only when this call opened the context itself. A caller that passes
// a context always gets the transfer, even with versionOnly.
int UisCopyDriverIniToPrinterIni(HANDLE printer, const void *, int versionOnly, SettingsContext *context,
                                 int target, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  SettingsContext *own = nullptr;
  if (!context) {
    own = UiOpenContext(printer, 0, kModeUi, info, driver);
    if (!own) return 0;
  }
  SettingsContext *used = context ? context : own;
  CfgLockTseMutex(used);
  int result = 1;
  char16_t driverIni[kUisPathChars] = {};
  CopyCut(driverIni, kUisPathChars, UisGetDriverIniPathFor(used, driver));
  // A transfer of the version alone runs once per driver data ini.
  if (!(own && versionOnly && DriverIniMarkedDone(driverIni))) {
    // Without the transfer, result keeps its initial 1.
    result = UisTransferDriverIniValues(printer, used, versionOnly, target, info, driver);
  }
  CfgUnlockTseMutex(used);
  // The context is released after unlocking, because the unlock still goes through it.
  if (own) UiReleaseContext(own);
  return result;
}
