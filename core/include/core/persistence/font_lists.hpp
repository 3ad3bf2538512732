// The printer's font lists in printer data: its device fonts and optional
// (cartridge) fonts as a count value and one value of 68-byte records each,
// and the TrueType-to-device substitution table as a count and one pair of
// 64-byte halves per record. In a context each is a count item and a
// pointer item holding a block the context owns (items 10004-10009).
//
// The first read of a printer without a list stores the description's list
// and reads it back. The table reader takes "FontTableNum", and the writer
// stores the records, then both "FontTableNum" and "LastFontTableNum", so a
// saved table is what the next read finds. Halves beyond a shorter new
// table stay in printer data: the count decides what is read.
#pragma once

#include <cstdint>

#include "core/description/paper_geometry.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Writer flags.
inline constexpr uint32_t kFontsFromDescription = 0x1;
inline constexpr uint32_t kFontsIfChanged = 0x2;
inline constexpr uint32_t kFontsDefaultsForm = 0x100;  // "DefFontTableNum", "TTFontDefTable%d", ...

// The three reads in order → 1 when all succeeded. Each read frees the
// block its pointer item held (unless a history step still holds it), then
// sets its count and pointer items.
int PerReadFontLists(HANDLE printer, SettingsContext *context);
// → 1 when the list is in the items (count non-zero); 0 without one or when
// memory failed (items 0).
int PerReadDeviceFonts(HANDLE printer, SettingsContext *context);
int PerReadOptionFonts(HANDLE printer, SettingsContext *context);
// → 1 with a table or a stored count of 0; 0 when a record half is missing
// or memory failed (no table: items 0).
int PerReadFontTableList(HANDLE printer, SettingsContext *context);

// Frees the table block of item 10005 (unless a history step still holds
// it) and sets items 10004 and 10005 to 0; the set puts a block the context
// then owns and its count into them.
void PerClearFontTableItems(SettingsContext *context);
void PerSetFontTableItems(SettingsContext *context, FontPairRecord *records, uint32_t count);

// Flag 1 writes the description's list, else the items'; flag 2 only when
// it differs from the base buffer's (or the context is not an ordinary
// open). → 1, or 0 when a store failed or there is no list.
int PerWriteDeviceFonts(HANDLE printer, SettingsContext *context, uint32_t flags);
int PerWriteOptionFonts(HANDLE printer, SettingsContext *context, uint32_t flags);
// As above for the table (flag 1 without a table in the description: 1,
// nothing written); flag 0x100 the defaults form, written whether changed
// or not.
int PerWriteFontTables(HANDLE printer, SettingsContext *context, uint32_t flags);
// The records' halves and the counts → 1, or 0 when a store failed.
int PerWriteFontTableValues(HANDLE printer, const FontPairRecord *records, uint32_t count, uint32_t flags);
// → 0 when every record was read; else the spooler's error of the last
// record that failed (that record's halves start with a zero).
uint32_t PerReadFontTables(HANDLE printer, FontPairRecord *records, uint32_t count, uint32_t flags);
