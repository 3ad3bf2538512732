// Work-area state of the item store.
#pragma once

#include <cstdint>

inline constexpr int kHistoryDepth = 3;

struct ItemStoreState {
  // Set to 1 by every item write of the current buffer; cleared when the
  // history restores a snapshot.
  uint32_t settingsChanged;
  // Item writes of the current buffer, counted (wrapping): a rule pass
  // drops what it kept of the computed items when the count moves.
  uint32_t writeCount;
  // High 16 bits: accumulating request flags; low 16 bits: the identifier
  // of the latest request that carried one.
  uint32_t pendingUpdates;
  // Copies of the pending word that travel with the history snapshots.
  uint32_t savedPendingUpdates[kHistoryDepth];
  // Result of the last settings-file transfer: 0 done, 1 nothing
  // transferred, 2 file error, 3 refused by the lock data.
  uint32_t transferStatus;
};
