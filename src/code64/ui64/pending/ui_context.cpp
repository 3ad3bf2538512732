// The UI's context opener and release over the settings library's.
#include "ui64/pending/ui_context.hpp"

#include <atomic>

namespace {
// Atomic, so a context opened on any thread sees the set-up flag as last stored. Only the value 1
// counts as running.
std::atomic<int> gSetupInProgress{0};
}  // namespace

int UiGetSetupInProgress() { return gSetupInProgress.load(); }

void UiSetSetupInProgress(int value) { gSetupInProgress.store(value); }

SettingsContext *UiOpenContext(HANDLE printer, uint32_t flags, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                               const DRIVER_INFO_3W *driverInfo) {
  // A running set-up adds kModeSkipUserFolders to the caller's mode bits and keeps the others. Any
  // value but 1, for example 2, leaves the mode as given.
  if (UiGetSetupInProgress() == 1) mode |= kModeSkipUserFolders;
  return CfgCreateContext(printer, printer, nullptr, flags, mode, 0, printerInfo, driverInfo);
}

void UiReleaseContext(SettingsContext *context) { CfgDestroyContext(context, kReleasePark); }

// UiReleaseContext is this call with kReleasePark.
void UiReleaseContextAs(SettingsContext *context, int releaseKind) { CfgDestroyContext(context, releaseKind); }

