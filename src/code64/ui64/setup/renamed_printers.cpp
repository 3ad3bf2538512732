// Renamed local printers: the test and the migration of their settings.
#include "ui64/setup/renamed_printers.hpp"

#include "core/context.hpp"
#include "core/model_database.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/printer_data.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/services/settings/user_settings_files.hpp"
#include "ui64/setup/ini_sections.hpp"
#include "ui64/setup/printer_record.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/setup_mutex.hpp"

using melv::ui::EqualNoCase;

namespace {

constexpr uint32_t kClientNameBytes = 520;
constexpr uint8_t kServerTypeKeptByServer = 17;
// The default settings file applied by the migration: import flags and the
// set-up type that marks it as no set-up of the printer's own.
constexpr uint32_t kMigrationImportFlags = 16;
constexpr int kMigrationSetupType = -1;

// "MELVPrinterName" is missing or names another printer.
bool StoredNameDiffers(HANDLE printer, const char16_t *name, char16_t *stored) {
  stored[0] = 0;
  if (!UisReadPrinterNameValue(printer, stored, nullptr)) return true;
  return !EqualNoCase(stored, name);
}

// Whether the user may write the printer's data: "BidiFlag" written back as
// read (0, as every set-up gives it, when it is missing).
bool CanWritePrinterData(HANDLE printer) {
  uint32_t flag = 0;
  PerGetPrinterData(printer, &flag, sizeof flag, kBidiFlagValue);
  return PerSetPrinterDataBinary(printer, &flag, sizeof flag, kBidiFlagValue) != 0;
}

// The moves of the stored settings to the new name; the open mode works on
// the shared copies meanwhile.
void MoveSettings(SettingsContext *context, const char16_t *oldName, const char16_t *newName) {
  const uint32_t mode = context->work->context.mode;
  context->work->context.mode = mode | kModeSkipUserFolders;
  UisCopyDefaultKeys(context, 0, nullptr);
  char16_t bidiIni[kUisPathChars] = {};
  if (oldName[0] && PerGetBidiIniPath(context, bidiIni)[0])
    UisCopyIniSection(bidiIni, oldName, bidiIni, newName, kShortSectionCopyChars);
  UisApplyDriverDefaultSettings(kMigrationImportFlags, kMigrationSetupType, context);
  UisRepairUserLists(context);
  UisWriteFirstRunIni(context);
  context->work->context.mode = mode;
}

}  // namespace

int UisPrinterHasClientName(HANDLE printer) {
  if (!printer) return 0;
  char16_t name[kClientNameBytes / 2] = {};
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD status =
      GetPrinterDataW(printer, u"ClientName", &type, reinterpret_cast<BYTE *>(name), sizeof name, &needed);
  // A name longer than the buffer is not empty either.
  if (status == ERROR_MORE_DATA) return 1;
  return status == ERROR_SUCCESS && needed >= sizeof(char16_t) && name[0] ? 1 : 0;
}

int UisHasClientName(SettingsContext *context) { return context ? UisPrinterHasClientName(context->printer) : 0; }

int UisInfoIsLocalPrinter(const PRINTER_INFO_2W *info) {
  return info && !(info->pServerName && info->pServerName[0]) ? 1 : 0;
}

int UisIsLocalPrinter(HANDLE printer) {
  UisPrinterRecord record(printer, nullptr);
  return UisInfoIsLocalPrinter(record.get());
}

int UisIsRemoteServerType17(HANDLE printer, const char16_t *printerName) {
  uint8_t type = 0;
  if (!UisCanUseRemoteMgmtNoContext()) return 0;
  return UisGetRemoteServerType(printer, printerName, &type) == 1 && type == kServerTypeKeptByServer ? 1 : 0;
}

int UisIsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W *info) {
  if (!info || !info->pPrinterName || !UisInfoIsLocalPrinter(info) || UisPrinterHasClientName(printer) ||
      UisIsRemoteServerType17(printer, info->pPrinterName)) {
    return 0;
  }
  char16_t stored[kPrinterNameValueBytes / 2];
  return StoredNameDiffers(printer, info->pPrinterName, stored) ? 1 : 0;
}

int UisMigrateRenamedPrinter(SettingsContext *context, bool *moved) {
  if (!context || !context->work) return 0;
  UisPrinterRecord record(context->printer, context->work->context.printerInfoCopy);
  const PRINTER_INFO_2W *info = record.get();
  HANDLE printer = context->printer;
  // The stored name usually matches: that ends the tests at once, with no
  // mutex; a difference is looked at again under it.
  char16_t stored[kPrinterNameValueBytes / 2];
  if (!info || !info->pPrinterName || !UisInfoIsLocalPrinter(info) ||
      !StoredNameDiffers(printer, info->pPrinterName, stored) || UisPrinterHasClientName(printer) ||
      UisIsRemoteServerType17(printer, info->pPrinterName)) {
    return 0;
  }
  SetupMutexHold hold;
  if (!StoredNameDiffers(printer, info->pPrinterName, stored)) return 0;
  // A name that can never be stored would migrate at every opening.
  if (!CanWritePrinterData(printer)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (moved) *moved = true;
  MoveSettings(context, stored, info->pPrinterName);
  if (!UisStampInstall(printer, kInstallTypeSetup, kStampSharedFirst, info, context->work->context.driverInfoCopy))
    return 0;
  if (!UisWritePrinterNameValue(printer, info) || !UisWriteDriverNameValue(printer, info)) return 0;
  return 1;
}
