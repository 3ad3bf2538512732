// Pending: the rebuild of a device mode from the defaults. Until it lands
// a rebuilt buffer carries what every accessor and the acceptance tests
// need: the driver's device-mode sizes and versions, the private header,
// the model's machine id, the private texts and the driver version text.
#include <cstddef>

#include "core/devmode.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/pending.hpp"
#include "plat/devmode.h"

namespace {

constexpr int kSlotSpecVersion = 0, kSlotDriverVersion = 1, kSlotMachineID = 36;

void Put16(uint8_t *buffer, size_t at, uint64_t value) {
  buffer[at] = static_cast<uint8_t>(value);
  buffer[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void CfgRefreshPrivateState(SettingsContext *context) {
  uint8_t *buffer = context ? context->buffer : nullptr;
  if (!buffer) return;
  CfgInitPrivateHeader(buffer, context);
  Put16(buffer, offsetof(DEVMODEW, dmSpecVersion), CfgGetConstant(context, kSlotSpecVersion));
  Put16(buffer, offsetof(DEVMODEW, dmDriverVersion), CfgGetConstant(context, kSlotDriverVersion));
  Put16(buffer, offsetof(DEVMODEW, dmSize), kPublicDevmodeSize);
  Put16(buffer, offsetof(DEVMODEW, dmDriverExtra), kPrivateDevmodeSize);
  buffer[kPublicDevmodeSize + kPrivMachineID] = static_cast<uint8_t>(CfgGetConstant(context, kSlotMachineID));
  CfgWritePrivateStrings(context);
  CfgSetDriverVersionText(context);
}
