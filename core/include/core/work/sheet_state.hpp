// Work-area state of the UI's property sheets that the settings side reads:
// whether the user confirmed the sheet or dialog in front (the UI sets and
// clears it; feature module 4 then writes the custom sizes into their items).
#pragma once

#include <cstdint>

struct SheetState {
  uint8_t applied;  // 1 once a sheet or dialog was confirmed
};
