// The preset maintenance dialog (page 1007): renaming, commenting, moving,
// deleting, importing and loading the printer's saved presets, and the
// device-option snapshot its refresh button leaves for the page that
// opened it. The preset module's control callback hands it every message
// of that page.
//
// Decisions: an import stops once the list holds 16 entries and says so
// once (10049) for the files left out; deleting an entry never deletes its
// settings file; names with blanks in a multiple selection are refused by
// the open dialog before any import.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Messages of the maintenance dialog's controls and its page-level
// messages (control null) → non-zero when handled; 0 for other pages (the
// same parameters and answer as a module control callback).
intptr_t PgMaintenanceOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);

// After the dialog closed: the device options its refresh fetched written
// back into their items, the snapshot freed → 1 when there was one (the
// caller then refreshes the tray, output-tray and paper-size controls).
int PgApplyDeviceOptionSnapshot(SettingsContext *context);
// The snapshot freed unapplied.
void PgFreeDeviceOptionSnapshot(SettingsContext *context);

// Imports the files of a multiple selection ("folder name1 name2 ...",
// firstName the offset of name1) as new entries of the list, in order.
void PgImportPresetFiles(SettingsContext *context, PageDescriptor *page, int list, const char16_t *pathText,
                         int firstName);
// An empty preset name (item wdmPresetName) refused: message 10031, the
// focus back on the name edit and the list's selection back on position
// → 1; 0 when a name is there.
int PgRequirePresetName(SettingsContext *context, PageDescriptor *page, int list, int position);
