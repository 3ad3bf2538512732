// melvui's feature module 3, print quality: the user quality sets of the
// print-quality page, the user quality dialogs bound by object kind, the
// colour-matching profile list and its add and modify dialogs, and the
// density dialog. The settings side (the profile list in the per-printer
// ini, the module's events) is the settings library's; the commands this
// module does not answer itself go to it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Commands 100-124 (bindings, profiles), 308 and 310-325 (user quality
// sets) → 1 for those, else the settings library's answer.
uint32_t PgQualityOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
// Messages of the print-quality page, the user quality dialogs, the
// profile dialogs, the density dialog and the save dialog's focus request
// → non-zero when handled.
intptr_t PgQualityOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// Profile n chosen in the profile list: value 200 + n in the list's item,
// or, for an n outside the list, the option of the list's first entry.
void PgSelectCmmListProfile(SettingsContext *context, int n);
