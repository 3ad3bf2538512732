// The UI's opening and release of settings contexts over the settings
// library's constructor and release, the tick source of the context cache,
// and the printer-name and folder services of the UI build. A context
// opened while the set-up runs works on the shared data folder rather than
// the per-user one.
#pragma once

#include <cstdint>

#include "core/context.hpp"

// Mode words the UI opens with.
inline constexpr uint32_t kUiModeSheet = kModeUi;          // sheets, job check, upgrade, events
inline constexpr uint32_t kUiModeMergeWithoutUi = 0x2000000;  // extra word: the caller's fMode
inline constexpr uint32_t kUiModeCapabilities = 0x1000000;    // device-capability queries

// Process-wide: 1 while the set-up runs (the set-up sets and clears it).
int UiGetSetupInProgress();
void UiSetSetupInProgress(int value);

// The four open forms. Each passes the printer handle twice and no name to
// CfgCreateContext; while the set-up runs the mode word gains
// kModeSkipUserFolders. The null of a failed open is passed on.
// Flag word 0, extra word 0, no DRIVER_INFO_3.
SettingsContext *UiOpenContextForPrinter(HANDLE printer, uint32_t mode, const PRINTER_INFO_2W *printerInfo);
// Flag word 0, extra word 0.
SettingsContext *UiOpenContextWithInfo(HANDLE printer, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                                       const DRIVER_INFO_3W *driverInfo);
// The flag word given (the conversion and set-up steps), extra word 0.
SettingsContext *UiOpenContext(HANDLE printer, uint32_t flags, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                               const DRIVER_INFO_3W *driverInfo);
// The extra word given (the merge without UI passes the caller's fMode).
SettingsContext *UiOpenContextFlags(HANDLE printer, uint32_t mode, uint32_t extra,
                                    const PRINTER_INFO_2W *printerInfo, const DRIVER_INFO_3W *driverInfo);

// A context is usable only with a compiled description: one without it is
// destroyed at once (kReleaseDestroy) and null answered.
SettingsContext *UiKeepIfUsable(SettingsContext *context);

// Release kind 0 (parked in the general cache table) or any other kind
// (kReleaseKeepFonts, kReleaseParkCaps, kReleaseDestroy).
void UiReleaseContext(SettingsContext *context);
void UiReleaseContextAs(SettingsContext *context, int releaseKind);

// The system tick count in milliseconds, which the context cache stamps
// parked contexts with.
uint32_t UiGetTickCount();

// The printer name built from the PRINTER_INFO_2 copy the context keeps, or
// from a given record; the first-run ini's section name.
const char16_t *UiGetPrinterDisplayName(SettingsContext *context);
const char16_t *UiGetPrinterDisplayNameFrom(SettingsContext *context, const PRINTER_INFO_2W *info);
// The value name "BatchInstallDone".
const char16_t *UiGetBatchInstallDoneKey();
// The system Windows directory into the buffer (cut to fit) → 1.
int UiGetWindowsDirectory(char16_t *buffer, uint32_t capacity);
