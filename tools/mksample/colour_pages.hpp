// The speed benchmark's pages of colour as cameras, drawing programs and
// cairo make them: photos whose colours go through a camera's profile
// (ROMM RGB), noisy as a sensor makes them or each pixel a colour of its
// own; coloured tiling patterns turned, mirrored or skewed over the page;
// pages of gradients as cairo writes them. Drawn from fixed sequences, so
// every build gives the same bytes.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

namespace melv::sample {

// The kinds' names, as --speed-page takes them, one a line.
extern const char *const kColourPageNames;

// The file of the kind named `name` where it is one of those written
// object by object; nothing for any other name.
std::optional<std::string> WrittenColourPages(const std::string &name);

// Draws the kind named `name` (its pages shown) on `cr`, a PDF surface of
// A4 pages; false for a name that is none of the kinds cairo draws here.
bool DrawColourPages(cairo_t *cr, const std::string &name);

}  // namespace melv::sample
