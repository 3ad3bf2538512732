// Whether two of the renderer's values of a graphics state draw the same,
// told by what they are rather than where they are: a page sets a colour
// space, or a transfer function, again and again, and each save copies
// them; a value at another address may be the same, and one at an address
// seen before another (its memory freed and taken again).
#pragma once

#include <poppler/Function.h>
#include <poppler/GfxState.h>

namespace melv::print {

// Functions of the same kind, sizes, domain, range and terms (a sampled
// one's table, a stitched one's parts, a calculator one's program).
bool SameFunction(const Function *a, const Function *b);

// Colour spaces that turn the same numbers into the same colours: of one
// kind and of the same parameters, profile, bases, names and functions.
bool SameSpace(const GfxColorSpace *a, const GfxColorSpace *b);

}  // namespace melv::print
