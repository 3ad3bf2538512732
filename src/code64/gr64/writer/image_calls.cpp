// Bands, copies of bits and bit-block transfers as image records.
#include "gr64/writer/image_calls.hpp"

#include <algorithm>

#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/image_records.hpp"
#include "gr64/writer/image_support.hpp"
#include "gr64/writer/state_cache.hpp"

// The part is sent without a scratch copy: rows are read in place at the bitmap's own row step
// (lDelta), so a part of a wider bitmap works, and a negative step marks the rows as bottom-up.
uint8_t *OutWriteBandImage(PdevWriterState *state, SURFOBJ *source, const POINTL &from, const RECTL &destination) {
  if (source == nullptr || source->iBitmapFormat != BMF_24BPP || source->pvScan0 == nullptr) return nullptr;
  const Placement at = OutNormalise(destination);
  if (at.width <= 0 || at.height <= 0 || from.x < 0 || from.y < 0) return nullptr;
  // The sums are taken in 64 bits so that a large width plus the source point cannot overflow. For
  // example, width 100 from x 50 in a bitmap 120 wide gives 150 > 120, so the call returns null.
  if (int64_t{at.width} + from.x > source->sizlBitmap.cx || int64_t{at.height} + from.y > source->sizlBitmap.cy)
    return nullptr;
  ImageArgs image{};
  image.x = at.x;
  image.y = at.y;
  image.width = at.width;
  image.height = at.height;
  image.pixels = static_cast<uint32_t>(at.width);
  image.rows = static_cast<uint32_t>(at.height);
  image.format = kImage24Bits | kImageNoPalette;
  image.stride = source->lDelta;
  image.bottomUp = source->lDelta < 0;
  // The first byte read is the pixel at the source point: row from.y at the bitmap's step, then 3
  // bytes for each 24-bit pixel.
  image.bits =
      static_cast<const uint8_t *>(source->pvScan0) + ptrdiff_t{from.y} * source->lDelta + ptrdiff_t{from.x} * 3;
  return OutWriteImageDirect(&state->writer, image);
}

int OutBandToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const POINTL &from,
                   const RECTL &destination) {
  if (source == nullptr || source->pvScan0 == nullptr) return 0;
  const Placement at = OutNormalise(destination);
  const SIZEL size = source->sizlBitmap;
  // A scratch copy is needed when the bitmap has no width or the printer cannot take its format.
  bool scratch = size.cx <= 0 || !OutPrinterTakes(source->iBitmapFormat);
  // A band smaller than its bitmap is first tried as a direct 24-bit part. If that returns null,
  // the code falls through to the scratch copy rather than failing.
  if (!scratch && (at.width != size.cx || at.height != size.cy)) {
    if (source->iBitmapFormat == BMF_24BPP && size.cy > 0 && OutWriteBandImage(state, source, from, destination))
      return 1;
    scratch = true;
  }
  const ULONG target = OutTargetFormat(source->iBitmapFormat);
  const uint32_t format = OutBaseFormat(target, xlate);
  // The whole bitmap goes out as it is, read from its first pixel.
  if (!scratch) return OutWriteEitherWay(state, OutWholeBitmap(source, format, xlate, at, POINTL{0, 0}));

  // Only what the bitmap holds from the source point.
  const LONG width = std::min<LONG>(at.width, size.cx - from.x);
  // The copy is cut to what the bitmap holds. For example, a destination 500 wide read from x 100
  // of a bitmap 400 wide copies 300 pixels.
  const LONG height = std::min<LONG>(at.height, size.cy - from.y);
  Scratch copy;
  if (!copy.Create(state, width, height, target)) return 0;
  RECTL whole = copy.Whole();
  POINTL origin = from;
  XLATEOBJ *through = target != source->iBitmapFormat ? xlate : nullptr;
  if (EngCopyBits(copy.surface, source, nullptr, through, &whole, &origin) == FALSE) return 0;
  // The destination keeps its origin but takes the size of what was actually copied.
  const Placement clipped{at.x, at.y, width, height};
  // Values already translated into 24 bits need no palette.
  return OutWriteEitherWay(
      state, OutWholeBitmap(copy.surface, format, through != nullptr ? nullptr : xlate, clipped, POINTL{0, 0}));
}

int OutBitBltToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const RECTL &destination,
                     const POINTL &from, SURFOBJ *mask, const POINTL *maskFrom, ROP4 rop4) {
  if (source == nullptr || source->pvScan0 == nullptr) return 0;
  const Placement at = OutNormalise(destination);
  if (at.width <= 0 || at.height <= 0) return 0;
  const SIZEL size = source->sizlBitmap;
  const bool masked = OutIsMaskedRop(rop4, mask);
  // Any mask, an unsupported format, or a destination size different from the bitmap's size forces
  // the scratch path.
  const bool scratch =
      masked || !OutPrinterTakes(source->iBitmapFormat) || at.width != size.cx || at.height != size.cy;
  const ULONG target = OutTargetFormat(source->iBitmapFormat);
  const uint32_t format = OutBaseFormat(target, xlate) | kImageBitBlock;
  if (!scratch) return OutWriteEitherWay(state, OutWholeBitmap(source, format, xlate, at, from));

  const POINTL maskOrigin = maskFrom != nullptr ? *maskFrom : POINTL{0, 0};
  // The mask image and the ROP change go out before the source image, so the source is drawn under
  // that ROP. If either fails, nothing more is sent.
  if (masked) {
    if (OutSendMask(state, mask, maskOrigin, rop4, at, at.width, at.height) == 0) return 0;
    if (OutSetRop(state, kRopSourcePaint) == 0) return 0;
  }
  Scratch copy;
  if (!copy.Create(state, at.width, at.height, target)) return 0;
  RECTL whole = copy.Whole();
  POINTL origin = from;
  POINTL maskAt = maskOrigin;
  XLATEOBJ *through = target != source->iBitmapFormat ? xlate : nullptr;
  bool drawn = false;
  if (masked) {
    // The scratch copy is erased to white first, so pixels the masked ROP leaves unwritten are
    // white in the image.
    drawn = EngEraseSurface(copy.surface, &whole, kEraseWhite) != FALSE &&
            EngBitBlt(copy.surface, source, mask, nullptr, through, &whole, &origin, &maskAt, nullptr, nullptr,
                      rop4) != FALSE;
  } else {
    // Without a mask the source is copied plainly into the scratch bitmap, translated only when
    // the formats differ.
    drawn = EngBitBlt(copy.surface, source, nullptr, nullptr, through, &whole, &origin, nullptr, nullptr, nullptr,
                      kRop4Copy) != FALSE;
  }
  if (!drawn) return 0;
  return OutWriteEitherWay(
      state, OutWholeBitmap(copy.surface, format, through != nullptr ? nullptr : xlate, at, POINTL{0, 0}));
}
