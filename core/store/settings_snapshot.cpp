// A whole copy of a context's settings and its restore.
#include "core/settings_snapshot.hpp"

#include <cstring>

#include "core/model_database.hpp"

// Fills snapshot with the whole buffer, every descriptor's state word, the changed flag and the
// pending-update word, and returns 1. Any failure returns 0. The snapshot is zeroed first, so a
// failed take leaves only null pointers behind.
int CfgTakeSettingsSnapshot(SettingsContext *context, SettingsSnapshot *snapshot) {
  if (!snapshot) return 0;
  *snapshot = SettingsSnapshot{};
  if (!context || !context->buffer || !context->work || !context->items) return 0;
  const int16_t count = context->items->count;
  snapshot->buffer = static_cast<uint8_t *>(CfgAlloc(kSettingsBufferSize));
  // At least one state slot is allocated, so a zero or negative count still gets a block and is
  // not mistaken for a failed allocation.
  snapshot->states = static_cast<uint16_t *>(CfgAlloc(sizeof(uint16_t) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!snapshot->buffer || !snapshot->states) {
    // One of the two allocations may have succeeded; freeing releases it and zeroes the snapshot
    // again.
    CfgFreeSettingsSnapshot(snapshot);
    return 0;
  }
  std::memcpy(snapshot->buffer, context->buffer, kSettingsBufferSize);
  for (int16_t i = 0; i < count; ++i) snapshot->states[i] = context->items->rows[i].state;
  snapshot->stateCount = count;
  snapshot->settingsChanged = context->work->items.settingsChanged;
  snapshot->pendingUpdates = context->work->items.pendingUpdates;
  return 1;
}

void CfgRestoreSettingsSnapshot(SettingsContext *context, const SettingsSnapshot *snapshot) {
  // The buffer and the two words come back even when the context has no descriptor table; only the
  // states need one.
  if (!context || !context->buffer || !context->work || !snapshot || !snapshot->buffer) return;
  std::memcpy(context->buffer, snapshot->buffer, kSettingsBufferSize);
  if (context->items) {
    // Only the rows both sides have are restored: with 40 rows now and 42 saved, rows 0 to 39 take
    // their saved states and the last two saved states are ignored.
    const int16_t count = context->items->count < snapshot->stateCount ? context->items->count : snapshot->stateCount;
    for (int16_t i = 0; i < count; ++i) context->items->rows[i].state = snapshot->states[i];
  }
  context->work->items.settingsChanged = snapshot->settingsChanged;
  context->work->items.pendingUpdates = snapshot->pendingUpdates;
}

void CfgFreeSettingsSnapshot(SettingsSnapshot *snapshot) {
  if (!snapshot) return;
  CfgFree(snapshot->buffer);
  CfgFree(snapshot->states);
  *snapshot = SettingsSnapshot{};
}
