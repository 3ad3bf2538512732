// Where an item's bytes lie in a settings buffer and how a number is
// loaded from them: inline, for the item store and for the rule engine's
// prepared conditions, which read an item per comparison.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/model_types.hpp"

namespace melv::items {

// Bytes an access of the descriptor's type touches from its address.
inline uint32_t AccessWidth(const ItemDescriptor *descriptor) {
  uint32_t size = SizeOfWord(descriptor->sizeWord);
  uint32_t type = TypeOfWord(descriptor->sizeWord);
  uint32_t width = 1;
  switch (type) {
    case kTypeS16:
    case kTypeU16: width = 2; break;
    case kTypeU32:
    case kTypeU32Unsigned: width = 4; break;
    default:
      if (IsBitType(type)) width = (type - kTypeFirstBit) / 8 + 1;
      break;
  }
  return size > width ? size : width;
}

inline uint64_t LoadTyped(const uint8_t *at, const ItemDescriptor *descriptor) {
  uint32_t type = TypeOfWord(descriptor->sizeWord);
  switch (type) {
    case kTypeS8: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(at[0])));
    case kTypeU8: return at[0];
    case kTypeS16: {
      int16_t v;
      std::memcpy(&v, at, sizeof v);
      return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case kTypeU16: {
      uint16_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    case kTypeU32:
    case kTypeU32Unsigned: {
      uint32_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    default:
      if (IsBitType(type)) {
        uint32_t k = type - kTypeFirstBit;
        return (at[k / 8] >> (k % 8)) & 1u;
      }
      return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(at));
  }
}

// The item's bytes: buffer + the start of its area (read from the buffer) +
// its offset. A start that would put the item past the buffer, as a damaged
// buffer might, gives no address rather than a stray one.
inline uint8_t *ItemBytes(uint8_t *buffer, const ItemDescriptor *descriptor) {
  if (!buffer || !descriptor) return nullptr;
  const uint32_t area = AreaOfWord(descriptor->sizeWord);
  if (area == 0) return nullptr;
  uint16_t base;
  std::memcpy(&base, buffer + kAreaBaseField[area], sizeof base);
  const uint64_t end = uint64_t{base} + descriptor->offset + AccessWidth(descriptor);
  if (end > kSettingsBufferSize) return nullptr;
  return buffer + base + descriptor->offset;
}

}  // namespace melv::items
