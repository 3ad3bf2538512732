// Any bytes of a user-writable ini through the walk that drops the sections
// of client-side-rendering printers: nothing read past the data, the
// result never longer, unchanged when nothing names such a section or the
// data holds a zero byte, and a second walk finds nothing more to drop.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui64/setup/csr_cleanup.hpp"

namespace {

bool Contains(const uint8_t *data, size_t size, const char *text, size_t length) {
  for (size_t i = 0; i + length <= size; ++i)
    if (std::memcmp(data + i, text, length) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  // Exactly the input's bytes, so that a read past them is caught.
  std::vector<uint8_t> in(data, data + size);
  std::vector<uint8_t> out(size);
  bool dropped = false;
  const size_t kept = UisDropCsrSections(in.data(), in.size(), out.data(), &dropped);
  if (kept > size) std::abort();
  if (dropped != (kept != size)) std::abort();
  if (!dropped && std::memcmp(out.data(), in.data(), size) != 0) std::abort();
  const bool hasZero = size && std::memchr(in.data(), 0, size);
  if (hasZero && dropped) std::abort();
  if (!Contains(in.data(), size, "[\\\\CSR|", 1 + kCsrPrefixBytes) && dropped) std::abort();
  out.resize(kept);
  std::vector<uint8_t> again(kept);
  bool droppedAgain = false;
  const size_t keptAgain = UisDropCsrSections(out.data(), kept, again.data(), &droppedAgain);
  if (droppedAgain || keptAgain != kept) std::abort();
  return 0;
}
