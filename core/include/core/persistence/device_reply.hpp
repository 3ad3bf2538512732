// The printer's reply to a device query, record by record, into the device
// items of settings area 2: installed trays with their paper, orientation,
// media and lock state, the default trays of covers, mark sheets and
// chapter separators, the installed options, memory, versions and the
// printer's own custom media.
//
// Records are outside input. A record larger than kCompanionValueLimit, a
// memory record of fewer than 4 bytes or no memory fails the parse, which
// then gives area 2 back byte for byte; a text is cut at its item and
// terminated; arrays are read only as far as the bytes delivered. The tray
// arrays count min(entries, words of every array); custom media at most
// the entries of every array and at most 16.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/bidi.h"

// kdmBidiFunc bits the tray parse forms.
inline constexpr uint8_t kBidiFuncCoverTray = 0x1;
inline constexpr uint8_t kBidiFuncMarkTray = 0x2;
inline constexpr uint8_t kBidiFuncReverseCoverTray = 0x40;

// 1 when the printer's custom media are asked for: model flag 1 and build
// features 11 and 12.
int PerIsCustomMediaFeatureOn(SettingsContext *context);

// The full parse → 1; 0 with area 2 as it was. Clears the option and tray
// bits (fixed id lists 6-8), reads trays, options, memory, the system
// version and (feature on) custom media, then raises event 22, reads the
// kind-15 records and writes the device items to printer data.
int PerParseDeviceReply(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context);
// The version parse: the system version, then the emulation version.
int PerParseVersionReply(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context);

// The record parsers → 1 done or record absent, 0 when a record cannot be
// read (a failed call, too large, no memory).
int PerParseTrayRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context);
int PerParseOptionRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context);
int PerParseMemoryRecord(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context);
int PerParseSystemVersion(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context);
int PerParseCustomMediaRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context);
// The kind-15 records after the sub-query: a refused sub-query keeps the
// error for the session and answers 1; the memory type (no data: 1), the
// emulation version and, when that came, the "other" text.
int PerParseKind15Records(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context);
int PerParseEmulationVersion(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context);

// An 8-bit text into a narrow text item, cut at the item with a
// terminator → 1; 0 for an unknown item or no memory.
int PerStoreNarrowText(SettingsContext *context, uint16_t id, const uint8_t *text, uint32_t size);
