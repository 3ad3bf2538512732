// Paper geometry and font lists read from a context's compiled description:
// printable areas, the dimensions of the current, output and user-defined
// papers, the described paper of a size, and the device, option-font and
// TrueType substitution lists in the record forms the stored settings use.
//
// Widths and lengths are tenths of a millimetre (the PageMMValue unit);
// custom-size slots hold 1200-dpi dots and are converted. A query that finds
// no description, no paper node, no choice or no record answers 0 and leaves
// its outputs alone.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

#pragma pack(push, 1)
// One font of a font list: the name converted from the system code page, at
// most 31 characters and a terminating zero.
struct FontListRecord {
  int32_t fontId;
  char16_t name[32];
};
// One TrueType substitution pair, each name converted and cut as above.
struct FontPairRecord {
  char16_t trueTypeName[32];
  char16_t deviceName[32];
};
#pragma pack(pop)
static_assert(sizeof(FontListRecord) == 68 && sizeof(FontPairRecord) == 128);

// The printable area of a paper option at the current resolution (item 38)
// and orientation (item 7): the rectangle and the two extra values in the
// units of the PageValue numbers. A paper described only in the other
// orientation answers from that record with its axes swapped. 1 found.
int RulFindPrintableArea(SettingsContext *context, RECT *area, POINT *values, uint32_t paperOption);
int RulGetPrintableArea(SettingsContext *context, RECT *area, POINT *values, uint32_t paperOption);

// {width, length} as cx, cy; {length, width} in landscape (dmOrientation 2).
// Item 0: the item bound to the paper node's keyword.
int RulGetPaperDimensions(SettingsContext *context, SIZE *size, uint16_t id);
int RulGetCurrentPaperDimensions(SettingsContext *context, SIZE *size);
// The output paper (item 46); dmPaperSize is borrowed for the query and put
// back.
int RulGetOutPaperDimensions(SettingsContext *context, SIZE *size);
// User-defined codes (256, 448, 384-393). Flag 1 the current paper, flag 0
// the output paper. Always 1.
int RulComputeUserPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper, int flag);
int RulGetUserPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper);
int RulGetUserOutPaperDimensions(SettingsContext *context, SIZE *size, uint32_t paper);

// The paper value of the first described paper of the size (either
// orientation; with the flag the size may exceed it by up to 1.7 mm) that
// item 46 allows and that is no custom or user size; 0 when none.
uint32_t RulFindPaperBySize(SettingsContext *context, int32_t width, int32_t length, int tolerance);

// New zero-filled blocks (CfgFree) or null. The two font lists set the count
// to their records, 0 with none; the substitution table sets it only when it
// answers a block.
FontListRecord *RulGetDeviceFontList(SettingsContext *context, uint32_t *count);
FontListRecord *RulGetOptionFontList(SettingsContext *context, uint32_t *count);
FontPairRecord *RulGetFontTables(SettingsContext *context, uint32_t *count);
