// FNV-1a, the 64-bit hash the project uses wherever a short, stable name for
// some bytes is needed (lock-file names, store-file names, index keys, the
// content mark of a resource image). It is not a checksum against damage.
#pragma once

#include <cstdint>
#include <string_view>

namespace melv {

inline constexpr std::uint64_t kFnv1aBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnv1aPrime = 0x100000001b3ull;

// One byte more into a running hash.
constexpr std::uint64_t fnv1a_byte(std::uint64_t hash, std::uint8_t byte) { return (hash ^ byte) * kFnv1aPrime; }

// The hash of `bytes`, continuing from `hash`.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnv1aBasis) {
  for (const char c : bytes) hash = fnv1a_byte(hash, static_cast<std::uint8_t>(c));
  return hash;
}

// The hash of UTF-16 units, low byte first, as they lie in memory on this
// little-endian platform.
constexpr std::uint64_t fnv1a_units(std::u16string_view units, std::uint64_t hash = kFnv1aBasis) {
  for (const char16_t unit : units) {
    hash = fnv1a_byte(hash, static_cast<std::uint8_t>(unit & 0xFF));
    hash = fnv1a_byte(hash, static_cast<std::uint8_t>(unit >> 8));
  }
  return hash;
}

}  // namespace melv
