// Brushes: solid colours (dithered for the devices that ask for it), hatches
// and pattern bitmaps, each pattern brush keeping its own copy of the
// pattern and translation; the drivers' realisations of them; and the
// patterns the engine draws with itself.
#include "brush.hpp"

#include <cstring>

#include "colour.hpp"
#include "device.hpp"
#include "halftone.hpp"
#include "pixels.hpp"
#include "plat/engine/blit.h"
#include "plat/engine/device.h"
#include "xlate.hpp"

namespace eng {

namespace {

// HS_DDI_MAX is one past the last hatch index, so any hatch below it names a row of kHatches.
constexpr ULONG kNoHatch = HS_DDI_MAX;
// BRUSHOBJ_ulGetBrushColor returns this value for brushes made without a colour and for objects
// the engine did not make.
constexpr ULONG kNoColour = 0xFFFFFFFFu;

// The six hatches, 8 rows of 8 pixels, bit 7 leftmost, 1 for a line.
constexpr uint8_t kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The brush owns its locked pattern, the surface behind it, its translation and every block
// allocated for its realisation, and free_brush releases all of them.
struct EngineBrush {
  BRUSHOBJ obj;  // first: the BRUSHOBJ handed out is this record
  HSURF pattern_handle;
  SURFOBJ *pattern;
  EngineXlate *xlate;
  ULONG hatch;      // HS_* or kNoHatch
  ULONG colour;     // what it was made from, or kNoColour
  SURFOBJ *target;  // the surface it is realised for
  Vec<void *> blocks;  // BRUSHOBJ_pvAllocRbrush
  // This is set only while the driver's DrvRealizeBrush runs. During that time a nested
  // realisation or a change of target is refused.
  bool realising;
};

EngineBrush *brush_record(const BRUSHOBJ *pbo) { return find_live<EngineBrush>(pbo); }

// Clearing pvRbrush makes the next BRUSHOBJ_pvGetRbrush ask the driver again.
void drop_realisation(EngineBrush *brush) {
  for (size_t i = 0; i < brush->blocks.size(); ++i) heap_free(brush->blocks[i]);
  brush->blocks.clear();
  brush->obj.pvRbrush = nullptr;
}

void free_brush(EngineBrush *brush) {
  if (brush == nullptr) return;
  drop_realisation(brush);
  // The surface is unlocked before its handle is deleted.
  if (brush->pattern != nullptr) EngUnlockSurface(brush->pattern);
  if (brush->pattern_handle != nullptr) EngDeleteSurface(brush->pattern_handle);
  free_xlate(brush->xlate);
  destroy_live(brush);
}

EngineBrush *new_brush(ULONG solid, FLONG color_type, SURFOBJ *target) {
  auto *brush = create_live<EngineBrush>();
  if (brush == nullptr) return nullptr;
  brush->obj.iSolidColor = solid;
  brush->obj.flColorType = color_type;
  brush->hatch = kNoHatch;
  brush->colour = kNoColour;
  brush->target = target;
  return brush;
}

// A new top-down pattern bitmap of the brush, filled from values row by row
// (or copied from a bitmap).
bool make_pattern(EngineBrush *brush, LONG width, LONG height, ULONG format, FLONG orientation) {
  brush->pattern_handle = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_NOZEROINIT | orientation, nullptr));
  if (brush->pattern_handle == nullptr) return false;
  brush->pattern = EngLockSurface(brush->pattern_handle);
  return brush->pattern != nullptr;
}

bool pattern_from_values(EngineBrush *brush, LONG width, LONG height, ULONG format, const uint32_t *values) {
  if (!make_pattern(brush, width, height, format, BMF_TOPDOWN)) return false;
  // values holds width values per row, row after row.
  for (LONG y = 0; y < height; ++y) write_pixels(brush->pattern, 0, y, width, values + static_cast<size_t>(y) * width);
  return true;
}

