// Work-area state of melvui's preset maintenance dialog: the device options
// a refresh inside the dialog fetched, which the page that opened the dialog
// writes back into the settings once it has closed, and the guard of the
// empty-name message (showing it moves the focus off the name field again).
#pragma once

#include <cstdint>

// One pair of the snapshot; the array ends with {0, 0}.
struct DeviceOptionPair {
  uint32_t descriptorIndex;  // index into the context's item descriptors
  uint32_t option;           // the option the item held after the refresh
};

struct PresetMaintenanceState {
  DeviceOptionPair *deviceOptions;  // owned (CfgAlloc), null for none
  int32_t refusingName;             // 1 while the empty-name message is up
};
