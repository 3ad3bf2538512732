// The picture sets handed to the status monitor: built from the current
// statuses of a merged record, and freed only through PatDisposeBitmapInfo.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// The set of one picture for the record's statuses, model and units, in
// *set. 0, or 8 when memory runs out (then nothing is kept). A device type
// without a status choice gives a picture without layers.
uint32_t PatCreatePictureSet(uint32_t device_type, const PrnInfoEx &record, BitmapInfoSet **set);
// Frees a set (kind 201) or a single picture (kind 200). The whole set is
// checked before anything is freed: 0, or 87 for a block of another kind or
// a set holding a picture of another kind (nothing freed).
uint32_t PatDisposePictureBlock(void *block);
