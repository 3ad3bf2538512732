// The printer's default settings: the default buffer of a context built
// from the section "<printer>.DefaultSection" of the per-printer ini when
// it was saved, else from "LockDefaultData" in printer data, else from a
// rebuild from the model defaults, every value validated against the
// printer's rules, and written back to both places. Built defaults name no
// preset (kdmPresetNo 255), as a load of the section leaves them, so every
// build after the first saves the section it loaded. The build, the load and
// the save hold the named mutex, so processes building one printer's
// default settings at once never leave a section made of two builds.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// → 1, or 0 when memory fails (nothing changed). The current settings are
// as before afterwards.
int CfgBuildDefaultBuffer(SettingsContext *context);
// → 1 when the section was saved (its "kdmMachineID" not empty) and has been
// read into the current settings (also when its header was refused: the
// device items are still read), else 0.
int CfgLoadDefaultSection(SettingsContext *context);
// → 1 after writing the current settings into the section; 0 when memory
// fails or the section name does not fit.
int CfgSaveDefaultSection(SettingsContext *context);
// Checks and corrects every item of the range against its node → last.
uint16_t CfgValidateItemRange(SettingsContext *context, uint16_t first, uint16_t last);
