// The printer models devdata knows and their type, which decides the
// paper-bank units and the pictures of a printer.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

struct PatModelRow {
  const char *name;
  int type;
};

extern const PatModelRow kPatModels[15];

// The type of the last row whose name equals the record's pModelName; 1
// when none does (also without a model name).
int PatModelType(const PrnInfoEx *record);
