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

// MergeFlags: the bits a caller of the merge sets, the masks the steps
// test and the words the callers pass. A plain enum of a fixed width: a name
// reads as its number where merge.flags keeps it, while the merge itself
// takes MergeFlags, so a bare number does not compile. A word known only at
// run time (a caller's fMode) comes in as static_cast<MergeFlags>.
enum MergeFlags : uint32_t {
  kMergeNone = 0,
  kMergePromptWork = 0x4,                  // wdmCtrlWorkPrompt 1; recompute at the end
  kMergeEnable = 0x8,                      // run the merge (or kMergeEnableSettings)
  kMergeKeepIncomingPrnMethod = 0x10000,   // the saved kdmLockPrnMethod stays out
  kMergeImageFormJob = 0x20000,            // an image-form job prints on the custom size
  kMergeKeepExcludedValue = 0x80000,       // leave a value only a condition excludes;
                                           // load the name of a user quality entry
  kMergeKeepSupportBits = 0x400000,        // the context's job-complete and -error support
  kMergeEnableSettings = 0x2000000,        // run the merge; with 0x4 re-apply the user quality
  kMergeSettingsImport = 0x10000000,       // no work prompt, printer-data read or resolution
                                           // sync from the print quality, no fix-up
  kMergeClampScale = 0x40000000,           // clamp the scale items into their range;
                                           // recompute at the end

  // Masks tested as a whole: any bit of the mask selects the step.
  kMergeMaskStoredSettings = 0xc220004,    // lock data and the printer-data read
  kMergeMaskStatusTool = 0x1023000c,       // ask for the status-tool plug-in
  kMergeMaskUiControls = 0x10220004,       // ask the UI-control plug-ins
  kMergeMaskReevaluate = 0x1d220004,       // re-evaluate every node's rules

  // Flags words in use, by caller. Their bits without a name above are
  // read only through the masks.
  kMergeFromNumericWithDevmode = 0x2220000a,
  kMergeFromNumericWithout = 0x2260000a,
  kMergeFromImport = 0x10000008,
  kMergeFromRenderer = 0x10008,
  kMergeFromRendererImageForm = 0x20008,   // a document's start
  kMergeFromCapabilities = 0x1000008,      // a capability query with the caller's device mode
  kMergeFromStoredSettings = 0x4000008,    // the converted or fetched device mode of the printer
  kMergeFromJobCheck = 0x8000008,          // the spooler's check of a job's device mode
  kMergeFromLockReset = 0x408000c,         // the lock sets put back to their defaults
  kMergeFromDeviceSheet = 0x400000a,       // the printer-properties sheet opening
  kMergeFromDocumentProperties = 0x22000008,  // a caller's DM_MODIFY, with its fMode added
};

constexpr MergeFlags operator|(MergeFlags a, MergeFlags b) {
  return static_cast<MergeFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
