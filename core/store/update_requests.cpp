// The pending-update word and the transfer status, kept in the work area.
#include "core/items.hpp"

namespace {

ItemStoreState *State(SettingsContext *context) { return context && context->work ? &context->work->items : nullptr; }

}  // namespace

// High half: request flags that accumulate; low half: the identifier of the
// latest request that carries one. bits = 0 clears the word.
uint32_t CfgRequestUpdate(SettingsContext *context, uint32_t bits) {
  ItemStoreState *state = State(context);
  if (!state) return 0;
  if (bits == 0) {
    state->pendingUpdates = 0;
  } else {
    if (bits & 0xffffu) state->pendingUpdates &= 0xffff0000u;
    state->pendingUpdates |= bits;
  }
  return state->pendingUpdates;
}

uint32_t CfgGetPendingUpdates(SettingsContext *context) {
  ItemStoreState *state = State(context);
  return state ? state->pendingUpdates : 0;
}

// Flags 28-31 are also cleared in the copies that travel with the history,
// so that popping a snapshot does not bring a served request back.
void CfgClearPendingUpdates(SettingsContext *context, uint32_t bits) {
  ItemStoreState *state = State(context);
  if (!state) return;
  state->pendingUpdates &= ~bits;
  if (bits & 0xf0000000u) {
    for (uint32_t &saved : state->savedPendingUpdates) saved &= ~bits;
  }
}

void CfgSetTransferStatus(SettingsContext *context, uint32_t status) {
  if (ItemStoreState *state = State(context)) state->transferStatus = status;
}

uint32_t CfgGetTransferStatus(SettingsContext *context) {
  ItemStoreState *state = State(context);
  return state ? state->transferStatus : 0;
}
