// The model table.
#include "model_table.hpp"

#include <cstring>

// Names must equal pModelName exactly.
const PatModelRow kPatModels[15] = {
    {"Kestro Alpha", 1},   {"Kestro Beta", 1},    {"Kestro Gamma", 2},   {"Tessil 810J", 1},
    {"Tessil 820J", 2},    {"QX-M5400", 1},       {"Kestro Delta", 1},   {"Kestro Epsilon", 2},
    {"Lumeric K40", 1},    {"Lumeric K48", 2},    {"L72", 2},            {"ORVIK T500", 2},
    {"QX-M7300", 1},       {"QX-M7400", 2},       {"strata 720N", 2},
};

int PatModelType(const PrnInfoEx *record) {
  int type = 1;
  if (record == nullptr || record->pModelName == nullptr) return type;
  // An exact, case-sensitive compare of the whole name: "Kestro Gamma" gives 2, but "kestro gamma"
  // keeps the default 1.
  for (const PatModelRow &row : kPatModels)
    if (std::strcmp(row.name, record->pModelName) == 0) type = row.type;
  return type;
}
