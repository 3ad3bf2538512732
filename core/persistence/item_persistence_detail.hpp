// Shared by the single-item functions and the passes.
#pragma once

#include "core/settings_context.hpp"

namespace melv::persistence {

// The ini path to use (the context's per-printer ini for null), or null
// when it has no drive letter and nothing is to be read or written.
const char16_t *UsableIniPath(SettingsContext *context, const char16_t *iniPath);
// The descriptor's own section, else the printer's name.
const char16_t *SectionOf(SettingsContext *context, const ItemDescriptor *d);

}  // namespace melv::persistence
