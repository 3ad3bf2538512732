// Brush realisation: hatches, one-bit and colour patterns as the 32 x 32
// cell the pattern record carries.
//
// Patterns are read row by row from their top row (the scan line at
// pvScan0, stepping by the stride), so a bottom-up pattern is printed the
// way it looks. A pattern of a size other than 8 x 8 is tiled with its own
// stride in every format, which also keeps a small pattern from being read
// past its bits.
#include <cstring>

#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/temp_surface.hpp"
#include "plat/engine/blit.h"

namespace {

constexpr uint16_t kCell = 32;
constexpr uint32_t kMonoRowBytes = kCell / 8;
constexpr uint32_t kColorRowBytes = kCell * 3;
constexpr uint32_t kMonoCellBytes = kMonoRowBytes * kCell;
constexpr uint32_t kColorCellBytes = kColorRowBytes * kCell;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The six hatches as 8 x 8 one-bit cells, 1 for the lines.
constexpr uint8_t kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

RealizedBrush *NewBrush(BRUSHOBJ *brush, uint16_t kind, uint16_t bitsPerPixel, uint32_t foreground,
                        uint32_t background) {
  const uint32_t bytes = kind == kBrushMonochrome ? kMonoCellBytes : kColorCellBytes;
  auto *realized = static_cast<RealizedBrush *>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush) + bytes));
  if (realized == nullptr) return nullptr;
  *realized = RealizedBrush{};
  realized->kind = kind;
  realized->bitsPerPixel = bitsPerPixel;
  realized->size = kCell;
  realized->solidColor = foreground;
  realized->secondColor = background;
  auto *bits = reinterpret_cast<uint8_t *>(realized + 1);
  std::memset(bits, 0, bytes);
  realized->bits = bits;
  return realized;
}

uint8_t *BitsOf(RealizedBrush *brush) { return const_cast<uint8_t *>(brush->bits); }

uint32_t Translate(XLATEOBJ *xlate, uint32_t index) { return xlate != nullptr ? XLATEOBJ_iXlate(xlate, index) : index; }

// Row y of the pattern as it looks, top row first.
const uint8_t *PatternRow(const SURFOBJ &pattern, LONG y) {
  return static_cast<const uint8_t *>(pattern.pvScan0) + static_cast<ptrdiff_t>(y) * pattern.lDelta;
}

bool IsEightByEight(const SURFOBJ &pattern) { return pattern.sizlBitmap.cx == 8 && pattern.sizlBitmap.cy == 8; }

uint32_t Pixel24(const uint8_t *p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

void PutColor(uint8_t *out, uint32_t color) {
  out[0] = static_cast<uint8_t>(color);
  out[1] = static_cast<uint8_t>(color >> 8);
  out[2] = static_cast<uint8_t>(color >> 16);
}

void SetMonoBit(uint8_t *cell, uint32_t x, uint32_t y) { cell[y * kMonoRowBytes + x / 8] |= uint8_t(0x80 >> (x % 8)); }

BOOL RealizeHatch(BRUSHOBJ *brush, XLATEOBJ *xlate, ULONG hatch) {
  // A hatch without a translation is black lines on white.
  const uint32_t foreground = xlate != nullptr ? XLATEOBJ_iXlate(xlate, 1) : kBlack;
  const uint32_t background = xlate != nullptr ? XLATEOBJ_iXlate(xlate, 0) : kWhite;
  RealizedBrush *realized = NewBrush(brush, kBrushMonochrome, 1, foreground, background);
  if (realized == nullptr) return FALSE;
  uint8_t *cell = BitsOf(realized);
  for (uint32_t y = 0; y < kCell; ++y) {
    const uint8_t row = kHatches[hatch][y / 4];
    for (uint32_t k = 0; k < 4; ++k)
      cell[y * kMonoRowBytes + k] = uint8_t(((row >> (7 - 2 * k)) & 1 ? 0xF0 : 0) | ((row >> (6 - 2 * k)) & 1 ? 0x0F : 0));
  }
  brush->pvRbrush = realized;
  return TRUE;
}

// The two colours of a 24-bit 8 x 8 pattern, or false for three or more.
bool TwoColors(const SURFOBJ &pattern, uint32_t *first, uint32_t *second, bool *hasSecond) {
  *first = Pixel24(PatternRow(pattern, 0));
  *hasSecond = false;
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) {
      const uint32_t color = Pixel24(PatternRow(pattern, y) + 3 * x);
      if (color == *first || (*hasSecond && color == *second)) continue;
      if (*hasSecond) return false;
      *second = color;
      *hasSecond = true;
    }
  return true;
}

