// Feature module 9, usage limitation and setting locks: the locked settings
// copied into the lock information items, a setting reset to its default by
// its lock code while the default lock holds, and the user's saved presets
// and quality sets rewritten so that a locked setting has its locked value
// in every file, the user's own value kept under the field name followed by
// "Lock" and put back when the lock is lifted.
//
// The files come from the per-printer ini's lists ("PresetList%d",
// "QualityList%d"), which other users and older drivers write: a path is
// used only when it has a drive letter, is shorter than 260 characters and
// names an existing regular file; any other path counts as a file without
// the setting. At most 16 entries of each list are visited.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Command 312 (after the lock data was applied): the locked settings into
// items 1202-1204 and 1207-1209.
void RulCopyLockInfo(SettingsContext *context);
// The item paired with the lock code takes its default value → 1; 0 when
// the code has no pair.
int RulResetLockedItem(SettingsContext *context, uint16_t code);
// The item's lock written into the first `count` preset files → 1; 0 when
// the work buffers cannot be had (nothing rewritten).
int RulWriteLockedPresetValue(SettingsContext *context, uint16_t id, int lockOn, int count, const char16_t *iniPath);
// The same over the quality files → 1. For kdmDstResolutionBoth every file
// must hold the setting: the walk stops at the first that does not (0), and
// the resolution items 38 and 39 follow the code's resolution.
int RulWriteLockedQualityValue(SettingsContext *context, uint16_t id, int lockOn, int count, const char16_t *iniPath);
// Event 59: the tray, media, N-up, duplex, print-type and colour locks over
// the presets; event 60: the resolution lock over the quality sets.
void RulApplySettingLocks(SettingsContext *context);
void RulApplyResolutionLocks(SettingsContext *context);

uint32_t RulLockOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
uint32_t RulLockOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
