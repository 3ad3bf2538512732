// The UI's part in settings-file transfers: the engine's messages and the
// settings text of a saved settings file.
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/language_codes.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "plat/text.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

constexpr uint32_t kSettingsTextFlags = kFileNsdSection | kFileExport;
// Flags within these are a plain save: the driver name is the section.
constexpr uint32_t kPlainSaveFlags = kFileUnfiltered | kFileExport;

// The driver name in the context's printer section until the scope ends.
class DriverNameAsSection {
 public:
  // Fetches the printer name into the work area, keeps a copy in own_, then puts the driver name
  // in its place only when the driver name is non-empty.
  explicit DriverNameAsSection(SettingsContext *context) : context_(context) {
    CfgGetPrinterName(context);
    lstrcpynW(own_, context->work->context.printerName, kPrinterNameChars);
    const char16_t *driver = CfgGetDriverName(context);
    if (driver && driver[0]) lstrcpynW(context->work->context.printerName, driver, kPrinterNameChars);
  }
  // Puts the kept printer name back, so any return from the enclosing scope leaves the printer
  // section as it was.
  ~DriverNameAsSection() { lstrcpynW(context_->work->context.printerName, own_, kPrinterNameChars); }
  // Copying is deleted so only one object restores the name, and it does so once.
  DriverNameAsSection(const DriverNameAsSection &) = delete;
  DriverNameAsSection &operator=(const DriverNameAsSection &) = delete;

 private:
  SettingsContext *context_;
  char16_t own_[kPrinterNameChars] = {};
};

}  // namespace

// A null path is shown as an empty insert, and the text id is narrowed to 16 bits for the message
// box.
void UisShowSettingsFileMessage(SettingsContext *context, uint32_t textId, const char16_t *path) {
  UiMessageBoxWithInsert(context, nullptr, static_cast<uint16_t>(textId), path ? path : u"");
}

// The hooks start zeroed, and each of the two helper calls fills in its own members after the
// message hook is set.
CoreHooks UiCoreHooks() {
  CoreHooks hooks{};
  hooks.showSettingsFileMessage = UisShowSettingsFileMessage;
  UiDevmodeMergeHooks(hooks);
  UiDeviceQueryHooks(hooks);
  return hooks;
}

int UisWriteDeviceSetupItems(const char16_t *file, const char16_t *section, SettingsContext *context) {
  char16_t key[kIniSectionChars] = {};
  constexpr uint32_t kDeviceRangeExport = kFileExport | kFileNoHeader;  // 10001-10003 left out
  // The && chain stops at the first failure: a failed header writes no items, and the second range
  // runs only after the first succeeded, so the result is 1 only when all three steps succeed.
  return PerWriteSettingsHeader(file, section, context) &&
                 PerTransferItemRange(file, kDeviceRangeExport, context, section, key, melv::item::kdmFontTableNum,
                                      melv::item::kdmLockDstResolutionBoth) &&
                 PerTransferItemRange(file, kDeviceRangeExport, context, section, key,
                                      melv::item::wdmPrintPostTray1Name, melv::item::wdmMedia16NameCharSet)
             ? 1
             : 0;
}

int UisSaveDeviceSetupItems(SettingsContext *context) {
  // The result is 0 only when the context or work area is missing; a missing language, driver file
  // or "DefaultNst" entry, or a failed write, still returns 1.
  if (!context || !context->work) return 0;
  // Copied out of the work area, whose buffers later calls rewrite.
  char16_t lang[kIniSectionChars] = {};
  char16_t driverIni[kUisPathChars] = {};
  melv::ui::CopyCut(lang, kIniSectionChars, CfgGetLanguageSection(context));
  melv::ui::CopyCut(driverIni, kUisPathChars, CfgGetDriverIniPath(context));
  if (!lang[0] || !melv::ui::IsDrivePath(driverIni)) return 1;
  char16_t file[kUisPathChars] = {};
  if (UisReadIniText(lang, u"DefaultNst", u"", file, kUisPathChars, driverIni) == 0) return 1;
  // The entry is resolved against the driver folder before it is checked again for a drive path.
  UisResolveDriverDirPath(file, kUisPathChars, context);
  if (!melv::ui::IsDrivePath(file)) return 1;
  UisWriteDeviceSetupItems(file, lang, context);
  return 1;
}

int UisExportToSettingsText(HANDLE printer, const char16_t *, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work) return 0;
  char16_t path[kIniSectionChars] = {};
  if (!CfgBuildDataDirPath(path, kIniSectionChars - 1, kSettingsTextFile, context)[0]) return 0;
  // Any flag outside the plain-save set keeps the printer's own section. For example, flags equal
  // to kFileExport alone fall through, so the driver name becomes the section for the transfer.
  if (flags & ~kPlainSaveFlags) return PerTransferSettingsSections(printer, path, flags | kSettingsTextFlags, context);
  DriverNameAsSection driver(context);
  return PerTransferSettingsSections(printer, path, flags | kSettingsTextFlags, context);
}

int UisWriteSettingsText(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context) {
  return UisExportToSettingsText(printer, file, flags, context);
}

int UisWriteSettingsFileList(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context) {
  return UisWriteSettingsText(printer, file, flags, context);
}
