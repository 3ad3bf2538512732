// Printers opened with a step's rights, the remote-connection test, the
// spooler-identity bracket and the set-up services of the conversion
// steps.
#include <cstring>

#include "core/model_database.hpp"
#include "plat/files.h"
#include "core/system_services.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/conversion/conversion_steps.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/driver_ini_transfer.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

// Tries each right of the zero-terminated list in turn and returns the first handle the spooler
// grants. The first success ends the search, so the list's order decides which rights the handle
// carries. A null name or list, or a list whose every right is refused, gives null.
HANDLE UiOpenPrinterTrying(const char16_t *printerName, const DWORD *rights) {
  if (!printerName || !rights) return nullptr;
  for (; *rights; ++rights) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, *rights};
    HANDLE printer = nullptr;
    if (OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return printer;
  }
  return nullptr;
}

// Answers 0 both for a local printer and for one that won't open with read rights. The handle is
// closed before the answer is returned.
int UiIsPrinterOnServer(const char16_t *printerName) {
  HANDLE printer = UiOpenPrinterTrying(printerName, kRightsReadOnly);
  if (!printer) return 0;
  const int remote = CfgIsRemoteConnection(printer) ? 1 : 0;
  ClosePrinter(printer);
  return remote;
}

HANDLE UiRevertToPrinterSelf() { return RevertToPrinterSelf(); }

// A null token, which is what a failed revert returns, is skipped. A bracket whose revert failed
// therefore ends without impersonating.
void UiImpersonatePrinterClient(HANDLE token) {
  if (token) ImpersonatePrinterClient(token);
}

UiOpenedPrinter::UiOpenedPrinter(const char16_t *printerName, const DWORD *rights)
    : printer_(UiOpenPrinterTrying(printerName, rights)) {}

// The records are freed before the handle is closed.
UiOpenedPrinter::~UiOpenedPrinter() {
  free_records();
  if (printer_) ClosePrinter(printer_);
}

// The old handle is closed only after the new open has succeeded. A failed reopen leaves the
// object holding the printer it had.
bool UiOpenedPrinter::reopen(const char16_t *printerName, const DWORD *rights) {
  HANDLE other = UiOpenPrinterTrying(printerName, rights);
  if (!other) return false;
  if (printer_) ClosePrinter(printer_);
  printer_ = other;
  return true;
}

void UiOpenedPrinter::free_records() {
  CfgFree(printerInfo_);
  CfgFree(driverInfo_);
  printerInfo_ = nullptr;
  driverInfo_ = nullptr;
}

// Each call frees the records of the call before. Success rests on the level-2 printer record
// alone: the level-3 driver record may stay null, so callers check driver_info() themselves.
bool UiOpenedPrinter::fetch_records() {
  free_records();
  if (!printer_) return false;
  printerInfo_ = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer_, 2));
  driverInfo_ = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer_, 3));
  return printerInfo_ != nullptr;
}

// The flag is set back to 0 at destruction, not to the value it had before. An inner object
// therefore clears it for an outer one that is still alive.
UiSetupInProgress::UiSetupInProgress() { UiSetSetupInProgress(1); }
UiSetupInProgress::~UiSetupInProgress() { UiSetSetupInProgress(0); }

void UiHeldContext::release() {
  if (context_) UiReleaseContext(context_);
  context_ = nullptr;
}

// Case-sensitive search for "\Client" anywhere in the name. For example, "\\srv\Client3" gives 1.
int UiNameHasClientPart(const char16_t *printerName) {
  static constexpr char16_t kClient[] = u"\\Client";
  constexpr size_t kClientChars = sizeof kClient / sizeof kClient[0] - 1;
  if (!printerName) return 0;
  for (const char16_t *at = printerName; *at; ++at) {
    size_t n = 0;
    while (n < kClientChars && at[n] == kClient[n]) ++n;
    if (n == kClientChars) return 1;
  }
  return 0;
}

int UiDriverDefaultStampMode(const char16_t *printerName, uint8_t serverType) {
  constexpr uint8_t kServerTypeClientOnly = 17;
  // A name with a client part, or the type the code names client-only, gives kStampShared; every
  // other printer gives kStampSharedFirst.
  return UiNameHasClientPart(printerName) || serverType == kServerTypeClientOnly ? kStampShared : kStampSharedFirst;
}

// Gives 1 only when the driver ini is on disk and holds batch presets for this printer. A null
// name, a null or empty path, or an absent file gives 0.
int UisDriverIniHasBatchPresets(const char16_t *printerName, SettingsContext *context) {
  const char16_t *driverIni = UisGetDriverIniPathFor(context, nullptr);
  if (!printerName || !driverIni || !driverIni[0]) return 0;
  if (GetFileAttributesW(driverIni) == INVALID_FILE_ATTRIBUTES) return 0;
  return UisHasNoBatchPresets(driverIni, printerName) ? 0 : 1;
}

int UisSystemIniHasBatchPresets(HANDLE printer, const PRINTER_INFO_2W *info) {
  // The level-2 record is fetched only when the caller passes none, and only that fetched copy is
  // freed. A failed fetch gives 0.
  void *fetched = info ? nullptr : CfgGetPrinterInfo(printer, 2);
  if (fetched) info = static_cast<const PRINTER_INFO_2W *>(fetched);
  const int presets = info ? UisBatchIniHasPresets(info->pPrinterName) : 0;
  CfgFree(fetched);
  return presets;
}

int UisApplyDriverIniDefaults(HANDLE printer, SettingsContext *context, const PRINTER_INFO_2W *info,
                              const DRIVER_INFO_3W *driver) {
  return UisCopyDriverIniToPrinterIni(printer, nullptr, 1, context, kTransferToContextIni, info, driver);
}
