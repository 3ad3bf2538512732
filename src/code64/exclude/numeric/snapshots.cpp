// Snapshots of a session's settings: copies of the device-mode area or of
// area 3 of the current settings buffer, put back by the code that changed
// settings for a trial.
#include <cstring>

#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "numeric/services.hpp"

namespace {

// The areas lie at fixed places of every settings buffer.
constexpr uint32_t kArea3Start = kDevmodeSize + kArea2Size;

uint8_t *Snapshot(SettingsContext *context, uint32_t start, uint32_t size) {
  if (!context || !context->buffer) return nullptr;
  auto *copy = static_cast<uint8_t *>(CfgAlloc(size));
  if (copy) std::memcpy(copy, context->buffer + start, size);
  return copy;
}

void Restore(SettingsContext *context, uint8_t *snapshot, int apply, uint32_t start, uint32_t size) {
  if (!snapshot) return;
  if (apply && context && context->buffer) std::memcpy(context->buffer + start, snapshot, size);
  CfgFree(snapshot);
}

}  // namespace

uint8_t *ApiSnapshotSettings(SettingsContext *context) { return Snapshot(context, 0, kDevmodeSize); }

void ApiRestoreSettings(SettingsContext *context, uint8_t *snapshot, int apply) {
  Restore(context, snapshot, apply, 0, kDevmodeSize);
}

uint8_t *ApiSnapshotArea3(SettingsContext *context) { return Snapshot(context, kArea3Start, kArea3Size); }

void ApiRestoreArea3(SettingsContext *context, uint8_t *snapshot, int apply) {
  Restore(context, snapshot, apply, kArea3Start, kArea3Size);
}
