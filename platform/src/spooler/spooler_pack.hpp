// Packing spooler records into a caller's block: the records first, then
// what they point to, within exactly the size the first call reported.
//
// One function fills the records twice: first with a counting packer (no
// block) to learn the size, then, when the caller's block holds that size,
// with a writing packer; both passes take the same steps, so the size of the
// first is the space the second uses.
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace plat::spool {

class Packer {
 public:
  // Counting: no block. Writing: `block` of `size` bytes, which must hold
  // the size a counting pass reported. `records` bytes at the start hold
  // the records; the rest follows them.
  Packer(LPBYTE block, size_t size, size_t records);

  bool writing() const { return block_ != nullptr; }
  // The record area (null while counting).
  LPBYTE records() const { return block_; }

  // A NUL-terminated copy of text, 2-byte aligned; null while counting.
  LPWSTR text(std::u16string_view text);
  // Texts each ended by a NUL, then one more NUL.
  LPWSTR text_list(std::u16string_view units_with_terminators);
  // A copy of bytes, 8-byte aligned; null while counting.
  LPBYTE bytes(std::string_view data);

  // Bytes used so far: the needed size after a counting pass.
  size_t used() const { return used_; }

 private:
  LPBYTE place(const void *data, size_t size, size_t align);

  LPBYTE block_;
  size_t size_;
  size_t used_;
};

// Runs `fill(packer)` counting, then writing into `block` when `size` holds
// the result. Returns the needed size; `fitted` says whether it was written.
template <typename Fill>
size_t pack_records(LPBYTE block, size_t size, size_t records, Fill fill, bool &fitted) {
  Packer counting(nullptr, 0, records);
  fill(counting);
  const size_t needed = counting.used();
  fitted = size >= needed && (block != nullptr || needed == 0);
  if (fitted && block != nullptr) {
    Packer writing(block, size, records);
    fill(writing);
  }
  return needed;
}

}  // namespace plat::spool
