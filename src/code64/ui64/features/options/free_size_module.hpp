// melvui's feature module 4, the custom paper sizes: the list of the ten
// user sizes, the input dialog of the custom paper or print size, the unit
// dialog that keeps the inch and dot fields of the custom paper size in
// step, and the limits of the width and length controls in the user's unit.
// The settings side (limit table, inch copies, events) is the settings
// library's custom-size module.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"

// The dialogs and controls the module serves.
inline constexpr ControlId kFreeSizeSlotTray = ControlId::MVX_IDC_FREESIZE_CHOICE_SOURCETRAY;
inline constexpr ControlId kFreeSizeInputTray = ControlId::MVX_IDC_FREE_CHOICE_SOURCETRAY;
inline constexpr ControlId kFreeSizeInputDefault = ControlId::MVX_IDC_FREE_BUTTON_DEFAULT;

// Commands 200-205 → 1; any other → 0.
uint32_t PgFreeSizeOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
// Messages of the size list (1017), the input dialog (1041) and the unit
// dialog (1013) → non-zero when handled; 0 for other pages.
intptr_t PgFreeSizeOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);

// 1 and the limits in 1200-dpi dots of a width or length control of the
// size list or the input dialog, for the tray and orientation that dialog
// edits; 0 for any other page or control (outputs untouched).
int PgGetFreeSizeLimits(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control,
                        int32_t *maximum, int32_t *minimum);
// The control's range in display units: its custom-size limits, else its
// numeric node's range (minimum rounded up, maximum down) → 1; 0 when it
// has neither (outputs untouched).
int PgGetFreeSizeRange(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control,
                       uint32_t *minimum, uint32_t *maximum);
// Whether the dots equal the current value of the numeric node of the
// input dialog's first shown length (length non-zero) or width edit.
bool PgIsFreeSizeLimitValue(SettingsContext *context, int32_t dots, int length);

// The custom paper size typed in inches: a user paper shown in inches with
// the input dialog editing the paper size.
bool PgIsInchFreeSizeEntry(SettingsContext *context);

// The slot the size list shows in items 915-919, 0-9.
int PgCurrentFreeSizeSlot(SettingsContext *context);
