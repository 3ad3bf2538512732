// The status tables, as rows of data.
#include "status_tables.hpp"

#include <cstring>
#include <iterator>

namespace {

// Searched in this order: an exact code first, else the first pattern.
constexpr PatPriorityRow kPriorities[] = {
    {"10001", 10000}, {"4294967042", 1}, {"10002", 5400}, {"10033", 8950}, {"10023", 5800},
    {"10047", 8900},  {"10035", 8850},   {"10003", 8800}, {"50101", 8750}, {"50102", 8700},
    {"50115", 8650},  {"50108", 8600},   {"50110", 8550}, {"50111", 8500}, {"50112", 8450},
    {"50113", 8400},  {"50109", 8350},   {"50105", 8300}, {"50114", 8250}, {"50116", 8200},
    {"30136", 8150},  {"30608", 8100},   {"30617", 8050}, {"30616", 8000}, {"30618", 7950},
    {"30330", 7900},  {"13200", 7850},   {"13300", 7850}, {"13400", 7850}, {"13500", 7850},
    {"12201", 7650},  {"12301", 7650},   {"12401", 7650}, {"12501", 7650}, {"30261", 7450},
    {"30426", 7430},  {"30400", 7400},   {"30401", 7380}, {"10006", 7350}, {"30623", 7300},
    {"30622", 7250},  {"30991", 7050},   {"30992", 7050}, {"30993", 7050}, {"30994", 7050},
    {"30995", 7050},  {"30610", 6800},   {"30607", 6750}, {"30609", 5600}, {"40979", 4950},
    {"40991", 4900},  {"40992", 4900},   {"40993", 4900}, {"40994", 4900}, {"40995", 4900},
    {"40902", 4850},  {"461yy", 4800},   {"462yy", 4800}, {"463yy", 4800}, {"464yy", 4800},
    {"465yy", 4800},  {"471yy", 4750},   {"472yy", 4750}, {"473yy", 4750}, {"474yy", 4750},
    {"475yy", 4750},  {"481yy", 4700},   {"482yy", 4700}, {"483yy", 4700}, {"484yy", 4700},
    {"485yy", 4700},  {"450yy", 4700},   {"411yy", 4650}, {"412yy", 4650}, {"413yy", 4650},
    {"414yy", 4650},  {"415yy", 4650},   {"41100", 4600}, {"41200", 4600}, {"41300", 4600},
    {"41400", 4600},  {"41500", 4600},   {"40300", 4550}, {"40010", 4500}, {"40011", 4450},
    {"40200", 4400},  {"40261", 4380},   {"40291", 4350}, {"40204", 4300}, {"40101", 4250},
    {"40100", 4200},  {"42000", 4150},   {"42001", 4150}, {"42004", 4150}, {"42009", 4130},
    {"40800", 4100},
};
// Rows stay in search order, and the count comes from std::size, so rows can be added without
// touching it. By that order, 41100 finds its exact row and ranks 4600, while 41101 has none and
// falls to the first pattern it matches, 411yy, ranking 4650. The -254 row ranks 1, the most
// important; 13200 to 13500 share 7850, so equal ranks are allowed.
constexpr PatTable<PatPriorityRow> kPriorityTable{kPriorities, std::size(kPriorities)};

// The first view: every exact row of a code applies (42000 and 42004 have
// two), patterns only when no exact row does.
constexpr PatDetailRow kFirstViewDetails[] = {
    {"10001", 10001, 0}, {"4294967042", -254, 0}, {"10002", 10002, 0}, {"10033", 10033, 0},
    {"10023", 10023, 0}, {"10047", 10047, 0},     {"10035", 10035, 0}, {"10003", 10003, 0},
    {"50101", 50101, 0}, {"50102", 50102, 0},     {"50115", 50115, 0}, {"50108", 50108, 0},
    {"50110", 50110, 0}, {"50111", 50111, 0},     {"50112", 50112, 0}, {"50113", 50113, 0},
    {"50109", 50109, 0}, {"50105", 50105, 0},     {"50114", 50114, 0}, {"50116", 50116, 0},
    {"30136", 30136, 0}, {"30608", 30608, 0},     {"30617", 30617, 0}, {"30616", 30616, 0},
    {"30618", 30618, 0}, {"30330", 30330, 7},     {"13200", 13200, 1}, {"13300", 13300, 2},
    {"13400", 13400, 3}, {"13500", 13500, 4},     {"12201", 12201, 1}, {"12301", 12301, 2},
    {"12401", 12401, 3}, {"12501", 12501, 4},     {"30261", 30261, 0}, {"30400", 30400, 0},
    {"10006", 10006, 0}, {"30623", 30623, 0},     {"30622", 30622, 0}, {"30619", 30619, 0},
    {"30620", 30620, 0}, {"30621", 30621, 0},     {"30991", 30991, 5}, {"30992", 30992, 1},
    {"30993", 30993, 2}, {"30994", 30994, 3},     {"30995", 30995, 4}, {"30610", 30610, 0},
    {"30607", 30607, 0}, {"30609", 30609, 0},     {"40979", 40979, 0}, {"40991", 40991, 5},
    {"40992", 40992, 1}, {"40993", 40993, 2},     {"40994", 40994, 3}, {"40995", 40995, 4},
    {"40902", 40902, 0}, {"461yy", 46100, 5},     {"462yy", 46200, 1}, {"463yy", 46300, 2},
    {"464yy", 46400, 3}, {"465yy", 46500, 4},     {"471yy", 47100, 5}, {"472yy", 47200, 1},
    {"473yy", 47300, 2}, {"474yy", 47400, 3},     {"475yy", 47500, 4}, {"481yy", 48100, 5},
    {"482yy", 48200, 1}, {"483yy", 48300, 2},     {"484yy", 48400, 3}, {"485yy", 48500, 4},
    {"450yy", 45000, 0}, {"411yy", 41100, 5},     {"412yy", 41200, 1}, {"413yy", 41300, 2},
    {"414yy", 41400, 3}, {"415yy", 41500, 4},     {"41100", 1041100, 5}, {"41200", 1041200, 1},
    {"41300", 1041300, 2}, {"41400", 1041400, 3}, {"41500", 1041500, 4}, {"40300", 40300, 7},
    {"40010", 40010, 9}, {"40011", 40011, 9},     {"40200", 40200, 9}, {"40261", 40261, 12},
    {"40291", 40291, 8}, {"40204", 40204, 10},    {"40101", 40101, 9}, {"40100", 40100, 10},
    {"42000", 42000, 6}, {"42000", 42000, 9},     {"42001", 42001, 9}, {"42004", 42004, 8},
    {"42004", 42004, 10}, {"42009", 42009, 11},   {"40800", 40800, 0}, {"30401", 30401, 0},
    {"30426", 30426, 0},
};
// The count is pinned so that a row added or dropped fails to compile. kFirstViewMessages lists
// the message values of these rows in the same order, with the repeated 42000 and 42004 messages
// once each, which is why it holds 99.
static_assert(std::size(kFirstViewDetails) == 101);

// The alternate view has fewer codes; 40100 has two rows here, message 40100 at location 10 and
// message 1040100 at location 11.
constexpr PatDetailRow kSecondViewDetails[] = {
    {"10001", 10001, 0}, {"4294967042", -254, 0}, {"50101", 50101, 0}, {"50102", 50102, 0},
    {"50115", 50115, 0}, {"50108", 50108, 0},     {"50112", 50112, 0}, {"50113", 50113, 0},
    {"50109", 50109, 0}, {"50105", 50105, 0},     {"50114", 50114, 0}, {"50116", 50116, 0},
    {"30400", 30400, 0}, {"10006", 10006, 0},     {"30610", 30610, 0}, {"30607", 30607, 0},
    {"30609", 30609, 0}, {"40010", 40010, 9},     {"40011", 40011, 9}, {"40101", 40101, 9},
    {"40100", 40100, 10}, {"40100", 1040100, 11}, {"40800", 40800, 0},
};
// Pinned like the first view; its message table below has the same 23 values in the same order, as
// no message repeats.
static_assert(std::size(kSecondViewDetails) == 23);

// Message codes of the first view; the i-th has short text 1000 + i and
// long text 2000 + i.
constexpr int32_t kFirstViewMessages[] = {
    10001,   -254,    10002,   10033,   10023,   10047,   10035,   10003,   50101,   50102,
    50115,   50108,   50110,   50111,   50112,   50113,   50109,   50105,   50114,   50116,
    30136,   30608,   30617,   30616,   30618,   30330,   13200,   13300,   13400,   13500,
    12201,   12301,   12401,   12501,   30261,   30400,   10006,   30623,   30622,   30619,
    30620,   30621,   30991,   30992,   30993,   30994,   30995,   30610,   30607,   30609,
    40979,   40991,   40992,   40993,   40994,   40995,   40902,   46100,   46200,   46300,
    46400,   46500,   47100,   47200,   47300,   47400,   47500,   48100,   48200,   48300,
    48400,   48500,   45000,   41100,   41200,   41300,   41400,   41500,   1041100, 1041200,
    1041300, 1041400, 1041500, 40300,   40010,   40011,   40200,   40261,   40291,   40204,
    40101,   40100,   42000,   42001,   42004,   42009,   40800,   30401,   30426,
};
// Strings are found by place: 30330 sits at index 25, so its short text is string 1025 and its
// long text 2025. Inserting a code here shifts the strings of every code after it.
static_assert(std::size(kFirstViewMessages) == 99);

// Message codes of the second view: short 1500 + i, long 2500 + i.
constexpr int32_t kSecondViewMessages[] = {
    10001, -254,  50101, 50102, 50115, 50108, 50112, 50113, 50109, 50105, 50114, 50116,
    30400, 10006, 30610, 30607, 30609, 40010, 40011, 40101, 40100, 1040100, 40800,
};
// Here 40100 sits at index 20 and 1040100 at 21, giving short strings 1520 and 1521.
static_assert(std::size(kSecondViewMessages) == 23);

// Location keys 1 to 12 take short strings 3000 to 3011 by place, so location 7 reads string 3006.
// PatBuildLocationText keeps one bit per place and fails on a location past place 64.
constexpr int32_t kLocations[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Option codes are not contiguous, but the place still counts, so 998, the fifth key, reads string
// 4004.
constexpr int32_t kOptions[] = {992, 993, 994, 995, 998, 999, 1000, 1001};

// Both tables of a view share one key list and differ only in first_id; first-view ids run from
// 1000 to 1098 and from 2000 to 2098, within uint16_t.
constexpr PatStringTable kFirstShort{kFirstViewMessages, std::size(kFirstViewMessages), 1000};
constexpr PatStringTable kFirstLong{kFirstViewMessages, std::size(kFirstViewMessages), 2000};
constexpr PatStringTable kSecondShort{kSecondViewMessages, std::size(kSecondViewMessages), 1500};
constexpr PatStringTable kSecondLong{kSecondViewMessages, std::size(kSecondViewMessages), 2500};
// Locations and options get no long table; PatFindStringTable returns null when one is asked for.
constexpr PatStringTable kLocationNames{kLocations, std::size(kLocations), 3000};
constexpr PatStringTable kOptionNames{kOptions, std::size(kOptions), 4000};

struct NameRow {
  uint32_t name_kind;
  const char *english;
  uint16_t string_id;
};
// Both the kind and the exact, case-sensitive name must match, so "Standard Tray" asked for as
// kind 1 finds nothing. No id here is 0, which leaves 0 free to mean not found.
constexpr NameRow kTrayNames[] = {
    {1, "Tray 1", 5000}, {1, "Tray 2", 5001}, {1, "Tray 3", 5002}, {1, "Tray 4", 5003}, {1, "Bypass Tray", 5004},
    {2, "Standard Tray", 5010},
};

}  // namespace

const PatTable<PatPriorityRow> *PatFindPriorityTable(uint32_t device_type) {
  // The returned pointer is to a static table and stays valid for the program's life.
  return device_type == 1 || device_type == 0x80000001u ? &kPriorityTable : nullptr;
}

// Returns the table by value; it only points at the static rows, so the copy may be kept.
PatTable<PatDetailRow> PatDetailTable(bool alternate_view) {
  if (alternate_view) return {kSecondViewDetails, std::size(kSecondViewDetails)};
  return {kFirstViewDetails, std::size(kFirstViewDetails)};
}

// The text kind is checked first: any value but 1 or 2 gives null whatever the table kind. Each
// pointer returned is to a static table.
const PatStringTable *PatFindStringTable(int table_kind, int text_kind) {
  const bool short_text = text_kind == kPatShortText;
  if (!short_text && text_kind != kPatLongText) return nullptr;
  switch (table_kind) {
    case kPatTableFirstView:
      return short_text ? &kFirstShort : &kFirstLong;
    case kPatTableSecondView:
      return short_text ? &kSecondShort : &kSecondLong;
    case kPatTableLocations:
      // A long text of a location or option gives null rather than falling back to the short one.
      return short_text ? &kLocationNames : nullptr;
    case kPatTableOptions:
      return short_text ? &kOptionNames : nullptr;
    default:
      return nullptr;
  }
}

// A linear scan returning the first matching place, counted from 1 so that 0 can mean absent. In
// the first view -254 is at place 2, which PatLoadStatusString turns into string 1000 + 2 - 1 =
// 1001.
size_t PatStringPlace(const PatStringTable &table, int32_t key) {
  for (size_t i = 0; i < table.count; ++i)
    if (table.keys[i] == key) return i + 1;
  return 0;
}

// A linear scan; the first row whose kind and name both match wins.
uint16_t PatTrayNameString(uint32_t name_kind, const char *english_name) {
  for (const NameRow &row : kTrayNames)
    if (row.name_kind == name_kind && std::strcmp(row.english, english_name) == 0) return row.string_id;
  return 0;
}
