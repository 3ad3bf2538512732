// Feature module 1 of melvui: the presets pages and the save-preset dialog.
#include "ui64/features/preset_module.hpp"

intptr_t PgPresetOnControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t,
                           void *) {
  return 0;
}

uint32_t PgPresetOnEvent(SettingsContext *, uint32_t, void *, void *) { return 0; }

void PgProposePresetName(SettingsContext *) {}
