// The three-deep settings history, and snapshots of the runtime
// descriptors. A push or pop only copies: the snapshots are allocated once
// per context.
#include <cstring>

#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/model_database.hpp"

namespace {

// Copies whole buffers between existing snapshots; a missing one (its
// allocation failed) is skipped.
void CopyBuffer(uint8_t *target, const uint8_t *source) {
  if (target && source) std::memcpy(target, source, kSettingsBufferSize);
}

void ShiftUp(ContextState &state, ItemStoreState &items) {
  CopyBuffer(state.history[0], state.history[1]);
  CopyBuffer(state.history[1], state.history[2]);
  items.savedPendingUpdates[0] = items.savedPendingUpdates[1];
  items.savedPendingUpdates[1] = items.savedPendingUpdates[2];
}

}  // namespace

int CfgPushHistory(SettingsContext *context) {
  if (!context || !context->work) return 0;
  ContextState &state = context->work->context;
  ItemStoreState &items = context->work->items;
  CopyBuffer(state.history[2], state.history[1]);
  CopyBuffer(state.history[1], state.history[0]);
  items.savedPendingUpdates[2] = items.savedPendingUpdates[1];
  items.savedPendingUpdates[1] = items.savedPendingUpdates[0];
  CopyBuffer(state.history[0], context->buffer);
  items.savedPendingUpdates[0] = items.pendingUpdates;
  return CfgBroadcastModuleEvent(context, kEventHistoryPushed, nullptr);
}

int CfgPopHistory(SettingsContext *context, int restore) {
  if (!context || !context->work) return 0;
  ContextState &state = context->work->context;
  ItemStoreState &items = context->work->items;
  int restored = 0;
  if (restore == 1) {
    // The UI replaced the font table since the push (the table in force
    // then set aside, or none was): the replacement goes, the snapshot
    // brings the earlier table back. A table read since the push is left to
    // whoever read it.
    void *current = CfgGetBufferPointerItem(context->buffer, melv::item::kdmFontTable);
    void *back = state.history[0] ? CfgGetBufferPointerItem(state.history[0], melv::item::kdmFontTable) : current;
    const bool setAside = state.displacedFontTable && state.displacedFontTable == back;
    if (current && current != back && (setAside || state.fontTableReplaced) &&
        !CfgHistoryHoldsBlock(context, melv::item::kdmFontTable, current, 1)) {
      CfgFree(current);
      CfgSetBufferPointerItem(context->buffer, melv::item::kdmFontTable, nullptr);
    }
    if (setAside) state.displacedFontTable = nullptr;
    CopyBuffer(context->buffer, state.history[0]);
    items.pendingUpdates = items.savedPendingUpdates[0];
    items.settingsChanged = 0;
    if (context->items && context->items->rows) {
      for (int i = 0; i < context->items->count; ++i) context->items->rows[i].state &= static_cast<uint16_t>(~3u);
    }
    CfgBroadcastModuleEvent(context, kEventHistoryRestored, nullptr);
    restored = 1;
  } else if (state.displacedFontTable) {
    CfgFree(state.displacedFontTable);
    state.displacedFontTable = nullptr;
  }
  state.fontTableReplaced = 0;
  ShiftUp(state, items);
  return restored;
}

int CfgHistoryHoldsBlock(SettingsContext *context, uint16_t id, const void *block, int first) {
  if (!context || !context->work || !block) return 0;
  for (int i = first < 0 ? 0 : first; i < kHistoryDepth; ++i) {
    uint8_t *step = context->work->context.history[i];
    if (step && CfgGetBufferPointerItem(step, id) == block) return 1;
  }
  return 0;
}

ItemDescriptorTable *CfgSnapshotDescriptors(SettingsContext *context) {
  if (!context || !context->items || !context->items->rows) return nullptr;
  auto *snapshot = static_cast<ItemDescriptorTable *>(CfgAlloc(sizeof(ItemDescriptorTable)));
  if (!snapshot) return nullptr;
  const size_t bytes = static_cast<size_t>(context->items->count) * sizeof(ItemDescriptor);
  snapshot->rows = static_cast<ItemDescriptor *>(CfgAlloc(bytes));
  if (snapshot->rows) {
    std::memcpy(snapshot->rows, context->items->rows, bytes);
    snapshot->count = context->items->count;
  }
  return snapshot;
}

void CfgRestoreDescriptors(SettingsContext *context, ItemDescriptorTable *snapshot) {
  if (!snapshot) return;
  if (context && context->items && context->items->rows && snapshot->rows &&
      snapshot->count == context->items->count) {
    std::memcpy(context->items->rows, snapshot->rows, static_cast<size_t>(snapshot->count) * sizeof(ItemDescriptor));
  }
  CfgFree(snapshot->rows);
  CfgFree(snapshot);
}
