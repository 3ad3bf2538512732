// Colours through a profile a source row at a time (see
// profiled_colours.hpp).
#include "profiled_colours.hpp"

#include <poppler/GfxState.h>

#include "page_guard.hpp"

namespace melv::print {

bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors) {
  GfxColorSpace *space = map->getColorSpace();
  // One-component images go through a table of levels instead.
  if (maskColors != nullptr || map->getNumPixelComps() == 1 || space->getMode() != csICCBased || map->getBits() == 1)
    return false;
  // In grey, only a profile whose alternate is grey (of an image of more
  // than one component, which no page drawn in grey holds) would be.
  GfxColorSpace *alt = static_cast<GfxICCBasedColorSpace *>(space)->getAlt();
  return mode == splashModeBGR8 && alt != nullptr && alt->getMode() == csDeviceRGB;
}

bool ProfiledColours::convert(const uint8_t *samples, uint8_t *out, int count) {
  if (stopped_ || (stopped_ = PageStopped())) return false;
  const auto n = size_t(count);
  asked_.resize(3 * n);
  answered_.resize(3 * n);
  // Read backwards, as the scaled bitmap holds them; the answer back.
  for (size_t i = 0; i < n; ++i) {
    asked_[3 * i] = samples[3 * i + 2];
    asked_[3 * i + 1] = samples[3 * i + 1];
    asked_[3 * i + 2] = samples[3 * i];
  }
  map_.getRGBLine(asked_.data(), answered_.data(), count);
  for (size_t i = 0; i < n; ++i) {
    out[3 * i] = answered_[3 * i + 2];
    out[3 * i + 1] = answered_[3 * i + 1];
    out[3 * i + 2] = answered_[3 * i];
  }
  return true;
}

}  // namespace melv::print
