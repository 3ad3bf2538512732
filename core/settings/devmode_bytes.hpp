// Little-endian fields of a device mode at any byte position (device modes
// from outside are not aligned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plat/devmode.h"

namespace melv::dm {

inline uint16_t Get16(const uint8_t *at, size_t offset) {
  uint16_t value;
  std::memcpy(&value, at + offset, sizeof value);
  return value;
}
inline uint32_t Get32(const uint8_t *at, size_t offset) {
  uint32_t value;
  std::memcpy(&value, at + offset, sizeof value);
  return value;
}
inline void Put16(uint8_t *at, size_t offset, uint16_t value) { std::memcpy(at + offset, &value, sizeof value); }
inline void Put32(uint8_t *at, size_t offset, uint32_t value) { std::memcpy(at + offset, &value, sizeof value); }

}  // namespace melv::dm

namespace melv::dm {

// The public members of a device mode by position (positions of DEVMODEW):
// 2-byte members read sign-extended, dmFields as its 32 bits.
inline int32_t GetShort(const uint8_t *at, size_t offset) { return static_cast<int16_t>(Get16(at, offset)); }
inline void PutShort(uint8_t *at, size_t offset, int32_t value) {
  Put16(at, offset, static_cast<uint16_t>(static_cast<uint32_t>(value)));
}
inline constexpr size_t kFieldsAt = offsetof(DEVMODEW, dmFields);
inline uint32_t GetFields(const uint8_t *at) { return Get32(at, kFieldsAt); }
inline void SetFieldBits(uint8_t *at, uint32_t bits) { Put32(at, kFieldsAt, GetFields(at) | bits); }
inline void ClearFieldBits(uint8_t *at, uint32_t bits) { Put32(at, kFieldsAt, GetFields(at) & ~bits); }

inline bool IsLandscape(const uint8_t *at) {
  return GetShort(at, offsetof(DEVMODEW, dmOrientation)) == DMORIENT_LANDSCAPE;
}
// A custom size: both size bits and both sides above 0, and no paper code.
inline bool HoldsCustomSize(const uint8_t *at) {
  const uint32_t fields = GetFields(at);
  return (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) && !(fields & DM_PAPERSIZE) &&
         GetShort(at, offsetof(DEVMODEW, dmPaperLength)) > 0 && GetShort(at, offsetof(DEVMODEW, dmPaperWidth)) > 0;
}

}  // namespace melv::dm
