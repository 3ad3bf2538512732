// Stretched transfers as image records.
#include "gr64/writer/image_stretch.hpp"

#include <algorithm>
#include <cstring>

#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/image_records.hpp"
#include "gr64/writer/image_support.hpp"
#include "gr64/writer/state_cache.hpp"

namespace {

// The source rectangle, normalised and cut to what the bitmap holds; false
// when nothing is left.
bool ClipSource(const RECTL &rect, const SIZEL &size, RECTL &out) {
  // The corners are ordered first, then clamped to the bitmap. For example, {50,10,-20,80} on a
  // 100x60 bitmap gives {0,10,50,60}.
  out.left = std::max<LONG>(std::min(rect.left, rect.right), 0);
  out.top = std::max<LONG>(std::min(rect.top, rect.bottom), 0);
  out.right = std::min<LONG>(std::max(rect.left, rect.right), size.cx);
  out.bottom = std::min<LONG>(std::max(rect.top, rect.bottom), size.cy);
  return out.left < out.right && out.top < out.bottom;
}

// The printer scales only plain copies; any other ROP keeps the host out.
bool LastRopIsCopy(const PdevWriterState *state) {
  // A ROP not marked valid counts as not a copy.
  return state->drawing.ropValid != 0 && (state->drawing.rop == 0xCC || state->drawing.rop == 0xF0);
}

// Only 24-bit and 32-bit sources qualify for reduction on the host.
bool Deep(ULONG format) { return format == BMF_24BPP || format == BMF_32BPP; }

// 32-bit rows brought to 24 bits one at a time, every second row and pixel
// when halved.
struct ConvertedRows {
  SURFOBJ *source;
  XLATEOBJ *xlate;
  RECTL from;
  uint32_t step;    // 1, or 2 when halved
  uint32_t pixels;  // per row sent
  SURFOBJ *row;     // one 24-bit row of the source rectangle's width
};

// Row `index` is read from source row from.top + index x step. The engine copies the whole clipped
// row into the one-row 24-bit surface, translating with xlate, and then every step-th pixel is
// kept. For example, with step 2 and index 3, source row from.top + 6 is read and output pixel i
// comes from pixel 2i. Returning 0 makes the row writer abandon the image.
int FillConvertedRow(void *context, uint32_t index, uint8_t *out, uint32_t rowBytes) {
  auto *rows = static_cast<ConvertedRows *>(context);
  RECTL line{0, 0, rows->from.right - rows->from.left, 1};
  POINTL at{rows->from.left, rows->from.top + static_cast<LONG>(index * rows->step)};
  if (EngCopyBits(rows->row, rows->source, nullptr, rows->xlate, &line, &at) == FALSE) return 0;
  const auto *pixel = static_cast<const uint8_t *>(rows->row->pvScan0);
  for (uint32_t i = 0; i < rows->pixels; ++i) std::memcpy(out + 3 * i, pixel + 3 * i * rows->step, 3);
  std::memset(out + 3 * rows->pixels, 0, rowBytes - 3 * rows->pixels);
  return 1;
}

}  // namespace

// The clipped source is sent at its own size under the destination rectangle, so the printer does
// the scaling. The colour adjustment and halftone origin are not used.
uint8_t *OutStretchSourceToImage(PdevWriterState *state, SURFOBJ *source, const RECTL &sourceRect,
                                 const RECTL &destination, XLATEOBJ *xlate, COLORADJUSTMENT * /*adjustment*/,
                                 POINTL * /*halftoneOrigin*/, bool greyPalette) {
  if (source == nullptr || source->pvScan0 == nullptr) return nullptr;
  RECTL from;
  if (!ClipSource(sourceRect, source->sizlBitmap, from)) return nullptr;
  const Placement at = OutNormalise(destination);
  if (at.width <= 0 || at.height <= 0) return nullptr;
  const auto width = static_cast<uint32_t>(from.right - from.left);
  const auto height = static_cast<uint32_t>(from.bottom - from.top);
  ImageArgs image{};
  image.x = at.x;
  image.y = at.y;
  image.width = at.width;
  image.height = at.height;
  image.pixels = width;
  image.rows = height;
  image.stride = source->lDelta;
  image.bottomUp = source->lDelta < 0;
  // This points at the first row of the clipped rectangle at the bitmap's row step.
  const auto *top = static_cast<const uint8_t *>(source->pvScan0) + ptrdiff_t{from.top} * source->lDelta;
  switch (source->iBitmapFormat) {
    case BMF_24BPP:
      image.format = kImage24Bits | kImageNoPalette;
      image.bits = top + ptrdiff_t{from.left} * 3;
      return OutWriteImageSplit(&state->writer, image);
    case BMF_8BPP:
      image.format = kImage8Bits;
      image.bits = top + from.left;
      // With greyPalette no palette is sent, so the record carries the no-palette flag. Otherwise
      // the table's entry count is passed, and the header pads a short table with black.
      image.palette = greyPalette ? nullptr : OutImagePalette(xlate, 8);
      image.paletteEntries = image.palette != nullptr ? xlate->cEntries : 0;
      return OutWriteImageSplit(&state->writer, image);
    case BMF_32BPP: {
      // Halving applies when the image shrinks on both axes, or when the 24-bit data would exceed
      // kStretchHalvingBytes. For example, a 1000x800 source drawn at 500x400 is sent as 500x400.
      // An odd width drops its last column.
      const bool halve = (uint32_t(at.width) < width && uint32_t(at.height) < height) ||
                         uint64_t{width} * height * 3 > kStretchHalvingBytes;
      ConvertedRows rows{source, xlate, from, halve ? 2u : 1u, halve ? width / 2 : width, nullptr};
      image.pixels = rows.pixels;
      image.rows = halve ? height / 2 : height;
      // A source one pixel wide or high leaves nothing after halving, so null is returned.
      if (image.pixels == 0 || image.rows == 0) return nullptr;
      image.format = kImage24Bits | kImageNoPalette | (halve ? kImageReduced : 0);
      Scratch row;
      // The row surface spans the full clipped width and lives until the row writer returns, so
      // every fill call can use it.
      if (!row.Create(state, static_cast<LONG>(width), 1, BMF_24BPP)) return nullptr;
      rows.row = row.surface;
      return OutWriteImageRows(&state->writer, image, FillConvertedRow, &rows);
    }
    default:
      return nullptr;
  }
}

int OutStretchBltToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, COLORADJUSTMENT *adjustment,
                         POINTL *halftoneOrigin, const RECTL &destination, const RECTL &sourceRect, SURFOBJ *mask,
                         const POINTL *maskFrom, ROP4 rop4) {
  if (source == nullptr || source->pvScan0 == nullptr) return 0;
  const Placement at = OutNormalise(destination);
  if (at.width <= 0 || at.height <= 0) return 0;
  const SIZEL size = source->sizlBitmap;
  RECTL from;
  if (!ClipSource(sourceRect, size, from)) return 0;
  const LONG sourceWidth = from.right - from.left, sourceHeight = from.bottom - from.top;
  const ULONG format = source->iBitmapFormat;
  // An axis is mirrored when exactly one of the destination and source rectangles is reversed on
  // it.
  const bool mirrorX = (destination.left > destination.right) != (sourceRect.left > sourceRect.right);
  const bool mirrorY = (destination.top > destination.bottom) != (sourceRect.top > sourceRect.bottom);
  const bool whole = from.left == 0 && from.top == 0 && sourceWidth == size.cx && sourceHeight == size.cy;
  const bool masked = OutIsMaskedRop(rop4, mask);
  bool scratch = !whole || mirrorX || mirrorY || !OutPrinterTakes(format) || masked;
  LONG width = sourceWidth, height = sourceHeight;
  // A shrinking image is reduced here; one enlarged both ways is left to
  // the printer.
  if (state->shrinkImages != 0 && LastRopIsCopy(state) && Deep(format) &&
      (at.width < sourceWidth || at.height < sourceHeight)) {
    scratch = true;
    width = at.width;
    height = at.height;
  }
  const ULONG target = OutTargetFormat(format);
  uint32_t imageFormat = OutBaseFormat(target, xlate);
  // The whole bitmap goes out unscaled, and the printer stretches it to the destination.
  if (!scratch) return OutWriteEitherWay(state, OutWholeBitmap(source, imageFormat, xlate, at, POINTL{0, 0}));

  const POINTL maskOrigin = maskFrom != nullptr ? *maskFrom : POINTL{0, 0};
  if (masked) {
    // The mask is sent at the clipped source size, not the destination size.
    if (OutSendMask(state, mask, maskOrigin, rop4, at, sourceWidth, sourceHeight) == 0) return 0;
    if (OutSetRop(state, kRopSourcePaint) == 0) return 0;
  }
  Scratch copy;
  if (!copy.Create(state, width, height, target)) {
    // When no scratch bitmap can be had, 8-, 24- and 32-bit sources are sent unscaled through
    // OutStretchSourceToImage instead.
    if (format == BMF_24BPP || format == BMF_32BPP || format == BMF_8BPP)
      return OutStretchSourceToImage(state, source, from, destination, xlate, adjustment, halftoneOrigin, false) !=
                     nullptr
                 ? 1
                 : 0;
    bool made = false;
    // Smaller copies are tried with divisors from 2 up to kStretchLargestReduction, each taken
    // from the full size. For example, 900x600 tries 450x300, then 300x200. The call stops with 0
    // once a side would reach 0, and a smaller copy is flagged as reduced.
    for (LONG divisor = 2; divisor <= static_cast<LONG>(kStretchLargestReduction) && !made; ++divisor) {
      if (width / divisor == 0 || height / divisor == 0) return 0;
      made = copy.Create(state, width / divisor, height / divisor, target);
      if (made) {
        width /= divisor;
        height /= divisor;
      }
    }
    if (!made) return 0;
    imageFormat |= kImageReduced;
  }
  // On a mirrored axis the target rectangle runs from size down to 0, so the engine's stretch
  // flips the copy.
  RECTL into{mirrorX ? width : 0, mirrorY ? height : 0, mirrorX ? 0 : width, mirrorY ? 0 : height};
  RECTL sourceArea = from;
  POINTL maskAt = maskOrigin;
  XLATEOBJ *through = target != format ? xlate : nullptr;
  bool drawn = false;
  if (masked) {
    RECTL all = copy.Whole();
    drawn = EngEraseSurface(copy.surface, &all, kEraseWhite) != FALSE &&
            EngStretchBltROP(copy.surface, source, mask, nullptr, through, adjustment, halftoneOrigin, &into,
                             &sourceArea, &maskAt, COLORONCOLOR, nullptr, rop4) != FALSE;
  } else {
    // COLORONCOLOR picks pixels rather than blending them when scaling.
    drawn = EngStretchBlt(copy.surface, source, nullptr, nullptr, through, adjustment, halftoneOrigin, &into,
                          &sourceArea, nullptr, COLORONCOLOR) != FALSE;
  }
  if (!drawn) return 0;
  // The copy, possibly smaller than the destination, is placed at the destination, and the printer
  // scales it there.
  return OutWriteEitherWay(
      state, OutWholeBitmap(copy.surface, imageFormat, through != nullptr ? nullptr : xlate, at, POINTL{0, 0}));
}
