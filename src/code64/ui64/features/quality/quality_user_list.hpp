// The print-quality page's user quality sets: the check box that puts a
// set in force, the owner-drawn list of the eight sets and the button that
// opens the user quality dialogs for the selected set.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// The list (owner-drawn, bound to kdmUserPrintMacro) and the picture of
// its first entry; a disabled list shows the greyed pictures.
inline constexpr uint16_t kUserQualityPicture = 6137;
inline constexpr uint16_t kUserQualityGreyPicture = 6152;
// The option id of set 0 in kdmUserPrintMacro's list (set n: + n).
inline constexpr uint32_t kUserQualityFirstOption = 135;
inline constexpr int kUserQualitySets = 8;

// Messages of the print-quality page's check box 2133, list 2134 and
// button 2136 → 1 when handled, 0 for others.
intptr_t PgUserQualityList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second);
