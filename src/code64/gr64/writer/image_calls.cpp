// Bands, copies of bits and bit-block transfers as image records.
#include "gr64/writer/image_calls.hpp"

#include <algorithm>
#include <cstdlib>

#include "gr64/pdev_writer_state.hpp"
#include "gr64/temp_surface.hpp"
#include "gr64/writer/image_records.hpp"
#include "gr64/writer/state_cache.hpp"

namespace {

constexpr ULONG kEraseWhite = 0xFFFFFFFF;  // every bit set: white in every format
constexpr ROP4 kRop4Copy = 0xCCCC;
constexpr ROP4 kRop4CopyInverted = 0x6666;  // S xor D on white: the inverted source

// A destination rectangle with positive extents.
struct Placement {
  LONG x, y, width, height;
};

Placement Normalise(const RECTL &rect) {
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::abs(rect.right - rect.left),
          std::abs(rect.bottom - rect.top)};
}

bool PrinterTakes(ULONG format) {
  return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}

uint32_t BaseFormat(ULONG bitmapFormat, const XLATEOBJ *xlate) {
  uint32_t format = OutImagePixelFormat(bitmapFormat);
  if (xlate != nullptr && (xlate->flXlate & XO_HOST_ICM) != 0) format |= kImageHostMatched;
  return format;
}

// The whole bitmap as an image at the placement, read from `from`.
ImageArgs WholeBitmap(SURFOBJ *surface, uint32_t format, const XLATEOBJ *xlate, const Placement &at,
                      const POINTL &from) {
  ImageArgs image{};
  image.x = at.x;
  image.y = at.y;
  image.width = at.width;
  image.height = at.height;
  image.sourceX = from.x;
  image.sourceY = from.y;
  image.pixels = static_cast<uint32_t>(surface->sizlBitmap.cx);
  image.rows = static_cast<uint32_t>(surface->sizlBitmap.cy);
  image.format = format;
  image.bits = static_cast<const uint8_t *>(surface->pvScan0);
  image.bottomUp = surface->lDelta < 0;
  image.stride = surface->lDelta;
  const uint32_t bitsPerPixel = OutImageBitsPerPixel(format);
  image.palette = OutImagePalette(xlate, bitsPerPixel);
  image.paletteEntries = image.palette != nullptr ? xlate->cEntries : 0;
  return image;
}

// The run writer, and the row-by-row writer when it fails.
int WriteEitherWay(PdevWriterState *state, const ImageArgs &image) {
  if (OutWriteImage(&state->writer, image) != nullptr) return 1;
  return OutWriteImageSplit(&state->writer, image) != nullptr ? 1 : 0;
}

// A scratch bitmap, deleted with its owner on every path.
struct Scratch {
  HSURF handle = nullptr;
  SURFOBJ *surface = nullptr;
  Scratch() = default;
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() { GrDeleteTempSurface(surface, handle); }
  bool Create(PdevWriterState *state, LONG width, LONG height, ULONG format) {
    surface = GrCreateTempSurface(state, &handle, width, height, format);
    return surface != nullptr;
  }
  RECTL Whole() const { return {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy}; }
};

// The mask of a masked ROP as a 1-bit image without palette under ROP
// 0xEE: its white keeps the page, its black marks where the source goes.
int SendMask(PdevWriterState *state, SURFOBJ *mask, const POINTL &maskFrom, ROP4 rop4, const Placement &at,
             LONG width, LONG height) {
  Scratch bits;
  if (!bits.Create(state, width, height, BMF_1BPP)) return 0;
  RECTL whole = bits.Whole();
  POINTL from = maskFrom;
  if (EngEraseSurface(bits.surface, &whole, kEraseWhite) == FALSE) return 0;
  const ROP4 copy = rop4 == kRop4MaskedSource ? kRop4Copy : kRop4CopyInverted;
  if (EngBitBlt(bits.surface, mask, nullptr, nullptr, nullptr, &whole, &from, nullptr, nullptr, nullptr, copy) ==
      FALSE)
    return 0;
  if (OutSetRop(state, kRopMaskPaint) == 0) return 0;
  ImageArgs image = WholeBitmap(bits.surface, kImage1Bit, nullptr, at, POINTL{0, 0});
  return WriteEitherWay(state, image);
}

bool IsMaskedRop(ROP4 rop4, const SURFOBJ *mask) {
  return mask != nullptr && (rop4 == kRop4MaskedSource || rop4 == kRop4InvertedMask);
}

}  // namespace

ULONG OutTargetFormat(ULONG bitmapFormat) { return PrinterTakes(bitmapFormat) ? bitmapFormat : BMF_24BPP; }

