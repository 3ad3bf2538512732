// The UI's read-only picture tables: the placement of every picture and the
// clickable tray and output areas of the printer picture per model.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"

// The placement table, ended by a row of picture id 0.
const PictureRow *UisGetPictureTable();
// The row of a picture id and its index in the table (through index, 0
// when there is none); null when the table has no row for it.
const PictureRow *UiFindPictureRow(uint32_t pictureId, int *index = nullptr);

// The clickable source-tray / output areas of the model's printer picture,
// each ended by an entry of key 0; null for a model without areas.
const PictureAreaEntry *UisGetTrayAreaTable(uint32_t machineId);
const PictureAreaEntry *UisGetOutputAreaTable(uint32_t machineId);