// An 8 x 8 one-bit source (1 = foreground) doubled and tiled into the cell.
void DoubleAndTile(const uint8_t rows[8], uint8_t *cell) {
  for (uint32_t y = 0; y < kCell; ++y) {
    const uint8_t row = rows[(y / 2) % 8];
    uint16_t doubled = 0;
    for (int bit = 7; bit >= 0; --bit) doubled = uint16_t(doubled << 2 | ((row >> bit) & 1 ? 3 : 0));
    for (uint32_t half = 0; half < 2; ++half) {
      cell[y * kMonoRowBytes + 2 * half] = uint8_t(doubled >> 8);
      cell[y * kMonoRowBytes + 2 * half + 1] = uint8_t(doubled);
    }
  }
}

BOOL RealizeMonochrome(BRUSHOBJ *brush, const SURFOBJ &pattern, XLATEOBJ *xlate, bool colorPattern) {
  uint32_t first = 0, second = 0;
  bool hasSecond = false;
  uint32_t foreground = xlate != nullptr ? XLATEOBJ_iXlate(xlate, 0) : kBlack;
  uint32_t background = xlate != nullptr ? XLATEOBJ_iXlate(xlate, 1) : kWhite;
  if (colorPattern) {
    TwoColors(pattern, &first, &second, &hasSecond);
    foreground = first;
    background = hasSecond ? second : 0;
  }
  RealizedBrush *realized = NewBrush(brush, kBrushMonochrome, 1, foreground, background);
  if (realized == nullptr) return FALSE;
  uint8_t *cell = BitsOf(realized);
  if (colorPattern || IsEightByEight(pattern)) {
    uint8_t rows[8] = {};
    for (LONG y = 0; y < 8; ++y) {
      // A one-bit pixel of value 0 is the translation's entry 0, the foreground.
      if (!colorPattern) rows[y] = uint8_t(~PatternRow(pattern, y)[0]);
      for (LONG x = 0; colorPattern && x < 8; ++x)
        if (Pixel24(PatternRow(pattern, y) + 3 * x) == first) rows[y] |= uint8_t(0x80 >> x);
    }
    DoubleAndTile(rows, cell);
  } else {
    const LONG width = pattern.sizlBitmap.cx, height = pattern.sizlBitmap.cy;
    for (uint32_t y = 0; y < kCell; ++y)
      for (uint32_t x = 0; x < kCell; ++x) {
        const uint32_t sx = x % uint32_t(width);
        if ((PatternRow(pattern, LONG(y % uint32_t(height)))[sx / 8] & (0x80 >> (sx % 8))) == 0) SetMonoBit(cell, x, y);
      }
  }
  brush->pvRbrush = realized;
  return TRUE;
}

// The colour of pattern pixel (x, y) as the cell stores it; false for a
// format the printer has no colour for.
bool ColorAt(const SURFOBJ &pattern, XLATEOBJ *xlate, LONG x, LONG y, uint32_t *color) {
  const uint8_t *row = PatternRow(pattern, y);
  switch (pattern.iBitmapFormat) {
    case BMF_1BPP: *color = Translate(xlate, (row[x / 8] >> (7 - x % 8)) & 1); return true;
    case BMF_4BPP: *color = Translate(xlate, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F); return true;
    case BMF_8BPP: *color = Translate(xlate, row[x]); return true;
    case BMF_16BPP: {
      const uint32_t v = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
      *color = ((v & 0x1F) * 255 / 32) | (((v >> 5) & 0x1F) * 255 / 32) << 8 | (((v >> 10) & 0x1F) * 255 / 32) << 16;
      return true;
    }
    case BMF_24BPP: *color = Pixel24(row + 3 * x); return true;
    case BMF_32BPP: *color = Pixel24(row + 4 * x); return true;
    default: return false;
  }
}

