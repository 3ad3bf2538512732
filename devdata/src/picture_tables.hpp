// The tables behind the status pictures: for the printer body and for each
// unit that can be installed (paper feed units 1 and 2, the duplex unit),
// rows of a status code, pattern or the default, each with its layers.
// Codes are compared as their "%lu" text (status_tables.hpp).
//
// Layer numbers give the drawing order and the model a layer belongs to:
// 10, 12, 20, 22, 112 and 114 model type 1 only; 30, 32, 40, 42, 120, 122
// and 124 model type 2 only; 1 the body, 50 the duplex unit (back view
// only), 248 the marks of the alternate view; the others both types.
#pragma once

#include <cstddef>
#include <cstdint>

// A layer as a table names it.
struct PatTableLayer {
  const char *name;  // null ends a row's layers
  int32_t x;
  int32_t y;
  int32_t number;
};

constexpr size_t kPatRowLayers = 12;

struct PatPictureRow {
  const char *code;  // a code's text, a pattern, or kPatDefaultPicture
  PatTableLayer layers[kPatRowLayers];
};

struct PatPictureTable {
  const PatPictureRow *rows;
  size_t count;
};

// The row of a table that applies when no other does.
inline constexpr char kPatDefaultPicture[] = "STATUS_DEFAULT_BMP";

// Unit keys: the body and the units of pDeviceInfo.
constexpr uint16_t kPatBodyUnit = 0xFFFE;  // -2
constexpr uint16_t kPatDuplexUnit = 1;
constexpr uint16_t kPatPaperFeedUnit1 = 105;
constexpr uint16_t kPatPaperFeedUnit2 = 106;

// The table of a unit key; null when none.
const PatPictureTable *PatGetLayerTable(uint16_t unit_key);
// The first row whose code is `code_text` (or, by pattern, matches it),
// else the table's default row, else null.
const PatPictureRow *PatFindLayerRow(const PatPictureTable &table, const char *code_text, bool by_pattern);
// 1 when some row of some table has exactly this code text.
int PatIsCodeInPictureTables(const char *code_text);
