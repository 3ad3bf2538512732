// Images with a soft mask (an /SMask: every PNG with transparency) or a
// stencil mask of their own (/Mask) drawn into a strip at the cost of the
// strip's share of them, as strip_image.hpp draws plain images.
//
// A soft-masked image is drawn as the renderer draws it: the mask as a grey
// image into a bitmap of the strip's size, set as the soft mask, the image
// over it, the soft mask cleared; only each one's scaled rows that the
// strip shows are made. An image with a stencil mask no larger than itself
// takes its coverage from the mask scaled to its own size as the renderer
// scales it, a row at a time as the image's rows are read; a larger mask
// the renderer draws as a soft mask, which comes back here.
//
// Taken here: what strip_image.hpp takes, without a matte colour. Others
// are left to the renderer, decided before anything is read. The image's
// rows, and a soft mask's, come from those the page keeps, or are made whole
// for them, as `kept` says (page_image_rows.hpp).
#pragma once

#include <poppler/SplashOutputDev.h>

#include "page_image_rows.hpp"
#include "strip_image.hpp"

class GfxImageColorMap;
class GfxState;
class Splash;
class Stream;

namespace melv::print {

// Draws the image as SplashOutputDev::drawSoftMaskedImage would draw it
// with `splash` (whose bitmap is in `mode`), and says true; false, with
// nothing read, when it is not one drawn here.
bool DrawSoftMaskedRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                        GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth, int maskHeight,
                        GfxImageColorMap *maskColorMap, bool maskInterpolate, ImageRowsUse keptImage = {},
                        ImageRowsUse keptMask = {}, const PagePlace &page = {});

// Draws the image as SplashOutputDev::drawMaskedImage would draw it, and
// says true; false, with nothing read, when it is not one drawn here.
bool DrawMaskedRows(Splash &splash, SplashColorMode mode, GfxState *state, Stream *str, int width, int height,
                    GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth, int maskHeight,
                    bool maskInvert, ImageRowsUse kept = {}, const PagePlace &page = {});

}  // namespace melv::print
