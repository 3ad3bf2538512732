// Pending: the settings-buffer construction. Until the device-mode part
// lands a new buffer carries only what every accessor needs: the driver's
// device-mode sizes and versions, the private header and the area bases.
#include <cstddef>
#include <cstring>

#include "core/model_database.hpp"
#include "core/pending.hpp"
#include "plat/devmode.h"

namespace {

template <typename T>
void Put(uint8_t *buffer, size_t at, T value) {
  std::memcpy(buffer + at, &value, sizeof value);
}

}  // namespace

uint8_t *CfgCreateSettingsBuffer(SettingsContext *context, int) {
  if (!context) return nullptr;
  auto *buffer = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  if (!buffer) return nullptr;
  Put(buffer, offsetof(DEVMODEW, dmSpecVersion), static_cast<uint16_t>(CfgGetConstant(context, 0)));
  Put(buffer, offsetof(DEVMODEW, dmDriverVersion), static_cast<uint16_t>(CfgGetConstant(context, 1)));
  Put(buffer, offsetof(DEVMODEW, dmSize), static_cast<uint16_t>(kPublicDevmodeSize));
  Put(buffer, offsetof(DEVMODEW, dmDriverExtra), static_cast<uint16_t>(kPrivateDevmodeSize));
  Put(buffer, 349, static_cast<uint32_t>(CfgGetConstant(context, 33)));
  Put(buffer, 353, kPrivateDevmodeSize);
  Put(buffer, 357, static_cast<uint32_t>(CfgGetConstant(context, 35)));
  for (int area = 1; area <= 3; ++area) Put(buffer, kAreaBaseField[area], kAreaBase[area]);
  return buffer;
}
