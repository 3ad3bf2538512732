// The vector route's shadings: each drawn as one picture (shading_picture.hpp)
// and sent as one image stretched over its box, under the clip cut to the
// dots it paints. The one colour of text filled with a pattern.
#include <poppler/GfxState.h>

#include "shading_picture.hpp"
#include "vector_device.hpp"

namespace melv::print {

// Gives the one colour used for pattern-filled text. A tiling pattern (type 1) gives its fill
// colour in the underlying space only when it is uncoloured (paint type 2), and black otherwise.
// Function, axial and radial shadings give the middle of their blend, and other shadings give
// black.
GfxRGB PatternColour(GfxState *state) {
  GfxRGB rgb{0, 0, 0};
  GfxPattern *pattern = state->getFillPattern();
  if (pattern == nullptr) return rgb;
  if (pattern->getType() == 1) {
    auto *tiling = static_cast<GfxTilingPattern *>(pattern);
    GfxColorSpace *under = static_cast<GfxPatternColorSpace *>(state->getFillColorSpace())->getUnder();
    if (tiling->getPaintType() == 2 && under != nullptr) under->getRGB(state->getFillColor(), &rgb);
    return rgb;
  }
  GfxShading *shading = static_cast<GfxShadingPattern *>(pattern)->getShading();
  GfxColor colour{};
  // A function shading is sampled at the centre of its domain: a domain from (0,0) to (2,4) is
  // read at (1,2).
  if (shading->getType() == 1) {
    auto *function = static_cast<GfxFunctionShading *>(shading);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    function->getDomain(&x0, &y0, &x1, &y1);
    function->getColor((x0 + x1) / 2, (y0 + y1) / 2, &colour);
  } else if (shading->getType() == 2 || shading->getType() == 3) {
    auto *blend = static_cast<GfxUnivariateShading *>(shading);
    blend->getColor((blend->getDomain0() + blend->getDomain1()) / 2, &colour);
  } else {
    return rgb;
  }
  shading->getColorSpace()->getRGB(&colour, &rgb);
  return rgb;
}

// Returns true when the shading is dealt with here, even if nothing is drawn. Returns false only
// when the picture is too large, so that poppler draws the shading itself in pieces. Under a soft
// mask it draws nothing. Otherwise the current clip is intersected with the dots the picture
// paints, and the picture is stretched over its box as one 24-bit image.
bool VectorDevice::draw_shading(GfxState *state, GfxShading *shading) {
  if (softMaskDepth_ > 0) return true;
  note_transparency(state);
  // A clip that could not be made ended the page (ran_out).
  if (current_clip() == nullptr) return true;
  ShadingPicture picture;
  switch (DrawShading(state, shading, offset_, clip_box(), picture)) {
    case ShadingDrawn::too_large: return false;  // poppler's pieces, then
    case ShadingDrawn::nothing: return true;
    case ShadingDrawn::picture: break;
  }
  if (picture.partial) note("shading meshes too intricate to draw whole");
  // A picture that neither paints its whole box nor has any painted dots leaves nothing to draw.
  if (!picture.paintsAll && picture.painted.empty()) return true;
  OwnedBitmap image(picture.width, picture.height, BMF_24BPP);
  // When the picture paints its whole box, the current clip is used as it is. Otherwise a new clip
  // is made as the AND of the current clip and the painted dots.
  ClipPtr clip = picture.paintsAll ? nullptr : NewClip();
  ClipPtr painted = picture.paintsAll ? nullptr : ClipOf(picture.painted);
  if (image.get() == nullptr ||
      (!picture.paintsAll && (!clip || !painted || !PlatEngCombineClip(clip.get(), current_clip(), painted.get(), RGN_AND)))) {
    if (!ran_out()) note("shadings that could not be made");
    return true;
  }
  // The picture's bgr packs each row at exactly width*3 bytes. With a width of 5, row 2 starts at
  // byte 30 and 15 bytes are copied into the bitmap's row.
  for (LONG y = 0; y < picture.height; ++y)
    std::copy_n(picture.bgr.data() + size_t(y) * size_t(picture.width) * 3, size_t(picture.width) * 3, image.row(y));
  if (!may_draw()) return true;
  answer(target_.stretch(image.get(), clip ? clip.get() : current_clip(), picture.box));
  return true;
}

// Each of poppler's five shaded-fill callbacks goes to draw_shading, and the two extra numbers of
// axial and radial fills are not used.
bool VectorDevice::functionShadedFill(GfxState *state, GfxFunctionShading *shading) {
  return draw_shading(state, shading);
}
bool VectorDevice::axialShadedFill(GfxState *state, GfxAxialShading *shading, double, double) {
  return draw_shading(state, shading);
}
bool VectorDevice::radialShadedFill(GfxState *state, GfxRadialShading *shading, double, double) {
  return draw_shading(state, shading);
}
bool VectorDevice::gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *shading) {
  return draw_shading(state, shading);
}
bool VectorDevice::patchMeshShadedFill(GfxState *state, GfxPatchMeshShading *shading) {
  return draw_shading(state, shading);
}

}  // namespace melv::print
