// A whole copy of a context's settings, for the operations that must give
// them back as they were: a settings-file import that fails midway, an
// export that loads lists into the settings only to write them, the
// default-buffer build and the trial import of a preset file.
//
// It holds the current buffer, the state word of every runtime descriptor
// (change marks and set bits), the settings-changed flag and the
// pending-update word. The pointer items are copied as addresses: a
// snapshot is only restored while the blocks they name are unchanged.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct SettingsSnapshot {
  uint8_t *buffer = nullptr;
  uint16_t *states = nullptr;
  int16_t stateCount = 0;
  uint32_t settingsChanged = 0;
  uint32_t pendingUpdates = 0;
};

// → 1, or 0 when memory fails or the context has no buffer (nothing kept).
int CfgTakeSettingsSnapshot(SettingsContext *context, SettingsSnapshot *snapshot);
// Puts everything back; the snapshot stays valid for another restore.
void CfgRestoreSettingsSnapshot(SettingsContext *context, const SettingsSnapshot *snapshot);
void CfgFreeSettingsSnapshot(SettingsSnapshot *snapshot);
