// The model option table: which settings items say that an optional unit of
// the printer (paper feeders, duplex unit, hard disk, memory) is installed,
// what a removal writes back, and what the printer-option page redraws
// after a toggle. Keyed by the option id of the option list's entry.
#pragma once

#include <cstdint>

struct ModelOptionWrite {
  uint16_t item;  // 0 ends a removal list
  int32_t option;
};

struct ModelOptionRow {
  uint16_t key;  // option id of the list entry; 0 ends the table
  uint16_t item;
  int32_t value;
  uint16_t item2;  // 0: the installed state has one item
  int32_t value2;
  const ModelOptionWrite *removal;  // written in order after a removal
  uint32_t rebuildTrayList;
  uint32_t repaintOptionList;
};

// Every model of this driver has the same twelve rows; the model code is
// accepted for the callers that look the table up per model.
const ModelOptionRow *UisGetModelOptionTable(uint32_t modelCode);
