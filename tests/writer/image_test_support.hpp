// What the image and span tests share: a decoded record's field by name and
// a colour device, on which 24-bit images stay in colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "writer_harness.hpp"

namespace melv::test {

inline std::int64_t FieldOf(const dump::Record &r, const char *name) {
  const dump::Field *f = r.field(name);
  EXPECT_NE(f, nullptr) << name;
  return f != nullptr ? f->value : -1;
}

struct ColourHarness : WriterHarness {
  ColourHarness() {
    state->machineTypeColor = 1;
    state->color = 2;
  }
};

}  // namespace melv::test
