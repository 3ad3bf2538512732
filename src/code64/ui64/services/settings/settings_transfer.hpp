// The UI's part in settings-file transfers: the engine's messages shown to
// the user, and the settings text brought up to date after the user saved a
// settings file from the file dialog.
#pragma once

#include <cstdint>

#include "core/hooks.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The warning box of a refused settings file: the file's path inserted,
// the active window as owner, the printer name as caption.
void UisShowSettingsFileMessage(SettingsContext *context, uint32_t textId, const char16_t *path);
// The settings library's hooks as melvui sets them when it attaches.
CoreHooks UiCoreHooks();

// The full settings-file header and the device items 10004-10434 and
// 1453-1543 (the font lists as 0) written into the section of the file,
// whose other keys stay → 1 when all were written.
int UisWriteDeviceSetupItems(const char16_t *file, const char16_t *section, SettingsContext *context);
// When "DefaultNst" of the driver data ini (section of the display
// language; the ini itself a drive path) names a default settings file,
// resolved against the driver folder: its language section gets the full
// settings-file header and the device items 10004-10434 and 1453-1543
// (the font lists as 0). → 1, also when nothing is named; 0 without a
// context. Called when a sheet closes whose device set-up is to be saved.
int UisSaveDeviceSetupItems(SettingsContext *context);

// The preset-set items of the context exported into section
// "MELVNsdSection" of "nrvflist.txt" in the settings data folder, header
// included (the flags gain 0x802). For flags with no bit outside 0x8002 the
// driver name stands in the context's printer section meanwhile. The file
// argument is not used. → the export's result; 0 when the path cannot be
// built (nothing written). No lock of its own: the caller's UI thread.
int UisWriteSettingsText(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context);
int UisExportToSettingsText(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context);
int UisWriteSettingsFileList(HANDLE printer, const char16_t *file, uint32_t flags, SettingsContext *context);
