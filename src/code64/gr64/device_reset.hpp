// A device reset inside a document: what a new physical device takes over
// from the old one so the job goes on in one output, and which device-mode
// fields a reset may change.
#pragma once

#include <cstdint>

#include "plat/types.h"

struct SettingsContext;

// Compatible when both are present and long enough to hold the settings'
// device mode, their dmColor and dmPrintQuality are equal and item 58
// (duplex) is the same in both. The context gives the items' places.
int GrDevmodesCompatible(SettingsContext *context, const uint8_t *a, const uint8_t *b);

// Copies the fields a reset may change (each at its own width: a bit
// alone, a byte or word where one is named) from source into destination;
// both are whole settings-sized buffers → 1. The paper-output group
// (items 46, 13, 29, 54, 53) only when the destination's item 46 is 1024.
int GrCopyDevmodeFields(SettingsContext *context, uint8_t *destination, const uint8_t *source);

// When the two are compatible, *newDevmode becomes a copy of the old one in
// which only the fields above carry the new values (a new block of the
// pool the new copy came from, as large as the larger of the old copy and
// the device mode); → 1. Else both stay as they are and → 0.
struct AllocationPool;
int GrMergeResetDevmode(SettingsContext *context, AllocationPool *pool, const uint8_t *oldDevmode,
                        uint8_t **newDevmode);

// Copies the job strings (items 203, 204, 207, 202, 206, 231, 232, 208)
// and the authentication items (1112, 1114, 1113) from source to
// destination; buffers that held them are cleared.
void GrCopyJobItems(SettingsContext *destination, SettingsContext *source);
