// melvui's feature module 6, printer options: the control callback of the
// printer-option dialog (the installed units, and per input tray its paper,
// media, feed orientation and lock). The module's command and event slots
// keep the settings engine's do-nothing callbacks.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/install/model_option_table.hpp"

inline constexpr uint16_t kTrayPortraitRadio = 2173;
inline constexpr uint16_t kTrayLandscapeRadio = 2175;

// The table row of an option id (the first with that key); null for none.
const ModelOptionRow *PgFindOptionCondition(uint32_t key);
// The row's unit counts as installed: its item holds value and, with a
// second item, that one holds value2.
bool PgIsOptionInstalled(SettingsContext *context, const ModelOptionRow *row);

// Messages of the printer-option dialog → non-zero when handled; 0 for any
// other page, without a control record, and for a WM_COMMAND or WM_NOTIFY
// meant for another control.
intptr_t PgPrinterOptionOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                  uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
