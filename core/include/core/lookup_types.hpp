// Records of the small lookup tables of the model database. Each generated
// table ends with the end row its record names (a zero key unless stated);
// the look-ups in model_lookups.hpp walk them.
#pragma once

#include <cstdint>

// The model-flags table (driver constant slot 64): one row per driver name.
struct ModelFlagsRow {
  const char16_t *driverName;
  uint16_t word[4];
  uint32_t flags;  // bit 0: printer-defined custom media
  uint32_t zero;
};
struct ModelFlagsTable {
  uint16_t count;
  const ModelFlagsRow *rows;
};
inline constexpr uint32_t kModelFlagCustomMedia = 0x1;

// Printer-defined custom media n (1-16) and its items.
struct CustomMediaRow {
  uint16_t number;
  uint16_t nameStringId;
  uint16_t quotItem;     // wdmCustomMedia<n>Quot
  uint16_t nameItem;     // wdmCustomMedia<n>Name
  uint16_t charSetItem;  // wdmMedia<n>NameCharSet
};

// A lock code of the setting-lock module and the item it resets.
struct LockCodePair {
  uint16_t code;
  uint16_t item;
};

struct ResolutionRow {
  uint16_t id;  // a value of kdmDstResolutionBoth
  uint16_t x;   // dots per inch
  uint16_t y;
};

// Ends with index kLanguageEnd.
struct LanguageRow {
  uint16_t index;    // the value of kdmLanguageID / kdmDspLanguageID
  uint16_t primary;  // primary language id
  uint16_t sublanguage;
  uint16_t script;       // 9 Japanese, Chinese, Korean, Russian; 1 else
  const char16_t *code;  // two letters
};
inline constexpr uint16_t kLanguageEnd = 65535;

// The values a fallback resolver accepts for an item (item compared as 16
// bits).
struct ValueListRow {
  uint32_t item;
  uint32_t count;
  const uint32_t *values;
};

// A fixed id list: marker 65535, the count and the ids.
struct FixedIdListRow {
  uint32_t marker;
  uint32_t count;
  const uint32_t *ids;
};
inline constexpr uint32_t kFixedIdListMarker = 65535;

// The page and control that show an item.
struct ItemControlRow {
  uint16_t item;
  uint16_t page;
  uint16_t control;
};

// A device code map: the first row whose code matches gives the value (an
// item id, tray number, paper or media value); a value of 0 ends the map.
struct CodeMapRow {
  uint32_t value;
  uint32_t code;
};
inline constexpr uint32_t kCodeMapNone = 2048;  // paper and media: none

// Custom-paper limits of a (tray, orientation) pair in 1200-dpi dots;
// tray 0 ends the table.
struct FreeSizeLimitRow {
  int16_t platform;  // 1 Windows 9x, 2 NT, 3 any
  int16_t tray;
  int32_t orientation;  // compared in its low 16 bits
  int32_t metricLengthMax, metricLengthMin, metricWidthMax, metricWidthMin;
  int32_t inchLengthMax, inchLengthMin, inchWidthMax, inchWidthMin;
};

// The printable-area margins of a tray: rows of a tray and a system, in
// groups; a table ends with tray 0.
struct TrayMarginRow {
  uint16_t platform;  // 1 Windows 9x, 2 NT family, 3 both
  uint16_t tray;
  uint16_t group;     // 1 the first group, other values the second
  int32_t margins[4]; // 1200-dpi dots
};

// A string id whose loaded text is completed from the settings.
struct PostFormatEntry {
  uint32_t stringId;
  uint16_t item;  // 0: none
  uint32_t kind;  // 1-6
};

// Where a UI picture is drawn: 24 bytes; picture id 0 ends the table.
struct PictureRow {
  uint16_t id;
  uint16_t background;  // drawn first when not 0
  int16_t dx;           // added to the drawing position
  int16_t dy;
  uint32_t flags;       // placement flags, ORed into the caller's
  uint16_t width;
  uint16_t height;
  uint16_t kind;        // 3: value is the background colour of the drawing
  uint16_t reserved;
  int32_t value;
};
static_assert(sizeof(PictureRow) == 24);

// A move of a clickable area while an item's option is 1; item 0 ends a list.
struct PictureAreaShift {
  uint16_t item;
  int32_t dx;
  int32_t dy;
};

// A clickable area of the printer picture: the tray or output option its
// key selects, taken when its two conditions hold; key 0 ends a table.
struct PictureAreaEntry {
  uint32_t machineId;  // the model the area belongs to
  int32_t left, top, right, bottom;
  uint16_t conditionItem;  // option must be 1; 0: none
  uint16_t key;            // the option id chosen
  uint16_t valueItem;      // option must equal value; 0: none
  int32_t value;
  const PictureAreaShift *shifts;  // null: none
};

// The clickable source-tray and output areas of one model.
struct PictureAreaSet {
  uint32_t machineId;  // 0 ends the list
  const PictureAreaEntry *trays;
  const PictureAreaEntry *outputs;
};

// How a fallback resolver judges or resets an item the description does
// not cover; the settings engine keeps one function per code.
enum FallbackResolver : uint16_t {
  kFallbackNoResolver = 0,
  kFallbackSetDefault = 1,
  kFallbackListed = 2,
  kFallbackRange = 3,  // unsigned low..high
  kFallbackSignedRange = 4,
  kFallbackMachineId = 5,
  kFallbackPresetNumber = 6,
  kFallbackResolution = 7,
  kFallbackOutputPaper = 8,
  kFallbackMargin = 9,
  kFallbackBin = 10,
  kFallbackLanguage = 11,
  kFallbackKeep = 12,
  kFallbackNothing = 13,
};
struct ItemFallbackRecord {
  uint32_t item;
  FallbackResolver resolver;
  uint32_t parameter;  // the default
  int32_t low, high;   // the range of the range resolvers
};
