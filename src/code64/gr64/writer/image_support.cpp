// Shared steps of the image calls.
#include "gr64/writer/image_support.hpp"

#include <algorithm>
#include <cstdlib>

#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/state_cache.hpp"

// Takes the lesser corner and the absolute extents on each axis, so left 30, right 10 gives x 10
// and width 20; which way the rectangle ran is not kept.
Placement OutNormalise(const RECTL &rect) {
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::abs(rect.right - rect.left),
          std::abs(rect.bottom - rect.top)};
}

bool OutPrinterTakes(ULONG format) {
  return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}

ULONG OutTargetFormat(ULONG bitmapFormat) { return OutPrinterTakes(bitmapFormat) ? bitmapFormat : BMF_24BPP; }

uint32_t OutBaseFormat(ULONG bitmapFormat, const XLATEOBJ *xlate) {
  uint32_t format = OutImagePixelFormat(bitmapFormat);
  // The host-matched bit is added only when a translation is given and its flags carry
  // XO_HOST_ICM.
  if (xlate != nullptr && (xlate->flXlate & XO_HOST_ICM) != 0) format |= kImageHostMatched;
  return format;
}

bool OutIsMaskedRop(ROP4 rop4, const SURFOBJ *mask) {
  return mask != nullptr && (rop4 == kRop4MaskedSource || rop4 == kRop4InvertedMask);
}

ImageArgs OutWholeBitmap(SURFOBJ *surface, uint32_t format, const XLATEOBJ *xlate, const Placement &at,
                         const POINTL &from) {
  ImageArgs image{};
  image.x = at.x;
  image.y = at.y;
  image.width = at.width;
  image.height = at.height;
  image.sourceX = from.x;
  image.sourceY = from.y;
  // Pixels and rows describe the whole bitmap, not the placement; the source point selects where
  // in it the image starts.
  image.pixels = static_cast<uint32_t>(surface->sizlBitmap.cx);
  image.rows = static_cast<uint32_t>(surface->sizlBitmap.cy);
  image.format = format;
  image.bits = static_cast<const uint8_t *>(surface->pvScan0);
  // A negative lDelta means the rows run upward in memory; the stride keeps its sign.
  image.bottomUp = surface->lDelta < 0;
  image.stride = surface->lDelta;
  image.palette = OutImagePalette(xlate, OutImageBitsPerPixel(format));
  // With no palette the entry count stays 0.
  image.paletteEntries = image.palette != nullptr ? xlate->cEntries : 0;
  return image;
}

int OutWriteEitherWay(PdevWriterState *state, const ImageArgs &image) {
  // The row-by-row writer gets the same arguments, and is tried only when the run writer returns
  // null.
  if (OutWriteImage(&state->writer, image) != nullptr) return 1;
  return OutWriteImageSplit(&state->writer, image) != nullptr ? 1 : 0;
}

int OutSendMask(PdevWriterState *state, SURFOBJ *mask, const POINTL &maskFrom, ROP4 rop4, const Placement &at,
                LONG width, LONG height) {
  Scratch bits;
  // The scratch bitmap's destructor deletes it on every return below, failures included.
  if (!bits.Create(state, width, height, BMF_1BPP)) return 0;
  RECTL whole = bits.Whole();
  POINTL from = maskFrom;
  // Erasing first leaves white wherever the copy below sets nothing.
  if (EngEraseSurface(bits.surface, &whole, kEraseWhite) == FALSE) return 0;
  // 0xAACC copies the mask as it is; for 0xCCAA, 0x6666 over the white bitmap leaves the inverted
  // mask.
  const ROP4 copy = rop4 == kRop4MaskedSource ? kRop4Copy : kRop4CopyInverted;
  if (EngBitBlt(bits.surface, mask, nullptr, nullptr, nullptr, &whole, &from, nullptr, nullptr, nullptr, copy) ==
      FALSE)
    return 0;
  // The ROP is set before the image, so it applies when the mask is drawn.
  if (OutSetRop(state, kRopMaskPaint) == 0) return 0;
  return OutWriteEitherWay(state, OutWholeBitmap(bits.surface, kImage1Bit, nullptr, at, POINTL{0, 0}));
}
