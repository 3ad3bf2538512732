// The tables behind status choice and status texts: priorities, detail rows
// (message code and location per status code), the message-code to
// string-id tables of both views, and the location, option, tray and bin
// names. Status codes are compared as their "%lu" text, so -254 is
// "4294967042"; in a pattern the letters "yy" stand for any two digits.
#pragma once

#include <cstddef>
#include <cstdint>

// A status code (or pattern) and its rank: lower is more important.
struct PatPriorityRow {
  const char *code;
  uint16_t priority;
};

// What a status code turns into: a message code and a location (0 none).
struct PatDetailRow {
  const char *code;
  int32_t message;
  int32_t location;
};

template <typename Row>
struct PatTable {
  const Row *rows;
  size_t count;
};

// Priority of codes no row names.
constexpr uint16_t kPatNoPriority = 65535;
// The no-response status, -254.
constexpr int32_t kPatNoResponse = -254;
constexpr uint16_t kPatSeparatorString = 3500;

// The priority table of a device type (all 32 bits count): one table for 1
// and 0x80000001; null for every other type.
const PatTable<PatPriorityRow> *PatFindPriorityTable(uint32_t device_type);
// The detail rows of the first view, or of the second (alternate) view.
PatTable<PatDetailRow> PatDetailTable(bool alternate_view);

// Table kinds of PatFindStringTable.
enum PatStringTableKind : int {
  kPatTableFirstView = 1,
  kPatTableSecondView = 2,
  kPatTableLocations = 3,
  kPatTableOptions = 4,
};
// Text kinds: 1 short, 2 long. Locations and options have short texts only.
constexpr int kPatShortText = 1;
constexpr int kPatLongText = 2;
// Keys (message codes, locations, option codes) whose strings are
// numbered from first_id on in key order.
struct PatStringTable {
  const int32_t *keys;
  size_t count;
  uint16_t first_id;
};
// The string table of a kind and text kind; null when there is none.
const PatStringTable *PatFindStringTable(int table_kind, int text_kind);
// The place of a key in its table, from 1; 0 when the table lacks it.
size_t PatStringPlace(const PatStringTable &table, int32_t key);

// The string id of an English tray (name kind 1) or bin (name kind 2) name;
// 0 when the name is not one of them.
uint16_t PatTrayNameString(uint32_t name_kind, const char *english_name);
