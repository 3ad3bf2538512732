// The input of a fuzz target that stands in for a companion library: its
// bytes answered from in order, zeros once it ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace melv::fuzz {

struct InputAnswers {
  const uint8_t *data = nullptr;
  size_t size = 0, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t{byte()} << (8 * i);
    return w;
  }
};

}  // namespace melv::fuzz
