// The bidirectional-communication manager "nrvbma64.dll" as the device-option
// fetch uses it: loaded by full path from the driver folder for one query,
// its init entry filling the eight operation slots, freed after the query.
// Records come by the size-then-data protocol; every size the library
// reports is outside input and bounded here.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/bidi.h"

// The largest record or value taken from a companion library; a larger size
// fails that record.
inline constexpr uint32_t kCompanionValueLimit = 64 * 1024;

// A loaded manager: its module and the table its init entry filled.
struct BidiLibrary {
  HMODULE module;
  NORVE_BIDI_API ops;
};

// Loads the manager from the context's driver folder and calls its init
// entry → 1 with the table filled; 0 (nothing left loaded) when the library
// or its entry is missing or the init refuses.
int PerLoadBidiLibrary(SettingsContext *context, BidiLibrary *library);
// Frees the module (null-safe) and clears the record.
void PerFreeBidiLibrary(BidiLibrary *library);
// A call of the manager succeeded: its result, or last error 102, which the
// manager answers when a reply came all the same.
int PerBidiCallSucceeded(BOOL result);

// A record fetched by the size-then-data protocol. bytes is zero-filled,
// at least minBytes + 1 long (so a text record always ends in a zero), and
// freed with PerFreeBidiRecord.
struct BidiRecord {
  uint8_t *bytes;
  uint32_t size;     // the bytes the library delivered; 0 for an absent record
  int32_t entries;   // the fill call's result
};
// GetRecord of a code → 1 with the record (absent: size 0, no bytes), 0 when
// a call of the library fails, -1 when the size is above
// kCompanionValueLimit or memory runs out (nothing is kept in either case).
int PerFetchBidiRecord(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint32_t minBytes, BidiRecord *record);
// GetKindRecord of kind 15: the same; a size call refused with last error 5
// counts when it reported a size.
int PerFetchBidiKindRecord(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint32_t minBytes,
                           BidiRecord *record);
void PerFreeBidiRecord(BidiRecord *record);
