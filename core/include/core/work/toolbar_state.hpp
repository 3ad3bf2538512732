// Work-area state of melvui's toolbar UI component: the two presence tests,
// the loaded component and its instance, and the property-sheet host the
// device sheet builds its pages with (the component's page goes there).
#pragma once

#include <cstdint>

#include "plat/types.h"

struct ToolbarUiOps;

struct ToolbarState {
  uint8_t listed;     // the printer lists the component's plug-in id
  uint8_t pathFound;  // the component's registration has an install path
  HMODULE module;
  void *getInterface;      // "TBUIGetInterface"
  void *disposeInterface;  // "TBUIDisposeInterface"
  ToolbarUiOps *ops;
  HANDLE instance;
  // The host's service function and its handle (set by the device sheet).
  void *sheetService;
  HANDLE sheetHandle;
};
