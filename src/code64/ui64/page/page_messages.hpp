// The private window messages and command ids the pages, their controls and
// the sheets exchange, and the bits of the pending-update word the page
// engine reads or changes.
#pragma once

#include <cstdint>

// Command ids of the relabelled OK button and its extra button.
inline constexpr uint16_t kUiSaveAsNewPreset = 11111;
inline constexpr uint16_t kUiOverwritePreset = 22222;
// Messages to a page or control (wParam, lParam as noted).
inline constexpr uint32_t kUiShowDeferredConstraint = 32769;  // control id, Alert entry
inline constexpr uint32_t kUiEndStepRepeat = 32770;           // to a step button
inline constexpr uint16_t kUiPressSheetOk = 32771;            // a command id
inline constexpr uint32_t kUiDuplicatePresetName = 32772;     // slot
inline constexpr uint32_t kUiComboPosted = 32773;
inline constexpr uint32_t kUiLayoutPage = 32774;
inline constexpr uint32_t kUiChangeRefused = 32775;  // control event: the message's name index or 0

// Pending-update bits.
inline constexpr uint32_t kUiRelabelSaveAsNew = 0x80000000u;
inline constexpr uint32_t kUiRelabelOverwrite = 0x40000000u;
inline constexpr uint32_t kUiSaveAsNewUnderWay = 0x10000000u;
inline constexpr uint32_t kUiFreeSizeTableLoaded = 0x4000000u;
inline constexpr uint32_t kUiSavePresetBeforeOk = 0x800000u;

// Control flags the page engine reads.
inline constexpr uint32_t kUiControlActsAsSaveAsNew = 0x2000000u;
inline constexpr uint32_t kUiControlHiddenFunction = 0x20000000u;
