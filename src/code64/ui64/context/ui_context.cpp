// The UI's context opener and release over the settings library's.
#include "ui64/context/ui_context.hpp"

#include <atomic>

#include "core/font_items.hpp"
#include "core/printer_strings.hpp"
#include "plat/version.h"
#include "ui64/refresh/page_refresh.hpp"

namespace {

// Only the value 1 counts as running, since Create compares with exactly 1. The atomic lets a
// store and a load on different threads go without a lock.
std::atomic<int> gSetupInProgress{0};

// Shared body of the four open forms. They differ only in which of flags, extra and driverInfo
// they fill. The printer handle goes in as both handle arguments, with a null name.
SettingsContext *Create(HANDLE printer, uint32_t flags, uint32_t mode, uint32_t extra,
                        const PRINTER_INFO_2W *printerInfo, const DRIVER_INFO_3W *driverInfo) {
  // Any stored value other than 1, not only 0, leaves the mode word as the caller gave it.
  if (UiGetSetupInProgress() == 1) mode |= kModeSkipUserFolders;
  return CfgCreateContext(printer, printer, nullptr, flags, mode, extra, printerInfo, driverInfo);
}

}  // namespace

int UiGetSetupInProgress() { return gSetupInProgress.load(); }

void UiSetSetupInProgress(int value) { gSetupInProgress.store(value); }

SettingsContext *UiOpenContextForPrinter(HANDLE printer, uint32_t mode, const PRINTER_INFO_2W *printerInfo) {
  return Create(printer, 0, mode, 0, printerInfo, nullptr);
}

SettingsContext *UiOpenContextWithInfo(HANDLE printer, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                                       const DRIVER_INFO_3W *driverInfo) {
  return Create(printer, 0, mode, 0, printerInfo, driverInfo);
}

// A null context comes back as null untouched. Only a non-null context without a description is
// destroyed, so after a null answer the caller must not use the pointer it passed in.
SettingsContext *UiKeepIfUsable(SettingsContext *context) {
  if (context && !context->description) {
    UiReleaseContextAs(context, kReleaseDestroy);
    return nullptr;
  }
  return context;
}

SettingsContext *UiOpenContext(HANDLE printer, uint32_t flags, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                               const DRIVER_INFO_3W *driverInfo) {
  return Create(printer, flags, mode, 0, printerInfo, driverInfo);
}

SettingsContext *UiOpenContextFlags(HANDLE printer, uint32_t mode, uint32_t extra,
                                    const PRINTER_INFO_2W *printerInfo, const DRIVER_INFO_3W *driverInfo) {
  return Create(printer, 0, mode, extra, printerInfo, driverInfo);
}

// Page resources go first, while the context is still whole. The context is then parked with
// kReleasePark rather than destroyed.
void UiReleaseContext(SettingsContext *context) {
  UiReleasePageResources(context);
  CfgDestroyContext(context, kReleasePark);
}

void UiReleaseContextAs(SettingsContext *context, int releaseKind) {
  UiReleasePageResources(context);
  // No step of the UI takes the font blocks a release of kind 1 leaves to
  // its caller: freed here rather than lost.
  if (context && releaseKind == kReleaseKeepFonts) PerFreeFontItems(context);
  CfgDestroyContext(context, releaseKind);
}

uint32_t UiGetTickCount() { return CfgGetTickCount(); }

const char16_t *UiGetPrinterDisplayName(SettingsContext *context) { return CfgGetPrinterName(context); }

const char16_t *UiGetPrinterDisplayNameFrom(SettingsContext *context, const PRINTER_INFO_2W *info) {
  return CfgGetPrinterNameFrom(context, info);
}

const char16_t *UiGetBatchInstallDoneKey() { return u"BatchInstallDone"; }

// Answers 1 whatever happens. With a null buffer or a zero capacity nothing is written at all.
int UiGetWindowsDirectory(char16_t *buffer, uint32_t capacity) {
  if (buffer && capacity) {
    // Terminated before the call, so the buffer holds a valid empty text even before
    // GetSystemWindowsDirectoryW writes.
    buffer[0] = 0;
    GetSystemWindowsDirectoryW(buffer, capacity);
  }
  return 1;
}
