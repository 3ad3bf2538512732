// Mapping tables of the status monitor's records.
#include "monitor_tables.hpp"

#include <cstdlib>

// Unknown tray names give the end value 0.
const PatKeyword kPatTrayNames[] = {
    {"Tray 1", 3}, {"Tray 2", 4}, {"Tray 3", 5}, {"Tray 4", 6}, {"Bypass Tray", 2}, {nullptr, 0},
};

// Unknown bin names give 255, the same value code_of uses for a missing name.
const PatKeyword kPatBinNames[] = {{"Standard Tray", 1}, {nullptr, 255}};

// Matched exactly, and several spellings share a code: "PCL 6 Emulation" and "PCL XL Emulation"
// both give 17, and "PCL5c" and "PCL 5c Emulation" both give 18.
const PatKeyword kPatEmulationNames[] = {
    {"ZPDL", 1},
    {"MELV", 15},
    {"Adobe PostScript 3", 2},
    {"PCL5c", 18},
    {"ZP-GL/2", 12},
    {"ESC/P", 4},
    {"IBM5577", 7},
    {"PC-PR201H", 3},
    {"TIFF", 13},
    {"PCL 5e Emulation", 16},
    {"PCL 6 Emulation", 17},
    {"PCL XL Emulation", 17},
    {"PCL 5c Emulation", 18},
    {nullptr, 0},
};

// These tables hold only their end row, so every name gives the end value.
const PatKeyword kPatModelNames[] = {{nullptr, 255}};
const PatKeyword kPatFontNames[] = {{nullptr, 0}};
const PatKeyword kPatMediaNames[] = {{nullptr, 0}};

// Option codes to wIds; key 0 ends the table, and its value 0 is also the answer for unknown
// codes.
const PatCode kPatOptionCodes[] = {{989, 16}, {992, 105}, {993, 106}, {994, 1}, {995, 3}, {0, 0}};

// Each key is a single bit and a word must equal one key exactly, so combined bits give 0.
const PatCode kPatMediaBits[] = {
    {0x1, 1},       {0x2, 2},       {0x4, 5},        {0x8, 9},        {0x10, 10},      {0x20, 11},
    {0x40, 12},     {0x80, 13},     {0x100, 14},     {0x200, 15},     {0x400, 8},      {0x800, 3},
    {0x1000, 6},    {0x2000, 18},   {0x4000, 19},    {0x8000, 20},    {0x10000, 21},   {0x20000, 4},
    {0x40000, 35},  {0x80000, 22},  {0x100000, 23},  {0x200000, 24},  {0x400000, 25},  {0, 0},
};

// Reached only through the extended-bits pointer of an item whose media bits carry
// kPatExtendedMedia.
const PatCode kPatExtendedMediaBits[] = {
    {0x2, 26},      {0x4, 27},      {0x8, 28},       {0x10, 29},      {0x20, 30},      {0x40, 31},
    {0x80, 32},     {0x100, 33},    {0x200, 34},     {0x400, 17},     {0x800, 7},      {0x1000, 36},
    {0x2000, 37},   {0x4000, 38},   {0x8000, 39},    {0x10000, 40},   {0x20000, 41},   {0x40000, 42},
    {0x100000, 43}, {0x200000, 44}, {0x400000, 45},  {0, 0},
};

// One code per custom-media bit, from 100 for bit 0 up to 107 for bit 7.
const PatCode kPatCustomMediaBits[] = {
    {0x1, 100}, {0x2, 101}, {0x4, 102}, {0x8, 103}, {0x10, 104}, {0x20, 105}, {0x40, 106}, {0x80, 107}, {0, 0},
};

// Each row holds a status-word bit, the engine status it appends and whether the alternate view
// still reports it; bits 27 and 22 also set bNoResponse and bEngine.
const PatStatusBit kPatStatusBits[3] = {
    {1u << 27, -254, true},
    {1u << 7, 10003, false},
    {1u << 22, 10023, false},
};

namespace {

struct PaperRow {
  int32_t width;
  int32_t length;
  int32_t code;
};

// Searched in order; -1 stands for a width that is not reported.
constexpr PaperRow kPaperSizes[] = {
    {1189, 841, 90}, {841, 594, 91}, {594, 841, 88},  {594, 420, 72},  {420, 594, 86},  {420, 297, 5},
    {297, 420, 4},   {1030, 728, 92}, {728, 515, 93}, {515, 728, 89},  {515, 364, 73},  {364, 515, 87},
    {364, 257, 7},   {257, 364, 6},  {297, 210, 9},   {210, 297, 8},   {257, 182, 11},  {182, 257, 10},
    {210, 148, 13},  {148, 210, 12}, {148, 105, 17},  {105, 148, 16},  {182, 128, 15},  {128, 182, 14},
    {148, 100, 34},  {431, 279, 58}, {279, 431, 57},  {355, 215, 21},  {215, 355, 20},  {279, 215, 23},
    {215, 279, 22},  {215, 139, 27}, {139, 215, 26},  {266, 184, 25},  {184, 266, 24},  {330, 203, 60},
    {330, 215, 62},  {330, 209, 28}, {241, 104, 53},  {104, 241, 79},  {190, 98, 52},   {98, 190, 80},
    {229, 162, 31},  {162, 229, 81}, {162, 114, 33},  {114, 162, 82},  {220, 110, 32},  {110, 220, 83},
    {390, 267, 64},  {267, 195, 66}, {195, 267, 65},  {457, 304, 69},  {148, 100, 34},  {148, 200, 71},
    {200, 148, 70},  {558, 431, 75}, {-1, 841, 257},  {-1, 594, 258},  {-1, 420, 259},  {-1, 297, 260},
    {-1, 210, 261},  {-1, 728, 270}, {-1, 515, 271},  {-1, 364, 272},  {-1, 257, 273},
};
// Returned when no row matches.
constexpr int32_t kUnknownPaper = 2;
// The difference allowed in each dimension: width 296 and length 421 still match the row {297,
// 420} and give 4.
constexpr int32_t kTolerance = 2;

// A value that is not reported (-1) matches only -1.
bool near(uint32_t reported, int32_t row) {
  // The unsigned value is read as signed, so all ones becomes -1.
  const auto value = static_cast<int32_t>(reported);
  if (value == -1 || row == -1) return value == row;
  // Widened to 64 bits so the difference cannot overflow.
  return std::abs(int64_t{value} - row) <= kTolerance;
}

}  // namespace

int32_t PatPaperSizeOf(uint32_t width, uint32_t length) {
  // The first matching row wins, so order decides between rows that overlap; an unreported width
  // with length 297 reaches {-1, 297, 260}.
  for (const PaperRow &row : kPaperSizes)
    if (near(width, row.width) && near(length, row.length)) return row.code;
  return kUnknownPaper;
}
