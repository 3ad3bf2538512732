// The preset maintenance dialog's control handling.
#include "ui64/features/preset_maintenance.hpp"

#include "core/model_database.hpp"

// Answers 0 for every message, so no message of the page is handled here.
intptr_t PgMaintenanceOnControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                                intptr_t, void *) {
  return 0;
}

// Always 0, so no snapshot is reported as applied.
int PgApplyDeviceOptionSnapshot(SettingsContext *) { return 0; }

void PgFreeDeviceOptionSnapshot(SettingsContext *) {}

void PgImportPresetFiles(SettingsContext *, PageDescriptor *, int, const char16_t *, int) {}

// Always 0, which callers read as a name being present.
int PgRequirePresetName(SettingsContext *, PageDescriptor *, int, int) { return 0; }
