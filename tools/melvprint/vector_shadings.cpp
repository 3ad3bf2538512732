// The vector route's shadings: each drawn as one picture (shading_picture.hpp)
// and sent as one image stretched over its box, under the clip cut to the
// dots it paints.
#include <poppler/GfxState.h>

#include "shading_picture.hpp"
#include "vector_device.hpp"

namespace melv::print {

// Each of the five shading fills below lands here. It returns false only when DrawShading answers
// too_large; every other path returns true, so a shading that was skipped or noted as not made
// still counts as handled.
bool VectorDevice::draw_shading(GfxState *state, GfxShading *shading) {
  // Inside a soft mask nothing is drawn, yet true is returned so the caller does not draw the
  // shading some other way.
  if (softMaskDepth_ > 0) return true;
  if (current_clip() == nullptr) {
    note("drawing whose clip could not be made (no memory)");
    return true;
  }
  ShadingPicture picture;
  switch (DrawShading(state, shading, offset_, clip_box(), picture)) {
    case ShadingDrawn::too_large: return false;  // poppler's pieces, then
    case ShadingDrawn::nothing: return true;
    case ShadingDrawn::picture: break;
  }
  if (picture.partial) note("shading meshes too intricate to draw whole");
  // A picture that neither paints everything nor names any painted dots would draw nothing, so no
  // bitmap is made for it.
  if (!picture.paintsAll && picture.painted.empty()) return true;
  OwnedBitmap image(picture.width, picture.height, BMF_24BPP);
  // With paintsAll the current clip is used unchanged. Otherwise a new clip becomes the current
  // clip ANDed with the painted dots, so the stretched image shows only where the shading paints.
  ClipPtr clip = picture.paintsAll ? nullptr : NewClip();
  ClipPtr painted = picture.paintsAll ? nullptr : ClipOf(picture.painted);
  if (image.get() == nullptr ||
      (!picture.paintsAll && (!clip || !painted || !PlatEngCombineClip(clip.get(), current_clip(), painted.get(), RGN_AND)))) {
    note("shadings that could not be made (no memory)");
    return true;
  }
  // The picture's bgr buffer packs rows tightly at width*3 bytes (width 10 gives 30 bytes a row),
  // so it is copied row by row into the bitmap's own rows.
  for (LONG y = 0; y < picture.height; ++y)
    std::copy_n(picture.bgr.data() + size_t(y) * size_t(picture.width) * 3, size_t(picture.width) * 3, image.row(y));
  // This check comes only after the image is built, so a refused drawing still returns true.
  if (!may_draw()) return true;
  answer(target_.stretch(image.get(), clip ? clip.get() : current_clip(), picture.box));
  return true;
}

// The four fills that follow also ignore their extra doubles and forward the shading unchanged.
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
