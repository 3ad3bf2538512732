// The UI's part in settings-file transfers: the engine's messages and the
// settings text of a saved settings file.
#include "ui64/services/settings_transfer.hpp"

#include "core/ini_files.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "plat/text.h"
#include "ui64/pending/ui_message_box.hpp"

namespace {

// ORed into every call's flags in UisExportToSettingsText, so a settings text write always carries
// kFileNsdSection and kFileExport, whatever the caller passes.
constexpr uint32_t kSettingsTextFlags = kFileNsdSection | kFileExport;
// Flags within these are a plain save: the driver name is the section.
constexpr uint32_t kPlainSaveFlags = kFileUnfiltered | kFileExport;

// The driver name in the context's printer section until the scope ends.
class DriverNameAsSection {
 public:
  // CfgGetPrinterName runs before the copy, so the name kept in own_ is whatever it leaves in
  // printerName. The driver name then takes its place.
  explicit DriverNameAsSection(SettingsContext *context) : context_(context) {
    CfgGetPrinterName(context);
    lstrcpynW(own_, context->work->context.printerName, kPrinterNameChars);
    lstrcpynW(context->work->context.printerName, CfgGetDriverName(context), kPrinterNameChars);
  }
  // Puts the kept name back when the scope ends, including on an early return. Copying is deleted
  // so that two objects can never both restore one context.
  ~DriverNameAsSection() { lstrcpynW(context_->work->context.printerName, own_, kPrinterNameChars); }
  DriverNameAsSection(const DriverNameAsSection &) = delete;
  DriverNameAsSection &operator=(const DriverNameAsSection &) = delete;

 private:
  SettingsContext *context_;
  char16_t own_[kPrinterNameChars] = {};
};

}  // namespace

// A null path is shown as empty text. The text id is cut to its low 16 bits for the message box.
void UisShowSettingsFileMessage(SettingsContext *context, uint32_t textId, const char16_t *path) {
  UiMessageBoxWithInsert(context, nullptr, static_cast<uint16_t>(textId), path ? path : u"");
}

// Only the message hook is set; every other member stays value-initialized by the braces.
CoreHooks UiCoreHooks() {
  CoreHooks hooks{};
  hooks.showSettingsFileMessage = UisShowSettingsFileMessage;
  return hooks;
}

// The file argument is not read: the target is always the settings text file of the data folder.
// Flags with any bit outside kPlainSaveFlags use the printer's own section; for example, flags ==
// kFileExport is a plain save, which is written under the driver name instead.
int UisExportToSettingsText(HANDLE printer, const char16_t *, uint32_t flags, SettingsContext *context) {
  if (!context || !context->work) return 0;
  char16_t path[kIniSectionChars] = {};
  if (!CfgBuildDataDirPath(path, kIniSectionChars - 1, kSettingsTextFile, context)[0]) return 0;
  if (flags & ~kPlainSaveFlags) return PerTransferSettingsSections(printer, path, flags | kSettingsTextFlags, context);
  DriverNameAsSection driver(context);
  return PerTransferSettingsSections(printer, path, flags | kSettingsTextFlags, context);
}

// Passes everything on unchanged, so the file argument is ignored here too.
int UisWriteSettingsText(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context) {
  return UisExportToSettingsText(printer, file, flags, context);
}

int UisWriteSettingsFileList(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context) {
  return UisWriteSettingsText(printer, file, flags, context);
}
