// Work-area state of the device-mode merge: the flags word of the merge
// under way, which the steps after it (and the value checks) read, and what
// the status-tool plug-in answered, which the UI reads.
#pragma once

#include <cstdint>

struct MergeState {
  uint32_t flags;           // MergeFlags of the last merge; 0 until one ran
  uint8_t statusToolAsked;  // 1 when the last merge asked for the status-tool plug-in
  uint8_t statusToolListed; // its answers: the printer's plug-in list holds it,
  uint8_t statusToolFound;  // and its install path was found
};

// MergeFlags: the bits a caller of the merge sets.
inline constexpr uint32_t kMergePromptWork = 0x4;             // wdmCtrlWorkPrompt 1; recompute at the end
inline constexpr uint32_t kMergeEnable = 0x8;                 // run the merge (or kMergeEnableSettings)
inline constexpr uint32_t kMergeKeepIncomingPrnMethod = 0x10000;  // the saved kdmLockPrnMethod stays out
inline constexpr uint32_t kMergeImageFormJob = 0x20000;       // an image-form job prints on the custom size
inline constexpr uint32_t kMergeKeepExcludedValue = 0x80000;  // leave a value only a condition excludes;
                                                              // load the name of a user quality entry
inline constexpr uint32_t kMergeKeepSupportBits = 0x400000;   // the context's job-complete and -error support
inline constexpr uint32_t kMergeEnableSettings = 0x2000000;   // run the merge; with 0x4 re-apply the user quality
inline constexpr uint32_t kMergeSettingsImport = 0x10000000;  // no work prompt, printer-data read or resolution
                                                              // sync from the print quality, no fix-up
inline constexpr uint32_t kMergeClampScale = 0x40000000;      // clamp the scale items into their range;
                                                              // recompute at the end

// Masks tested as a whole: any bit of the mask selects the step.
inline constexpr uint32_t kMergeMaskStoredSettings = 0xc220004;  // lock data and the printer-data read
inline constexpr uint32_t kMergeMaskStatusTool = 0x1023000c;     // ask for the status-tool plug-in
inline constexpr uint32_t kMergeMaskUiControls = 0x10220004;     // ask the UI-control plug-ins
inline constexpr uint32_t kMergeMaskReevaluate = 0x1d220004;     // re-evaluate every node's rules

// Flags words in use.
inline constexpr uint32_t kMergeFromNumericWithDevmode = 0x2220000a;
inline constexpr uint32_t kMergeFromNumericWithout = 0x2260000a;
inline constexpr uint32_t kMergeFromImport = 0x10000008;
inline constexpr uint32_t kMergeFromRenderer = 0x10008;
inline constexpr uint32_t kMergeFromRendererImageForm = 0x20008;
