// The error convention shared by every export: the thread's last error is
// 0 on success and the failure's code otherwise.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"
#include "plat/errors.h"

inline int32_t PatSucceed() {
  SetLastError(ERROR_SUCCESS);
  return 1;
}

inline int32_t PatFail(uint32_t error) {
  SetLastError(error);
  return 0;
}

template <typename T>
T *PatFailNull(uint32_t error) {
  SetLastError(error);
  return nullptr;
}

// Device classes the exports accept (the low 16 bits of a device type).
inline bool PatKnownClass(uint32_t device_type) {
  const uint32_t device_class = device_type & 0xFFFFu;
  return device_class == PAT_CLASS_STATUS || device_class == PAT_CLASS_CONFIG;
}

// A caller's record that the library may fill or read.
inline bool PatUsableRecord(const PrnInfoEx *record) {
  return record != nullptr && record->cbSize >= PAT_PRNINFOEX_MIN_SIZE;
}
