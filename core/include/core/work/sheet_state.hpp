// Work-area state of the UI's property sheets that the settings side reads:
// whether the user confirmed the sheet or dialog in front (the UI sets and
// clears it; feature module 4 then writes the custom sizes into their items),
// and what the UI's device-mode services read of the sheet or call in front:
// its kind, the caller's mode word and device modes, the host's callback,
// the text of the device sheet's network-key edit field, and what
// melvui's sheet host keeps between a sheet's INIT and DESTROY.
#pragma once

#include <cstdint>

#include "plat/types.h"

// The property-sheet host's service function (host handle, function,
// two arguments) → its answer.
using SheetHostCallback = LONG_PTR (*)(HANDLE host, uint32_t function, LPARAM first, LPARAM second);

inline constexpr uint8_t kDocumentSheet = 1;
inline constexpr uint8_t kDeviceSheet = 2;
// A network key of 32 characters and its end.
inline constexpr int kNetworkKeyTextChars = 33;
// Characters of the scratch text, its terminator included.
inline constexpr int kSheetScratchChars = 1025;

struct SheetState {
  uint8_t applied;           // 1 once a sheet or dialog was confirmed
  uint8_t kind;              // kDocumentSheet or kDeviceSheet
  uint8_t commitInProgress;  // 1 from the commit of a confirmed sheet on
  uint32_t callerMode;       // DM_UPDATE / DM_COPY as the caller handed them
  const uint8_t *input;      // the caller's input device mode, or null
  uint8_t *output;           // the caller's output device mode, or null
  SheetHostCallback host;    // null when the host is not known
  HANDLE hostHandle;
  // What the device sheet's network-key field holds until the commit; the
  // commit wipes it when no key is used.
  char16_t networkKeyText[kNetworkKeyTextChars];
  uint8_t committed;         // 1 once an Apply wrote the settings back (UisCommitSheet)
  uint8_t mayChangePrinter;  // device sheet: 0 when the header carries DPS_NOPERMISSION
  // Document sheet of a bidirectional printer whose options are not yet
  // known: the settings buffer as it stood at INIT (owned, freed at
  // DESTROY), put back when the sheet is cancelled; null otherwise.
  uint8_t *savedSettings;
  char16_t scratchText[kSheetScratchChars];  // texts put into dialogs (the wait dialog's)
};
