// The checksum of a stored image, over every byte with its own field as 0,
// seeded with the hash of the description it was compiled from.
#include "core/description/image_checksum.hpp"

#include <xxhash.h>

#include <cstddef>

#include "core/description/records.hpp"

uint64_t RulDescriptionHash(const void *bytes, size_t size) { return XXH3_64bits(bytes, size); }

uint32_t RulImageChecksum(const void *image, size_t size, uint64_t description) {
  constexpr size_t kAt = offsetof(CompiledDescription, checksum);
  constexpr size_t kEnd = kAt + sizeof(CompiledDescription::checksum);
  static_assert(kAt == 36);
  static constexpr uint8_t kZero[kEnd - kAt] = {};
  const auto *bytes = static_cast<const uint8_t *>(image);
  // The library's own allocation: the state's layout is not its stable ABI.
  XXH3_state_t *state = XXH3_createState();
  if (!state) return 0;
  XXH3_64bits_reset_withSeed(state, description);
  XXH3_64bits_update(state, bytes, kAt);
  XXH3_64bits_update(state, kZero, sizeof kZero);
  XXH3_64bits_update(state, bytes + kEnd, size - kEnd);
  const auto digest = static_cast<uint32_t>(XXH3_64bits_digest(state));
  XXH3_freeState(state);
  return digest;
}
