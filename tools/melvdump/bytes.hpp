// Bounds-checked little-endian reads over untrusted bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace melv::dump {

using Bytes = std::span<const std::uint8_t>;

// Reads a little-endian field at `at`; a read past the end yields 0, so
// callers check sizes first and never touch memory outside the view.
inline std::uint8_t u8_at(Bytes b, std::size_t at) { return at < b.size() ? b[at] : 0; }
inline std::uint16_t u16_at(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>(u8_at(b, at) | (u8_at(b, at + 1) << 8));
}
inline std::uint32_t u32_at(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(b, at)) | (static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16);
}
// A little-endian u32 at `p`, for loops that have checked the bounds already.
inline std::uint32_t u32_le(const std::uint8_t *p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline std::int16_t i16_at(Bytes b, std::size_t at) { return static_cast<std::int16_t>(u16_at(b, at)); }
inline std::int32_t i32_at(Bytes b, std::size_t at) { return static_cast<std::int32_t>(u32_at(b, at)); }

// Rounds up to a multiple of 4 without overflowing 64 bits for 32-bit inputs.
constexpr std::uint64_t round4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// a * b, or UINT64_MAX when the product does not fit.
constexpr std::uint64_t mul_saturated(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

constexpr std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace melv::dump
