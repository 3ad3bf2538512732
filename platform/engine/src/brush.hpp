// Patterns of brushes as the engine draws them: a solid value, or a tile of
// target pixel values repeated from the brush origin.
#pragma once

#include <cstdint>
#include <optional>

#include "memory.hpp"
#include "plat/engine/brush.h"
#include "surface.hpp"

namespace eng {

class Pattern {
 public:
  // Realises pbo for a target of this format; false with the last error set
  // when it cannot be drawn (no brush, a pattern the engine does not know,
  // no memory).
  bool realize(BRUSHOBJ *pbo, ULONG target_format, POINTL origin);

  // A solid pattern is one value everywhere.
  bool solid() const { return solid_; }
  uint32_t value() const { return value_; }

  // Pattern values of row y for pixels x to x + count - 1 (target
  // coordinates).
  void row(LONG x, LONG y, LONG count, uint32_t *values);

  // A hatch has lines (mask 1) and gaps between them (mask 0), which a
  // path call may leave alone.
  bool has_mask() const { return hatch_ != nullptr; }
  void mask_row(LONG x, LONG y, LONG count, uint32_t *values) const;

 private:
  const uint8_t *hatch_ = nullptr;  // 8 rows, bit 7 leftmost
  bool solid_ = true;
  uint32_t value_ = 0;
  std::optional<TempBitmap> tile_;
  POINTL origin_{0, 0};
  Vec<uint32_t> tile_row_;
  LONG tile_row_y_ = -1;
};

}  // namespace eng
