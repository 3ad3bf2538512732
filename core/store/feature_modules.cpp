// Feature-module dispatch: every context's own copies of the module
// records, offered commands and events in table order.
#include "core/feature_modules.hpp"

#include <cstring>

#include "core/hooks.hpp"
#include "core/model_database.hpp"
#include "core/preset_images.hpp"

namespace {

// Null unless the context has work data and attached modules; CfgDetachFeatureModules clears it,
// so any dispatch after detach returns 0 at once.
FeatureModuleVector *Vector(SettingsContext *context) {
  return context && context->work ? context->work->context.featureModules : nullptr;
}

constexpr uint64_t kBuildFeatureSet = 0x3d80;

}  // namespace

void CfgAttachFeatureModules(SettingsContext *context) {
  if (!context || !context->work) return;
  CfgPresetImageCache(context, nullptr, kPresetImageClear);
  int count = 0;
  const FeatureModule *table = CfgGetHooks().getFeatureModules(&count);
  auto *vector = static_cast<FeatureModuleVector *>(CfgAlloc(sizeof(FeatureModuleVector)));
  if (!vector) return;
  // The vector is installed before the module table is checked, so a context with no modules still
  // gets an empty, zero-filled vector from CfgAlloc, and detach later frees it.
  context->work->context.featureModules = vector;
  if (!table || count <= 0) return;
  auto *records = static_cast<FeatureModule *>(CfgAlloc(static_cast<size_t>(count) * sizeof(FeatureModule)));
  if (!records) return;  // an empty vector: dispatch does nothing
  // The hooks' table is copied so that each context owns its own records; each private block is
  // then allocated per context with privateSize bytes, and stays null when that size is 0.
  std::memcpy(records, table, static_cast<size_t>(count) * sizeof(FeatureModule));
  for (int i = 0; i < count; ++i) {
    records[i].privateBlock = nullptr;
    if (records[i].privateSize > 0) records[i].privateBlock = CfgAlloc(static_cast<size_t>(records[i].privateSize));
  }
  vector->records = records;
  vector->count = count;
  // Create is broadcast only after records and count are set, so each module receives its own
  // private block.
  CfgBroadcastModuleEvent(context, kEventCreate, nullptr);
}

void CfgDetachFeatureModules(SettingsContext *context) {
  FeatureModuleVector *vector = Vector(context);
  if (!vector) return;
  // Destroy is broadcast before any private block is freed, so modules can still use their blocks
  // in their handlers.
  CfgBroadcastModuleEvent(context, kEventDestroy, nullptr);
  for (int64_t i = 0; vector->records && i < vector->count; ++i) CfgFree(vector->records[i].privateBlock);
  CfgFree(vector->records);
  CfgFree(vector);
  // Clearing the pointer makes a second detach, and any later dispatch, return at once.
  context->work->context.featureModules = nullptr;
}

int CfgSendModuleCommand(SettingsContext *context, uint16_t command) {
  FeatureModuleVector *vector = Vector(context);
  if (!vector || !vector->records) return 0;
  for (int64_t i = 0; i < vector->count; ++i) {
    FeatureModule &module = vector->records[i];
    // A module that returns nonzero ends the dispatch, and later modules never see the command.
    // The result is the module count, not the number reached: with 3 modules and the first one
    // stopping, it is still 3.
    if (module.command && module.command(context, command, module.privateBlock) != 0) break;
  }
  return static_cast<int>(vector->count);
}

int CfgBroadcastModuleEvent(SettingsContext *context, uint32_t event, void *argument) {
  FeatureModuleVector *vector = Vector(context);
  if (!vector || !vector->records) return 0;
  for (int64_t i = 0; i < vector->count; ++i) {
    FeatureModule &module = vector->records[i];
    if (module.event && module.event(context, event, argument, module.privateBlock) != 0) break;
  }
  return static_cast<int>(vector->count);
}

// The bit < 64 test keeps the shift defined; bits 64 and above always read as off.
int CfgIsBuildFeatureOn(uint32_t bit) { return bit < 64 && ((kBuildFeatureSet >> bit) & 1) ? 1 : 0; }

int CfgHasModelFlag(SettingsContext *context, uint32_t mask) {
  // Gives 1 when any bit of mask is set in the model flags, not only when all are; a mask of 0
  // always gives 0.
  return context && context->work && (context->work->context.modelFlags & mask) ? 1 : 0;
}