// Every cell pixel from pattern pixel (x mod width, y mod height).
void TileColors(const SURFOBJ &pattern, XLATEOBJ *xlate, uint8_t *cell) {
  const auto width = uint32_t(pattern.sizlBitmap.cx), height = uint32_t(pattern.sizlBitmap.cy);
  for (uint32_t y = 0; y < kCell; ++y)
    for (uint32_t x = 0; x < kCell; ++x) {
      uint32_t color = 0;
      if (!ColorAt(pattern, xlate, LONG(x % width), LONG(y % height), &color)) return;
      PutColor(cell + y * kColorRowBytes + 3 * x, color);
    }
}

}  // namespace

// A pattern other than 8 x 8 stretched onto a square cell by its width and
// tiled: 1 done, 0 for an 8 x 8 pattern or when the engine could not.
int GrScalePatternBrush(DriverPdev *device, SURFOBJ *pattern, XLATEOBJ *xlate, uint8_t *cell) {
  if (IsEightByEight(*pattern)) return 0;
  const LONG width = pattern->sizlBitmap.cx;
  const LONG side = width < 3 ? 4 : width < 5 ? 8 : width < 11 ? 16 : 32;
  HSURF handle = nullptr;
  SURFOBJ *scaled = GrCreateTempSurface(&device->state, &handle, side, side, BMF_24BPP);
  if (scaled == nullptr) return 0;
  RECTL to = {0, 0, side, side};
  RECTL from = {0, 0, pattern->sizlBitmap.cx, pattern->sizlBitmap.cy};
  const BOOL stretched = EngStretchBlt(scaled, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &to, &from, nullptr,
                                       COLORONCOLOR);
  if (stretched) TileColors(*scaled, nullptr, cell);
  GrDeleteTempSurface(scaled, handle);
  return stretched ? 1 : 0;
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ *brush, SURFOBJ *target, SURFOBJ *pattern, SURFOBJ *, XLATEOBJ *xlate,
                              ULONG hatch) {
  DriverPdev *device = GrCheckedSurfacePdev(target);
  if (device == nullptr || brush == nullptr) return FALSE;
  if (hatch < HS_DDI_MAX) return RealizeHatch(brush, xlate, hatch);
  if (pattern == nullptr || pattern->pvScan0 == nullptr || pattern->sizlBitmap.cx <= 0 ||
      pattern->sizlBitmap.cy <= 0)
    return FALSE;
  const ULONG format = pattern->iBitmapFormat;
  uint32_t first = 0, second = 0;
  bool hasSecond = false;
  if (format == BMF_1BPP) return RealizeMonochrome(brush, *pattern, xlate, false);
  if (format == BMF_24BPP && IsEightByEight(*pattern) && TwoColors(*pattern, &first, &second, &hasSecond))
    return RealizeMonochrome(brush, *pattern, xlate, true);
  RealizedBrush *realized = NewBrush(brush, kBrushPattern, 24, kBlack, kWhite);
  if (realized == nullptr) return FALSE;
  uint8_t *cell = BitsOf(realized);
  const bool scalable = format == BMF_8BPP || format == BMF_24BPP;
  if (!scalable || GrScalePatternBrush(device, pattern, format == BMF_8BPP ? xlate : nullptr, cell) == 0)
    TileColors(*pattern, format == BMF_24BPP ? nullptr : xlate, cell);
  brush->pvRbrush = realized;
  return TRUE;
}
