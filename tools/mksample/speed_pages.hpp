// The pages the speed benchmark prints beside pdftoppm, each of a kind
// that costs a renderer in its own way: long stroked paths, many small
// fills, a full-page photo (deflated or as a JPEG), grey pixels, text
// under a translucent mark, many grey strokes, translucent or grey boxes,
// separate segments, curves, pictures turned or mirrored, dashes, round
// caps, a CMYK JPEG, and a job of photos on pages of several shapes.
// Drawn from fixed sequences, so every build gives the same bytes.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "sample_layout.hpp"

namespace melv::sample {

// The kinds' names, as --speed-page takes them, one a line.
extern const char *const kSpeedPageNames;

// Page sizes in points.
struct PageSize {
  double width, height;
};
inline constexpr PageSize kA4{kPageWidthMm * kPointsPerMm, kPageHeightMm * kPointsPerMm};
inline constexpr PageSize kA4Landscape{kA4.height, kA4.width};
inline constexpr PageSize kA3{297 * kPointsPerMm, 420 * kPointsPerMm};
inline constexpr PageSize kLetter{612, 792};

// Draws the kind named `name` (its pages shown) on `cr`, a PDF surface of
// A4 pages; false for a name that is none of the kinds cairo draws.
bool DrawSpeedPages(cairo_t *cr, const std::string &name);

// The file of the kind named `name` where it is one of those written
// object by object (written_pages.cpp), whose operators cairo would not
// keep; nothing for any other name.
std::optional<std::string> WrittenSpeedPages(const std::string &name);

}  // namespace melv::sample
