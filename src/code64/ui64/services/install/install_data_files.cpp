// The driver's data files put into place (see install_data_files.hpp).
#include "ui64/services/install/install_data_files.hpp"

#include "core/driver_folder.hpp"
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/system_services.hpp"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

using melv::ui::CopyCut;
using melv::ui::IsDrivePath;
using melv::ui::TextLength;

namespace {

constexpr int kCopyIfOutOfDate = 2;

// Where a driver file named by name is used: a drive path as it stands,
// refreshed from the driver folder; else the driver folder's file, or on
// systems before Windows 2000 its copy in the system folder → false when
// the path cannot be built.
bool PlaceDriverFile(const char16_t *name, SettingsContext *context, char16_t (&out)[kUisPathChars]) {
  out[0] = 0;
  if (!name || !name[0] || TextLength(name) >= kUisPathChars) return false;
  if (IsDrivePath(name)) {
    CfgCopyFileFromDriverDir(name, nullptr, kCopyIfOutOfDate, context);
    CopyCut(out, kUisPathChars, name);
    return true;
  }
  if (!CfgIsWindows2000OrLater()) {
    CfgCopyFileToSystemDir(name, nullptr, kCopyIfOutOfDate, context);
    CfgBuildSystemPath(out, kUisPathChars, name);
    return out[0] != 0;
  }
  CopyCut(out, kUisPathChars, name);
  UisResolveDriverDirPath(out, kUisPathChars, context);
  return IsDrivePath(out);
}

}  // namespace

int UisInstallDriverDataFiles(SettingsContext *context, uint32_t flags) {
  if (!context || !context->work) return 0;
  if (!UisUnpackDefaultPresetFiles(context)) return 0;
  char16_t language[kIniSectionChars] = {};
  const char16_t *code = CfgGetLanguageSection(context);
  if (!code || TextLength(code) >= kIniSectionChars) return 1;
  CopyCut(language, kIniSectionChars, code);

  char16_t name[kUisPathChars] = {};
  CopyCut(name, kUisPathChars, CfgGetConstantText(context, ConstantSlot::DriverDataIniName));
  char16_t driverIni[kUisPathChars] = {};
  if (!PlaceDriverFile(name, context, driverIni)) return 1;
  UisInstallListedFiles(driverIni, language, context);

  char16_t defaultName[kUisPathChars] = {};
  char16_t defaultFile[kUisPathChars] = {};
  UisReadIniText(language, u"DefaultNst", u"", defaultName, kUisPathChars, driverIni);
  if (!PlaceDriverFile(defaultName, context, defaultFile)) return 1;
  PerImportPresetFiles(defaultFile, language, flags | kPresetsRefreshFiles, context, 0, nullptr);
  UisImportQualityFiles(defaultFile, language, flags | kQualityRefreshFiles, context);
  return 1;
}

int UisImportDefaultFiles(SettingsContext *context, uint32_t flags) { return UisInstallDriverDataFiles(context, flags); }
