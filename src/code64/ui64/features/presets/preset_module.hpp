// melvui's feature module 1, presets: the icon list and buttons of the
// PRESET page, the preset-name combos, edits and maintenance buttons of the
// tab pages, the save-preset dialog, and the control states of the
// maintenance dialog's buttons. The maintenance dialog's own controls are
// handled by PgMaintenanceOnControl. The module's command slot keeps the
// settings engine's callback that claims nothing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Put the focus on the page's preset-name field (after a refused save).
inline constexpr uint32_t kPresetFocusNameMessage = 32775;  // focus the page's preset-name field

// Messages of the preset pages' controls and page-level messages (control
// null) → non-zero when handled.
intptr_t PgPresetOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// Answers event 3 (control state) for the maintenance dialog's buttons →
// 1 when it set a state.
uint32_t PgPresetOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
// The save dialog's proposed name: string 564 followed by the loaded
// preset's name, written into the dialog's name item when that name is
// already a slot's.
void PgProposePresetName(SettingsContext *context);
