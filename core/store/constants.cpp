// The driver constants and the sizes of the device mode and settings buffer.
#include <cstring>

#include "core/model_database.hpp"
#include "core/model_tables.hpp"

namespace {

// An out-of-range slot gives null. A context with its own constants copy reads that copy;
// otherwise, and for a null context, the built-in set is read.
const DriverConstant *Slot(SettingsContext *context, ConstantSlot slot) {
  const int n = static_cast<int>(slot);
  if (n < 0 || n >= kDriverConstantCount) return nullptr;
  const DriverConstants *constants = context && context->constants ? context->constants : &melv::model::kDriverConstants;
  return &constants->slot[n];
}

}  // namespace

// A slot of another kind yields 0 instead of its contents, so a text slot read as a number gives
// 0.
uint64_t CfgGetConstant(SettingsContext *context, ConstantSlot slot) {
  const DriverConstant *c = Slot(context, slot);
  return c && c->kind == kConstantNumber ? c->number : 0;
}

const char16_t *CfgGetConstantText(SettingsContext *context, ConstantSlot slot) {
  const DriverConstant *c = Slot(context, slot);
  return c && c->kind == kConstantText ? static_cast<const char16_t *>(c->pointer) : nullptr;
}

const void *CfgGetConstantTable(SettingsContext *context, ConstantSlot slot) {
  const DriverConstant *c = Slot(context, slot);
  return c && c->kind == kConstantTable ? c->pointer : nullptr;
}

// Copies the built-in constants into a new block, or returns null when allocation fails.
DriverConstants *CfgCopyDriverConstants() {
  auto *copy = static_cast<DriverConstants *>(CfgAlloc(sizeof(DriverConstants)));
  if (copy) std::memcpy(copy, &melv::model::kDriverConstants, sizeof(DriverConstants));
  return copy;
}

// These sizes are fixed values, the same for every context.
uint32_t CfgGetPublicDevmodeSize() { return kPublicDevmodeSize; }
uint32_t CfgGetPrivateDevmodeSize() { return kPrivateDevmodeSize; }
uint32_t CfgGetDevmodeSize() { return kDevmodeSize; }
uint32_t CfgGetArea2Size() { return kArea2Size; }
uint32_t CfgGetArea3Size() { return kArea3Size; }
uint32_t CfgGetSettingsBufferSize() { return kSettingsBufferSize; }