uint8_t *OutWriteBandImage(PdevWriterState *state, SURFOBJ *source, const POINTL &from, const RECTL &destination) {
  if (source == nullptr || source->iBitmapFormat != BMF_24BPP || source->pvScan0 == nullptr) return nullptr;
  const Placement at = Normalise(destination);
  if (at.width <= 0 || at.height <= 0 || from.x < 0 || from.y < 0) return nullptr;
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
  image.bits = static_cast<const uint8_t *>(source->pvScan0) + ptrdiff_t{from.y} * source->lDelta + ptrdiff_t{from.x} * 3;
  return OutWriteImageDirect(&state->writer, image);
}

int OutBandToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const POINTL &from,
                   const RECTL &destination) {
  if (source == nullptr || source->pvScan0 == nullptr) return 0;
  const Placement at = Normalise(destination);
  const SIZEL size = source->sizlBitmap;
  bool scratch = size.cx <= 0 || !PrinterTakes(source->iBitmapFormat);
  if (!scratch && (at.width != size.cx || at.height != size.cy)) {
    if (source->iBitmapFormat == BMF_24BPP && size.cy > 0 && OutWriteBandImage(state, source, from, destination))
      return 1;
    scratch = true;
  }
  const uint32_t format = BaseFormat(OutTargetFormat(source->iBitmapFormat), xlate);
  if (!scratch) return WriteEitherWay(state, WholeBitmap(source, format, xlate, at, POINTL{0, 0}));

  // Only what the bitmap holds from the source point.
  const LONG width = std::min<LONG>(at.width, size.cx - from.x);
  const LONG height = std::min<LONG>(at.height, size.cy - from.y);
  const ULONG target = OutTargetFormat(source->iBitmapFormat);
  Scratch copy;
  if (!copy.Create(state, width, height, target)) return 0;
  RECTL whole = copy.Whole();
  POINTL origin = from;
  XLATEOBJ *through = target != source->iBitmapFormat ? xlate : nullptr;
  if (EngCopyBits(copy.surface, source, nullptr, through, &whole, &origin) == FALSE) return 0;
  const Placement clipped{at.x, at.y, width, height};
  // Values already translated into 24 bits need no palette.
  return WriteEitherWay(state, WholeBitmap(copy.surface, format, through != nullptr ? nullptr : xlate, clipped,
                                           POINTL{0, 0}));
}

int OutBitBltToImage(PdevWriterState *state, XLATEOBJ *xlate, SURFOBJ *source, const RECTL &destination,
                     const POINTL &from, SURFOBJ *mask, const POINTL *maskFrom, ROP4 rop4) {
  if (source == nullptr || source->pvScan0 == nullptr) return 0;
  const Placement at = Normalise(destination);
  if (at.width <= 0 || at.height <= 0) return 0;
  const SIZEL size = source->sizlBitmap;
  const bool masked = IsMaskedRop(rop4, mask);
  const bool scratch =
      masked || !PrinterTakes(source->iBitmapFormat) || at.width != size.cx || at.height != size.cy;
  const ULONG target = OutTargetFormat(source->iBitmapFormat);
  const uint32_t format = BaseFormat(target, xlate) | kImageBitBlock;
  if (!scratch) return WriteEitherWay(state, WholeBitmap(source, format, xlate, at, from));

  const POINTL maskOrigin = maskFrom != nullptr ? *maskFrom : POINTL{0, 0};
  if (masked) {
    if (SendMask(state, mask, maskOrigin, rop4, at, at.width, at.height) == 0) return 0;
    if (OutSetRop(state, kRopSourcePaint) == 0) return 0;
  }
  Scratch copy;
  if (!copy.Create(state, at.width, at.height, target)) return 0;
  RECTL whole = copy.Whole();
  POINTL origin = from;
  POINTL maskAt = maskOrigin;
  XLATEOBJ *through = target != source->iBitmapFormat ? xlate : nullptr;
  BOOL drawn = FALSE;
  if (masked) {
    drawn = EngEraseSurface(copy.surface, &whole, kEraseWhite) != FALSE &&
            EngBitBlt(copy.surface, source, mask, nullptr, through, &whole, &origin, &maskAt, nullptr, nullptr,
                      rop4) != FALSE;
  } else {
    drawn = EngBitBlt(copy.surface, source, nullptr, nullptr, through, &whole, &origin, nullptr, nullptr, nullptr,
                      kRop4Copy);
  }
  if (drawn == FALSE) return 0;
  return WriteEitherWay(state, WholeBitmap(copy.surface, format, through != nullptr ? nullptr : xlate, at,
                                           POINTL{0, 0}));
}
