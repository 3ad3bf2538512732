// The compact job request's view of the finisher tray table: the trays of
// the installed finisher and the test whether a tray belongs to any
// finisher.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Tray A (trayA true) or tray B of the installed finisher; 0 with none.
uint32_t UisCompactFinisherTray(SettingsContext *context, bool trayA);
// 1 when the tray is a tray A of a finisher row, 2 a tray B, else 0.
int UisCompactFinisherTrayKind(uint32_t tray);
