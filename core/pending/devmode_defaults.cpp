// Pending: the rebuild of a device mode from the defaults. Until it lands
// a rebuilt buffer carries what every accessor and the acceptance tests
// need: the driver's device-mode sizes and versions, the private header,
// the model's machine id, the private texts and the driver version text.
#include <cstddef>

#include "core/devmode.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/pending.hpp"
#include "devmode_bytes.hpp"
#include "plat/devmode.h"

namespace {

using melv::dm::Put16;

}  // namespace

void CfgRefreshPrivateState(SettingsContext *context) {
  uint8_t *buffer = context ? context->buffer : nullptr;
  if (!buffer) return;
  CfgInitPrivateHeader(buffer, context);
  Put16(buffer, offsetof(DEVMODEW, dmSpecVersion), static_cast<uint16_t>(CfgGetConstant(context, ConstantSlot::DefaultSpecVersion)));
  Put16(buffer, offsetof(DEVMODEW, dmDriverVersion), static_cast<uint16_t>(CfgGetConstant(context, ConstantSlot::DefaultDriverVersion)));
  Put16(buffer, offsetof(DEVMODEW, dmSize), kPublicDevmodeSize);
  Put16(buffer, offsetof(DEVMODEW, dmDriverExtra), kPrivateDevmodeSize);
  buffer[kPublicDevmodeSize + kPrivMachineID] = static_cast<uint8_t>(CfgGetConstant(context, ConstantSlot::MachineId));
  CfgWritePrivateStrings(context);
  CfgSetDriverVersionText(context);
}
