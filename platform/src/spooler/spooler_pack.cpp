// Packing records and what they point to into a caller's block.
#include "spooler_pack.hpp"

#include <cstring>

namespace plat::spool {

// Zeroes only the first `records` bytes, the record area, and only when a block is given. A
// counting packer starts with `used_` at `records`, so everything placed later lands after the
// records.
Packer::Packer(LPBYTE block, size_t size, size_t records) : block_(block), size_(size), used_(records) {
  if (block_ != nullptr) std::memset(block_, 0, records);
}

// Rounds `used_` up to `align` and then reserves `size` bytes. For example, with used_ 5 and align
// 8, the data goes at 8 and used_ becomes 8 + size. `used_` grows even while counting, which is
// how the counting pass learns the size.
LPBYTE Packer::place(const void *data, size_t size, size_t align) {
  const size_t at = (used_ + align - 1) / align * align;
  used_ = at + size;
  // Returns null when counting or past the block's end; `used_` has already advanced either way.
  if (block_ == nullptr || used_ > size_) return nullptr;
  if (size > 0) std::memcpy(block_ + at, data, size);
  return block_ + at;
}

LPWSTR Packer::text(std::u16string_view text) {
  // Copies into a std::u16string so that c_str() supplies the NUL terminator that a string_view
  // need not carry.
  std::u16string copy(text);
  return reinterpret_cast<LPWSTR>(place(copy.c_str(), (copy.size() + 1) * sizeof(char16_t), alignof(char16_t)));
}

LPWSTR Packer::text_list(std::u16string_view units) {
  // Adds no terminator of its own: `units` must already contain every NUL, including the final
  // extra one.
  return reinterpret_cast<LPWSTR>(place(units.data(), units.size() * sizeof(char16_t), alignof(char16_t)));
}

LPBYTE Packer::bytes(std::string_view data) { return place(data.data(), data.size(), 8); }

}  // namespace plat::spool
