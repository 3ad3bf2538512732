// The bin code of a printer's tray key, as the device-option replies and
// the chapter module's default trays name trays.
#pragma once

#include <cstdint>

// The bin of the first row with the key in the model's tray-number rows
// (CfgGetTrayNumberCodeOverride), or in the default rows when the model's
// first row is empty (as it is here); 0 when no row has the key.
uint16_t PerMapTrayKeyToBin(uint32_t key);
