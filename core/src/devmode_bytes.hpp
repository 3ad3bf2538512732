// Little-endian fields of a device mode at any byte position (device modes
// from outside are not aligned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
