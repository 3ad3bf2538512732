// The owner-draw size table: the item width and height of owner-drawn
// controls by control id (which is also the id of the bitmap they draw),
// read-only.
#pragma once

#include <cstdint>

struct MeasureEntry {
  uint16_t controlId;  // 0 ends the table
  uint16_t width;      // 0 leaves the system's value
  uint16_t height;
};

// The first row of that control id, else null.
const MeasureEntry *UiFindMeasureEntry(uint16_t controlId);
// The whole table, ended by a zero row.
const MeasureEntry *UisGetIconSizeTable();
