// Work-area state of the context itself: how it was opened, the printer
// facts it caches and the buffers it keeps beside the current one. The
// item store reads the base and default buffers; opening, caching and the
// history fill the rest.
//
// The driver name is one buffer of 261 characters, the size of every other
// printer string here: the model-flags row, the driver data ini's section
// and a settings file's "disable" key all take the whole name, and a name
// cut to 32 characters would find none of them.
#pragma once

#include <cstdint>

#include "core/work/item_store_state.hpp"
#include "plat/spooler.h"

struct FeatureModuleVector;

inline constexpr int kPrinterNameChars = 261;
inline constexpr int kDriverNameChars = 261;

struct ContextState {
  uint16_t openKind;                            // low byte of the creation flags
  uint32_t mode;                                // the caller's mode word
  uint32_t terminalServer;                      // 1: the context takes the named mutex
  uint32_t administratorCheck;                  // 0: the administrator test answers yes
  char16_t printerName[kPrinterNameChars];      // server part rebuilt
  char16_t printerNameUnchanged[kPrinterNameChars];
  char16_t driverName[kDriverNameChars];
  char16_t uiLanguage[3];
  uint32_t modelFlags;
  uint32_t clientSide;                          // 0 unknown, 1 server name, 2 none
  uint32_t attributesKnown;
  uint32_t printerAttributes;
  DRIVER_INFO_3W *driverInfoCopy;               // the opener's record with its own strings, or null
  PRINTER_INFO_2W *printerInfoCopy;             // the opener's record with its own strings and device mode
  uint32_t requestWord;
  uint8_t *history[kHistoryDepth];              // settings snapshots
  uint8_t *baseBuffer;                          // last committed settings
  uint8_t *defaultBuffer;                       // default settings
  void *displacedFontTable;                     // the table the UI set aside for its replacements
  uint8_t fontTableReplaced;                    // 1 from a UI replacement to the next history pop
  FeatureModuleVector *featureModules;          // the context's copies of the module records
  int32_t *evalStack;                           // 256 entries
  int16_t evalTop;
};
