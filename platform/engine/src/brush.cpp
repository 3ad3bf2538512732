// Brushes the engine draws with itself: solid colours and pattern bitmaps,
// each pattern brush keeping its own copy of the pattern and translation.
#include "brush.hpp"

#include <cstring>

#include "pixels.hpp"
#include "plat/engine/blit.h"
#include "xlate.hpp"

namespace eng {

namespace {

struct EngineBrush {
  BRUSHOBJ obj;  // first: the BRUSHOBJ handed out is this record
  HSURF pattern_handle;
  SURFOBJ *pattern;
  EngineXlate *xlate;
};

void free_brush(EngineBrush *brush) {
  if (brush == nullptr) return;
  if (brush->pattern != nullptr) EngUnlockSurface(brush->pattern);
  if (brush->pattern_handle != nullptr) EngDeleteSurface(brush->pattern_handle);
  free_xlate(brush->xlate);
  destroy_live(brush);
}

// A copy of the pattern bitmap with its own memory, same format and
// orientation.
bool copy_pattern(EngineBrush *brush, const SURFOBJ *pattern) {
  const FLONG flags = BMF_NOZEROINIT | (pattern->fjBitmap & BMF_TOPDOWN);
  brush->pattern_handle = reinterpret_cast<HSURF>(
      EngCreateBitmap(pattern->sizlBitmap, 0, pattern->iBitmapFormat, flags, nullptr));
  if (brush->pattern_handle == nullptr) return false;
  brush->pattern = EngLockSurface(brush->pattern_handle);
  if (brush->pattern == nullptr) return false;
  const auto bytes = static_cast<size_t>(min_row_bytes(pattern->iBitmapFormat, pattern->sizlBitmap.cx));
  for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
    std::memcpy(scan_line(brush->pattern, y), scan_line(pattern, y), bytes);
  return true;
}

LONG wrap(LONG value, LONG origin, LONG size) {
  const int64_t offset = (int64_t{value} - origin) % size;
  return static_cast<LONG>(offset < 0 ? offset + size : offset);
}

}  // namespace

bool Pattern::realize(BRUSHOBJ *pbo, ULONG target_format, POINTL origin) {
  if (pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  origin_ = origin;
  if (pbo->iSolidColor != BRUSHOBJ_PATTERN) {
    solid_ = true;
    value_ = pbo->iSolidColor;
    return true;
  }
  const EngineBrush *brush = find_live<EngineBrush>(pbo);
  if (brush == nullptr || brush->pattern == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a pattern only the driver knows
    return false;
  }
  solid_ = false;
  const SIZEL size = brush->pattern->sizlBitmap;
  tile_.emplace(size.cx, size.cy, target_format, false);
  if (!*tile_ || !tile_row_.assign_zero(static_cast<size_t>(size.cx))) return false;
  RECTL whole{0, 0, size.cx, size.cy};
  POINTL at{0, 0};
  XLATEOBJ *xlate = brush->xlate == nullptr ? nullptr : &brush->xlate->obj;
  return EngCopyBits(tile_->get(), brush->pattern, nullptr, xlate, &whole, &at) != FALSE;
}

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

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BRUSHOBJ *PlatEngCreateBrush(ULONG iSolidColor, SURFOBJ *psoPattern, XLATEOBJ *pxlo, FLONG flColorType) {
  const bool pattern = iSolidColor == BRUSHOBJ_PATTERN;
  if (pattern && !is_drawable(psoPattern)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *brush = create_live<EngineBrush>();
  if (brush == nullptr) return nullptr;
  brush->obj.iSolidColor = iSolidColor;
  brush->obj.flColorType = flColorType;
  const bool ready = (!pattern || copy_pattern(brush, psoPattern)) &&
                     (!pattern || pxlo == nullptr || (brush->xlate = clone_xlate(pxlo)) != nullptr);
  if (!ready) {
    free_brush(brush);
    return nullptr;
  }
  return &brush->obj;
}

PLATAPI VOID PlatEngDeleteBrush(BRUSHOBJ *pbo) { free_brush(find_live<EngineBrush>(pbo)); }

}  // extern "C"
