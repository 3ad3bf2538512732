// Work-area state of the device-option fetch: the error of the last failed
// device query, kept for the numeric-interface session that owns the
// context (mode word 0x200000), which reads it as its device-query error.
#pragma once

#include <cstdint>

struct DeviceQueryState {
  uint32_t sessionError;  // the mapped error (200, 201, 202; 0 for last error 102)
  uint8_t errorKept;      // 1 once a failed query stored sessionError
};
