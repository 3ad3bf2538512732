// The driver's data files put into place at install set-up and after a
// driver update: the default settings file's combined preset and quality
// files split, the driver data ini's install list copied, and the preset
// and quality files the default settings file lists copied from the driver
// folder.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Copies the listed files (the import flags of the preset and quality
// imports, with bit 2 added; bit 0x1000 keeps copies that exist) → 1, 0
// without a context or when a buffer cannot be had. Missing files are
// skipped; copy failures do not change the answer.
//
// The driver data ini and the default settings file are each taken as they
// stand when named with a drive letter (then first refreshed from the
// driver folder's file of that name when it is newer or the copy missing),
// else from the driver folder; systems before Windows 2000 use copies in
// the system folder instead.
int UisInstallDriverDataFiles(SettingsContext *context, uint32_t flags);
int UisImportDefaultFiles(SettingsContext *context, uint32_t flags);
