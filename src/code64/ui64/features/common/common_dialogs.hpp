// melvui's common pages, dialog side: the job-merge check, the disk-limit,
// version, network-key and authentication dialogs, the user-code button and
// the page events of module 10. The module's callbacks hand these what the
// input filters do not answer.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Same parameters and answer as a module control callback: 1 when the
// message is claimed, 0 to let the module and the page engine go on.
intptr_t PgCommonDialogOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                 uint32_t message, uintptr_t first, intptr_t second, void *privateBlock);
// The common pages' events → 1 when answered, 0 when not claimed.
uint32_t PgCommonDialogOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
