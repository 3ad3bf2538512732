// The checks both sheets and the merge without UI run on a freshly opened
// context: the device-mode check (a current device mode of another size,
// version or driver rebuilds the settings from the printer's stored ones)
// and the first-run ini check (the installer's "MelvInstDone" of
// nrvusers.ini decides the display language or the first-run defaults).
#pragma once

#include "core/settings_context.hpp"

void UiCheckDevmode(SettingsContext *context);
void UiCheckFirstRunIni(SettingsContext *context);
