// The pages the speed benchmark prints beside pdftoppm, each of a kind
// that costs a renderer in its own way: long stroked paths, many small
// fills, a full-page photo (deflated or as a JPEG), grey pixels, text
// under a translucent mark, many grey strokes. Drawn from fixed sequences,
// so every build gives the same bytes.
#pragma once

#include <cairo.h>

#include <string>

namespace melv::sample {

// The kinds' names, as --speed-page takes them, one a line.
extern const char *const kSpeedPageNames;

// Draws the kind named `name` (its pages shown) on `cr`; false for a name
// that is none of them.
bool DrawSpeedPages(cairo_t *cr, const std::string &name);

}  // namespace melv::sample
