// Choosing the layers of a status picture: the rows of the chosen statuses
// in the body's and the installed units' tables, fitted to the model type
// and the view, then ordered for drawing with their raster operations.
#pragma once

#include <cstdint>

#include "buffer.hpp"
#include "devdata/devdata.h"
#include "picture_tables.hpp"

// A layer list: a growable array of PictureLayer (growth 960 bytes); null
// when memory runs out. Freed with PatFreeArray.
PatArray *PatCreateLayerList();
// Adds a layer unless an equal one (name, x, y, layer number) is there.
// 0, PAT_ERROR_MISSING for a name of 32 characters or more (nothing
// added), or 8 when the list cannot grow.
uint32_t PatAddLayer(PatArray *list, const char *name, int32_t x, int32_t y, int32_t number);
uint32_t PatAddLayerUnique(PatArray *list, const PictureLayer &layer);
// Adds a row's layers in order, stopping at the first error; 0 for no row.
uint32_t PatAddRowLayers(PatArray *list, const PatPictureRow *row);
// Removes every layer of that number (low 8 bits).
void PatRemoveLayersByNumber(PatArray *list, int32_t number);

// What a picture is built for.
struct PatPictureRequest {
  uint32_t device_type;
  const PrnInfoEx *record;
  int model_type;  // 1 or 2
};

// Adds the layers of each chosen code (`codes`, uint32_t elements, may be
// empty: then the tables' default rows) from the body table and from the
// table of each installed unit, in the record's pDeviceInfo order. 0, or 8
// when memory runs out; a layer whose name is too long is passed over.
uint32_t PatCollectStatusLayers(PatArray *list, const PatPictureRequest &request, const PatArray *codes);
// The layers of a picture: the collected layers fitted to the model type,
// the front or back view (by the first chosen code) and the view flag. 0 or
// 8.
uint32_t PatBuildPictureLayers(PatArray *list, const PatPictureRequest &request, const PatArray *codes);
// Orders the list into a new block of `*count` layers (null for none): by
// layer number from 1 to 254, equal numbers in list order; odd numbers are
// copied, even ones drawn as their "_B" mask (AND) then themselves (OR).
// 0, or 8 when memory runs out or a name cannot take the mask's suffix.
uint32_t PatSortLayers(const PatArray *list, PictureLayer **layers, uint32_t *count);
