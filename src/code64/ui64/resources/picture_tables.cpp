// The picture placement table and the printer picture's clickable areas,
// generated from the model data (core/model/pictures.tsv, picture_areas.tsv).
#include "ui64/resources/picture_tables.hpp"

#include "core/model_tables.hpp"

namespace {

const PictureAreaSet *FindAreaSet(uint32_t machineId) {
  // Walks until the set whose machineId is 0, which ends the table.
  for (const PictureAreaSet *set = melv::model::kPictureAreaSets; set->machineId != 0; ++set) {
    if (set->machineId == machineId) return set;
  }
  return nullptr;
}

}  // namespace

const PictureRow *UisGetPictureTable() { return melv::model::kPictureRows; }

const PictureRow *UiFindPictureRow(uint32_t pictureId, int *index) {
  if (index) *index = 0;
  // Id 0 marks the row that ends the table, so it is answered at once and never matched.
  if (pictureId == 0) return nullptr;
  for (const PictureRow *row = melv::model::kPictureRows; row->id != 0; ++row) {
    if (row->id != pictureId) continue;
    // The index is the row's distance from the start of the table.
    if (index) *index = static_cast<int>(row - melv::model::kPictureRows);
    return row;
  }
  return nullptr;
}

const PictureAreaEntry *UisGetTrayAreaTable(uint32_t machineId) {
  const PictureAreaSet *set = FindAreaSet(machineId);
  return set ? set->trays : nullptr;
}

const PictureAreaEntry *UisGetOutputAreaTable(uint32_t machineId) {
  const PictureAreaSet *set = FindAreaSet(machineId);
  return set ? set->outputs : nullptr;
}
