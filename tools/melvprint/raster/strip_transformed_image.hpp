// Images under any transform but scaling, flipping and quarter turns
// (turned by another angle, mirrored left to right, skewed) drawn a
// strip's share at a time. Splash scales such an image whole to the size
// of its box on the page and then maps every pixel of its quadrilateral
// back into the scaled image, testing each against the clip: a picture
// turned over a page drawn in twenty strips was scaled and mapped twenty
// times. Here the source rows are held whole (the page's kept rows, or
// read once for the strip), and only the pixels the strip's clip lets
// through are mapped, with the renderer's own sums: the scaled pixels they
// take are made a block of the page at a time by the renderer's scaler
// (strip_scaler.hpp), and each row's pixels are laid by its blit, which
// tests them against the clip as it does. The pixels are those the
// renderer's drawing of the whole page gives.
#pragma once

#include <splash/SplashTypes.h>

#include <cstdint>

#include "strip_scaling.hpp"

class Splash;

namespace melv::print {

class SourceRows;

// Source rows held whole cost at most this much (a colour image with
// coverage); a larger image is left to the renderer.
inline constexpr uint64_t kTransformedSourceBytes = uint64_t{64} << 20;

// Draws the strip's share of a transformed image, its rows read from
// `source` (all of them, whatever the strip shows).
void DrawTransformedRows(Splash &splash, SplashColorMode mode, const Transformed &t, SourceRows &source, int width,
                         int height, bool interpolate);

}  // namespace melv::print
