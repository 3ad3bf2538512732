// Tray keys to bin codes through the model's tray-number map.
#include "core/persistence/tray_keys.hpp"

#include "core/model_lookups.hpp"

uint16_t PerMapTrayKeyToBin(uint32_t key) {
  const CodeMapRow *model = CfgGetTrayNumberCodeOverride();
  const CodeMapRow *map = model && model->value != 0 ? model : CfgGetTrayNumberCodeMap();
  return static_cast<uint16_t>(CfgMapDeviceCode(map, key));
}
