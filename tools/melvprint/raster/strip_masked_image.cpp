// Soft-masked and stencil-masked images drawn a strip's rows at a time
// (see strip_masked_image.hpp).
#include "strip_masked_image.hpp"

#include <poppler/GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>

#include <climits>

#include "strip_image.hpp"
#include "strip_source_rows.hpp"

namespace melv::print {

namespace {

bool Usable(GfxImageColorMap *map) { return map != nullptr && map->isOk(); }

}  // namespace

bool DrawSoftMaskedRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                        GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth, int maskHeight,
                        GfxImageColorMap *maskColorMap, bool maskInterpolate, ImageRowsUse keptImage,
                        ImageRowsUse keptMask, const PagePlace &page) {
  // A matte colour is taken out of the image's colours with the mask's
  // values, read again beside the image.
  if (!Usable(colorMap) || !Usable(maskColorMap) || maskColorMap->getMatteColor() != nullptr ||
      maskColorMap->getNumPixelComps() != 1)
    return false;
  SplashBitmap *strip = splash.getBitmap();
  ImagePlace place, maskPlace;
  if (strip == nullptr || !PlaceImage(splash, mode, state, width, height, place, page) ||
      !PlaceImage(splash, splashModeMono8, state, maskWidth, maskHeight, maskPlace, page))
    return false;
  colorMap->getColorSpace()->createMapping(strip->getSeparationList(), SPOT_NCOMPS);

  // The mask's levels, drawn by a renderer of their own whose clip is the
  // strip; the strip's renderer owns the bitmap once it is the soft mask.
  auto *mask = new SplashBitmap(strip->getWidth(), strip->getHeight(), 1, splashModeMono8, false);
  {
    Splash maskSplash(mask, splash.getVectorAntialias());
    SplashColor none = {};
    maskSplash.clear(none);
    SourceRows levels(maskStr, maskWidth, maskHeight, maskColorMap, splashModeMono8, nullptr, nullptr, keptMask);
    DrawPlacedImage(maskSplash, splashModeMono8, maskPlace, levels, maskWidth, maskHeight, maskInterpolate);
    levels.finish_rows();
  }
  splash.setSoftMask(mask);
  {
    // Colours are converted before scaling, whatever their profile.
    SourceRows rows(str, width, height, colorMap, mode, nullptr, nullptr, keptImage);
    DrawPlacedImage(splash, mode, place, rows, width, height, interpolate);
    rows.finish_rows();
  }
  splash.setSoftMask(nullptr);
  return true;
}

bool DrawMaskedRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                    GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth, int maskHeight,
                    bool maskInvert, ImageRowsUse kept, const PagePlace &page) {
  // A mask larger than the image is drawn as a soft mask.
  if (maskWidth > width || maskHeight > height || maskWidth < 1 || maskHeight < 1 || !Usable(colorMap))
    return false;
  // The renderer scales the mask into a one-bit bitmap of the image's size;
  // when it could not make that, it draws something else.
  if (width > INT_MAX - 8 || height > INT_MAX - 1 || (width + 7) / 8 > INT_MAX / height) return false;
  ImagePlace place;
  if (splash.getBitmap() == nullptr || !PlaceImage(splash, mode, state, width, height, place, page)) return false;
  colorMap->getColorSpace()->createMapping(splash.getBitmap()->getSeparationList(), SPOT_NCOMPS);
  StencilCoverage coverage(maskStr, maskWidth, maskHeight, maskInvert, width, height);
  SourceRows rows(str, width, height, colorMap, mode, nullptr, &coverage, kept);
  DrawPlacedImage(splash, mode, place, rows, width, height, interpolate);
  rows.finish_rows();
  return true;
}

}  // namespace melv::print
