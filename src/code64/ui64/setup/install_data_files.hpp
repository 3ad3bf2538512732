// Stand-in until the driver data files' install lands with the other
// install-data services: the set-up calls it by the name they give it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Unfinished stand-in: installs nothing and answers 1.
int UisInstallDriverDataFiles(SettingsContext *context, uint32_t flags);