// A copy of a pattern bitmap with its own memory, same format and
// orientation.
bool copy_pattern(EngineBrush *brush, const SURFOBJ *pattern) {
  if (!make_pattern(brush, pattern->sizlBitmap.cx, pattern->sizlBitmap.cy, pattern->iBitmapFormat,
                    pattern->fjBitmap & BMF_TOPDOWN))
    return false;
  // Copying the minimum row bytes leaves padding untouched. Going through scan_line for both
  // bitmaps lets them differ in stride, while row y of one is still row y of the other, since
  // their orientation is the same.
  const auto bytes = static_cast<size_t>(min_row_bytes(pattern->iBitmapFormat, pattern->sizlBitmap.cx));
  for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
    std::memcpy(scan_line(brush->pattern, y), scan_line(pattern, y), bytes);
  return true;
}

LONG wrap(LONG value, LONG origin, LONG size) {
  // The subtraction is done in 64 bits so that it cannot overflow. Because % keeps the sign of its
  // left operand, a negative result has size added. Example: value 2, origin 5, size 8 gives -3,
  // then 5.
  const int64_t offset = (int64_t{value} - origin) % size;
  return static_cast<LONG>(offset < 0 ? offset + size : offset);
}

Rgb rgb_of(ULONG rgb) {
  // Red is taken from the low byte, then green, then blue. The top byte is ignored.
  return Rgb{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
}

// How colours become pixel values of a target: through its device's
// default palette, or as its format reads without one.
class TargetColours {
 public:
  explicit TargetColours(const SURFOBJ *target) : format_(target->iBitmapFormat) {
    has_device_ = device_dev_info(target->hdev, &info_);
    if (has_device_ && info_.hpalDefault != nullptr) palette_ = palette_of(info_.hpalDefault);
  }
  ULONG value(Rgb c) const { return palette_ != nullptr ? encode_colour(*palette_, c) : default_encode(format_, c); }
  // True when the colour comes back exactly after encoding and decoding. wants_dither uses this to
  // tell whether the target can show it plainly.
  bool holds(Rgb c) const {
    const ULONG v = value(c);
    const Rgb back = palette_ != nullptr ? decode_colour(*palette_, v) : default_decode(format_, v);
    return back.r == c.r && back.g == c.g && back.b == c.b;
  }
  ULONG format() const { return format_; }
  // The device's report, when it made one.
  const DEVINFO *info() const { return has_device_ ? &info_ : nullptr; }

 private:
  ULONG format_;
  bool has_device_ = false;
  DEVINFO info_{};
  const PaletteData *palette_ = nullptr;
};

enum class Dither { kMade, kNotNeeded, kFailed };

// The engine's own ordered dither of a colour in a cell of the dither
// format; a direct-colour format needs none: it shows the colour as it is.
Dither dither_cell(const TargetColours &colours, HDEV hdev, Rgb c, EngineBrush *brush) {
  // This is reached only through realise_dither, after wants_dither has found a DEVINFO.
  const DEVINFO &info = *colours.info();
  // The device's dither format is used when it names a format with a pixel width. Otherwise the
  // target's format is used.
  const ULONG format = format_bits(info.iDitherFormat) != 0 ? info.iDitherFormat : colours.format();
  if (is_direct_format(format)) return Dither::kNotNeeded;
  const LONG side = device_halftone_cell(hdev);
  // Each side of the cell falls back on its own to the device's halftone cell side.
  const DitherCell cell(info.cxDither != 0 ? info.cxDither : side, info.cyDither != 0 ? info.cyDither : side);
  Vec<uint32_t> values;
  if (!values.assign_zero(static_cast<size_t>(cell.width() * cell.height()))) return Dither::kFailed;
  const ULONG white = colours.value(Rgb{255, 255, 255}), black = colours.value(Rgb{0, 0, 0});
  for (LONG y = 0; y < cell.height(); ++y) {
    for (LONG x = 0; x < cell.width(); ++x) {
      uint32_t &v = values[static_cast<size_t>(y * cell.width() + x)];
      if (format == BMF_1BPP) {
        // In one bit per pixel, each cell pixel is white or black, chosen by the colour's
        // luminance.
        v = cell.white(x, y, luminance(c)) ? white : black;
      } else {  // each primary on or off, then the palette's nearest colour
        // In other formats, each primary is thresholded separately, so a pixel is one of at most
        // eight corner colours encoded through the target's palette.
        const auto on = [&](uint8_t level) { return static_cast<uint8_t>(cell.white(x, y, level) ? 255 : 0); };
        v = colours.value(Rgb{on(c.r), on(c.g), on(c.b)});
      }
    }
  }
  return pattern_from_values(brush, cell.width(), cell.height(), format, values.data()) ? Dither::kMade
                                                                                       : Dither::kFailed;
}

// Asks the driver how to show a solid colour and makes the brush so. False
// only when memory fails; a brush it leaves without a pattern is solid.
bool realise_dither(const TargetColours &colours, const SURFOBJ *target, ULONG rgb, EngineBrush *brush) {
  const DEVINFO &info = *colours.info();
  const auto dither = reinterpret_cast<PFN_DrvDitherColor>(
      reinterpret_cast<void (*)(void)>(device_function(target->hdev, INDEX_DrvDitherColor)));
  DHPDEV dhpdev = nullptr;
  device_physical(target->hdev, &dhpdev);
  // The driver gets one ULONG per dither cell pixel. It gets a single one when either dither side
  // is zero.
  const size_t cells = info.cxDither != 0 && info.cyDither != 0 ? size_t{info.cxDither} * info.cyDither : 1;
  Vec<ULONG> pul;
  if (!pul.assign_zero(cells)) return false;
  const ULONG mode = target->iBitmapFormat == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT;
  switch (dither(dhpdev, mode, rgb, pul.data())) {
    case DCR_DRIVER: {
      // With one cell, the driver's only value falls through and becomes the solid colour below.
      if (cells == 1) break;  // no cell to fill: the value is the colour
      const ULONG format = format_bits(info.iDitherFormat) != 0 ? info.iDitherFormat : target->iBitmapFormat;
      brush->obj.iSolidColor = BRUSHOBJ_PATTERN;
      return pattern_from_values(brush, info.cxDither, info.cyDither, format, pul.data());
    }
    case DCR_HALFTONE:
      switch (dither_cell(colours, target->hdev, rgb_of(rgb), brush)) {
        case Dither::kMade:
          brush->obj.iSolidColor = BRUSHOBJ_PATTERN;
          return true;
        case Dither::kNotNeeded:
          // A direct-colour dither format keeps the brush solid, with the colour encoded for the
          // target.
          brush->obj.iSolidColor = colours.value(rgb_of(rgb));
          return true;
        case Dither::kFailed:
          return false;
      }
      return false;
    default:
      break;
  }
  // For any other reply, the driver's first value becomes the solid colour.
  brush->obj.iSolidColor = pul[0];
  return true;
}

bool wants_dither(const TargetColours &colours, const SURFOBJ *target, Rgb c) {
  const DEVINFO *info = colours.info();
  if (info == nullptr || device_function(target->hdev, INDEX_DrvDitherColor) == nullptr) return false;
  const FLONG caps = info->flGraphicsCaps;
  // Dithering is used only when the device asks for it in the target's format (mono for 1bpp,
  // colour otherwise), and either forces it or cannot show the colour exactly.
  const bool asks = (caps & (target->iBitmapFormat == BMF_1BPP ? GCAPS_MONO_DITHER : GCAPS_COLOR_DITHER)) != 0;
  return asks && ((caps & GCAPS_FORCEDITHER) != 0 || !colours.holds(c));
}

BRUSHOBJ *refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace

bool Pattern::realize(BRUSHOBJ *pbo, ULONG target_format, POINTL origin) {
  if (pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  origin_ = origin;
  hatch_ = nullptr;
  // Any value other than BRUSHOBJ_PATTERN is taken as the solid target value as it stands.
  if (pbo->iSolidColor != BRUSHOBJ_PATTERN) {
    solid_ = true;
    value_ = pbo->iSolidColor;
    return true;
  }
  const EngineBrush *brush = brush_record(pbo);
  if (brush == nullptr || brush->pattern == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a pattern only the driver knows
    return false;
  }
  solid_ = false;
  if (brush->hatch != kNoHatch) hatch_ = kHatches[brush->hatch];
  const SIZEL size = brush->pattern->sizlBitmap;
  // The tile is the brush's pattern converted to the target format through the brush's
  // translation.
  tile_.emplace(size.cx, size.cy, target_format, false);
  if (!*tile_ || !tile_row_.assign_zero(static_cast<size_t>(size.cx))) return false;
  RECTL whole{0, 0, size.cx, size.cy};
  POINTL at{0, 0};
  XLATEOBJ *xlate = brush->xlate == nullptr ? nullptr : &brush->xlate->obj;
  // An engine bitmap copied to an engine bitmap goes through bit_blt, so the translation is
  // applied there.
  return EngCopyBits(tile_->get(), brush->pattern, nullptr, xlate, &whole, &at) != FALSE;
}

// Tile rows repeat from the brush origin in both directions. The last tile row read is cached, so
// consecutive rows that land on the same tile row are not read again. Example: width 8, origin.x 3
// and x 0 start at tile column 5.
void Pattern::row(LONG x, LONG y, LONG count, uint32_t *values) {
  if (solid_) {
    for (LONG i = 0; i < count; ++i) values[i] = value_;
    return;
  }
  SURFOBJ *tile = tile_->get();
  const LONG width = tile->sizlBitmap.cx;
  const LONG tile_y = wrap(y, origin_.y, tile->sizlBitmap.cy);
  if (tile_y != tile_row_y_) {
    read_pixels(tile, 0, tile_y, width, tile_row_.data());
    tile_row_y_ = tile_y;
  }
  LONG tile_x = wrap(x, origin_.x, width);
  for (LONG i = 0; i < count; ++i) {
    values[i] = tile_row_[static_cast<size_t>(tile_x)];
    if (++tile_x == width) tile_x = 0;
  }
}

// This needs a hatch brush, since hatch_ is null otherwise. It gives 1 where the hatch has a line,
// with bit 7 at the leftmost of each 8-pixel period.
void Pattern::mask_row(LONG x, LONG y, LONG count, uint32_t *values) const {
  const uint8_t bits = hatch_[wrap(y, origin_.y, 8)];
  LONG tile_x = wrap(x, origin_.x, 8);
  for (LONG i = 0; i < count; ++i) {
    values[i] = (bits >> (7 - tile_x)) & 1u;
    tile_x = (tile_x + 1) & 7;
  }
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BRUSHOBJ *PlatEngCreateBrush(ULONG iSolidColor, SURFOBJ *psoPattern, XLATEOBJ *pxlo, FLONG flColorType) {
  // Only pattern brushes copy their pattern and clone the translation. Their target stays null
  // until PlatEngSetBrushTarget.
  const bool pattern = iSolidColor == BRUSHOBJ_PATTERN;
  if (pattern && !is_drawable(psoPattern)) return refuse();
  EngineBrush *brush = new_brush(iSolidColor, flColorType, nullptr);
  if (brush == nullptr) return nullptr;
  // The translation is cloned only after the pattern copy succeeds. On any failure, free_brush
  // releases whatever was made.
  const bool ready = (!pattern || copy_pattern(brush, psoPattern)) &&
                     (!pattern || pxlo == nullptr || (brush->xlate = clone_xlate(pxlo)) != nullptr);
  if (!ready) {
    free_brush(brush);
    return nullptr;
  }
  return &brush->obj;
}

PLATAPI BRUSHOBJ *PlatEngCreateSolidBrush(SURFOBJ *psoTarget, ULONG rgb, FLONG flColorType) {
  if (psoTarget == nullptr || format_bits(psoTarget->iBitmapFormat) == 0) return refuse();
  const TargetColours colours(psoTarget);
  const Rgb c = rgb_of(rgb);
  // The solid value is set first. A dither may then replace it, or turn the brush into a pattern.
  EngineBrush *brush = new_brush(colours.value(c), flColorType, psoTarget);
  if (brush == nullptr) return nullptr;
  brush->colour = rgb & 0xFFFFFFu;
  if (wants_dither(colours, psoTarget, c) && !realise_dither(colours, psoTarget, rgb & 0xFFFFFFu, brush)) {
    free_brush(brush);
    return nullptr;
  }
  return &brush->obj;
}

PLATAPI BRUSHOBJ *PlatEngCreateHatchBrush(SURFOBJ *psoTarget, ULONG iHatch, ULONG rgbFore, ULONG rgbBack,
                                          FLONG flColorType) {
  if (psoTarget == nullptr || format_bits(psoTarget->iBitmapFormat) == 0 || iHatch >= HS_DDI_MAX) return refuse();
  const TargetColours colours(psoTarget);
  EngineBrush *brush = new_brush(BRUSHOBJ_PATTERN, flColorType, psoTarget);
  if (brush == nullptr) return nullptr;
  brush->hatch = iHatch;
  brush->colour = rgbFore & 0xFFFFFFu;
  uint32_t bits[8 * 8];
  // Pixel i takes bit 7 - i % 8 of row i / 8. Example: i 13 reads row 1, bit 2.
  for (size_t i = 0; i < 64; ++i) bits[i] = (kHatches[iHatch][i / 8] >> (7 - i % 8)) & 1u;
  brush->xlate = create_live<EngineXlate>();
  const bool ready = brush->xlate != nullptr && pattern_from_values(brush, 8, 8, BMF_1BPP, bits);
  if (!ready) {
    free_brush(brush);
    return nullptr;
  }
  // Entry 0 is the background, entry 1 the lines.
  XLATEOBJ &xlo = brush->xlate->obj;
  brush->xlate->table[0] = colours.value(rgb_of(rgbBack));
  brush->xlate->table[1] = colours.value(rgb_of(rgbFore));
  xlo.flXlate = XO_TABLE;
  xlo.iSrcType = PAL_INDEXED;
  xlo.cEntries = 2;
  xlo.pulXlate = brush->xlate->table;
  return &brush->obj;
}

PLATAPI BOOL PlatEngSetBrushTarget(BRUSHOBJ *pbo, SURFOBJ *psoTarget) {
  EngineBrush *brush = brush_record(pbo);
  if (brush == nullptr || brush->realising) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A realisation belongs to the surface it was made for. Moving the brush to another target frees
  // it, while setting the same target keeps it.
  if (brush->target != psoTarget) drop_realisation(brush);
  brush->target = psoTarget;
  return TRUE;
}

PLATAPI VOID PlatEngDeleteBrush(BRUSHOBJ *pbo) { free_brush(brush_record(pbo)); }

PLATAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj) {
  EngineBrush *brush = brush_record(pbo);
  if (brush == nullptr) return refuse();
  // Room is reserved before the block is allocated, so a failed reserve leaves nothing allocated.
  if (!brush->blocks.reserve(brush->blocks.size() + 1)) return nullptr;
  void *block = heap_alloc(cj, false);
  if (block != nullptr) brush->blocks.push(block);
  return block;
}

PLATAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo) {
  // A brush that already has a realisation returns it without calling the driver.
  if (pbo == nullptr || pbo->pvRbrush != nullptr) return pbo == nullptr ? nullptr : pbo->pvRbrush;
  EngineBrush *brush = brush_record(pbo);
  if (brush == nullptr || pbo->iSolidColor != BRUSHOBJ_PATTERN || brush->pattern == nullptr || brush->target == nullptr ||
      brush->realising)
    return nullptr;
  const auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(
      reinterpret_cast<void (*)(void)>(device_function(brush->target->hdev, INDEX_DrvRealizeBrush)));
  if (realize == nullptr) return nullptr;
  const size_t blocks_before = brush->blocks.size();
  brush->realising = true;
  const BOOL done = realize(pbo, brush->target, brush->pattern, nullptr,
                            brush->xlate == nullptr ? nullptr : &brush->xlate->obj, brush->hatch);
  brush->realising = false;
  // Only blocks allocated during this call are freed. Those from earlier calls stay.
  if (!done) {  // what the refused realisation took goes back
    while (brush->blocks.size() > blocks_before) {
      heap_free(brush->blocks.back());
      brush->blocks.pop();
    }
    pbo->pvRbrush = nullptr;
    return nullptr;
  }
  // If the driver did not set pvRbrush itself, the last block it allocated becomes the
  // realisation.
  if (pbo->pvRbrush == nullptr && brush->blocks.size() > blocks_before) pbo->pvRbrush = brush->blocks.back();
  return pbo->pvRbrush;
}

PLATAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo) {
  const EngineBrush *brush = brush_record(pbo);
  // Pattern brushes from PlatEngCreateBrush keep kNoColour. Hatch brushes report their foreground
  // colour.
  return brush == nullptr ? kNoColour : brush->colour;
}

}  // extern "C"
