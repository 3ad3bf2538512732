// The presets module's handlers by page, called by its control callback:
// the PRESET page, the preset choices, name edits and maintenance buttons
// of the tab pages, and the save-preset dialog.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The maintenance list's own item: option 119 + the selected slot.
inline constexpr uint16_t kMaintenanceListItem = 1545;

// A message of one of the module's controls (control given) or of a page
// (control null) → the callback's answer.
struct PresetCall {
  SettingsContext *context;
  PageDescriptor *page;
  ControlDescriptor *control;
  uint32_t message;
  uintptr_t first;
  intptr_t second;
};

// The PRESET icon list's value committed (the list on its page), after a
// write of item 37.
void PgCommitPresetIconList(SettingsContext *context);
// Loads the slot (a slot outside 0-15 only empties the preset's name and
// comment), writes 119 + slot into item 37 and commits the icon list.
void PgSelectPresetSlot(SettingsContext *context, int slot);

intptr_t PgOnPresetPage(const PresetCall &call);
intptr_t PgOnPresetChoices(const PresetCall &call);
intptr_t PgOnSavePresetDialog(const PresetCall &call);
