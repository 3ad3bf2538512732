// The UI's opening and release of settings contexts: the least the UI's
// services need. A context opened while the set-up runs works on the shared
// data folder rather than the per-user one.
#pragma once

#include <cstdint>

#include "core/context.hpp"

// Process-wide: 1 while the set-up runs (the set-up sets and clears it).
int UiGetSetupInProgress();
void UiSetSetupInProgress(int value);

// CfgCreateContext with the same printer handle twice and no printer name;
// while the set-up runs the mode word gains kModeSkipUserFolders.
SettingsContext *UiOpenContext(HANDLE printer, uint32_t flags, uint32_t mode, const PRINTER_INFO_2W *printerInfo,
                               const DRIVER_INFO_3W *driverInfo);

// Release kind 0 (parked in the general cache table) or any other kind.
void UiReleaseContext(SettingsContext *context);
void UiReleaseContextAs(SettingsContext *context, int releaseKind);

