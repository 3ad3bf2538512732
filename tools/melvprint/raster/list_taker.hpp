// The device a page's list is taken with (page_list.hpp): it answers the
// library's questions as the strips' device does, so that the page is
// drawn through the same calls, and keeps each call with what it changed.
// Every call the strips' device acts on is kept here, declined as its
// renderer declines it (shadings), or gives the list up; the calls this
// device leaves to the library's own doing nothing (text as strings, its
// position, spacing and render mode, marked content) are ones the strips'
// device does nothing for either (a test holds the two devices to that);
// what they change of the state is kept with the next mark made under it.
#pragma once

#include <poppler/OutputDev.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "page_list.hpp"

namespace melv::print {

class ListTaker : public OutputDev {
 public:
  explicit ListTaker(PageList &list);
  ~ListTaker() override;
  ListTaker(const ListTaker &) = delete;
  ListTaker &operator=(const ListTaker &) = delete;

  bool gave_up() const { return gaveUp_; }
  // From here on the calls are the page's own, its drawing begun in
  // `state` (the drawing's start, which each strip's drawing makes for
  // itself, is not kept).
  void begin(GfxState *state);
  // The list's bytes, once the page is taken.
  uint64_t bytes() const { return bytes_; }

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool useTilingPatternFill() override { return true; }
  // Shadings: the strips' renderer draws a small function, axial or
  // radial one pixel by pixel, kept as a step of its own, and declines a
  // large one or a triangle mesh (shading_choice.hpp), which the library
  // cuts into fills, kept as any fill. A declined axial or radial shading
  // has first had its colour steps made for the clip's box, as the
  // renderer makes them; the fills take their colours from those steps.
  bool useShadedFills(int type) override { return type >= 1 && type <= 5; }

  void saveState(GfxState *state) override;
  void restoreState(GfxState *state) override;
  void updateAll(GfxState *state) override;
  void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31, double m32) override;
  void updateLineDash(GfxState *state) override { update(PageList::Call::dash, state); }
  void updateFlatness(GfxState *state) override { update(PageList::Call::flatness, state); }
  void updateLineJoin(GfxState *state) override { update(PageList::Call::join, state); }
  void updateLineCap(GfxState *state) override { update(PageList::Call::cap, state); }
  void updateMiterLimit(GfxState *state) override { update(PageList::Call::miter, state); }
  void updateLineWidth(GfxState *state) override { update(PageList::Call::width, state); }
  void updateStrokeAdjust(GfxState *state) override { update(PageList::Call::adjust, state); }
  void updateFillColorSpace(GfxState *state) override { update(PageList::Call::fill_space, state); }
  void updateStrokeColorSpace(GfxState *state) override { update(PageList::Call::stroke_space, state); }
  void updateFillColor(GfxState *state) override { update(PageList::Call::fill_colour, state); }
  void updateStrokeColor(GfxState *state) override { update(PageList::Call::stroke_colour, state); }
  void updateBlendMode(GfxState *state) override { update(PageList::Call::blend, state); }
  void updateFillOpacity(GfxState *state) override { update(PageList::Call::fill_opacity, state); }
  void updateStrokeOpacity(GfxState *state) override { update(PageList::Call::stroke_opacity, state); }
  void updateFillOverprint(GfxState *state) override { update(PageList::Call::fill_overprint, state); }
  void updateStrokeOverprint(GfxState *state) override { update(PageList::Call::stroke_overprint, state); }
  void updateOverprintMode(GfxState *state) override { update(PageList::Call::overprint_mode, state); }
  void updateTransfer(GfxState *state) override { update(PageList::Call::transfer, state); }
  void clearSoftMask(GfxState *state) override { mark(PageList::Call::clear_soft_mask, state); }

  void stroke(GfxState *state) override { paint(PageList::Call::stroke, state); }
  void fill(GfxState *state) override { paint(PageList::Call::fill, state); }
  void eoFill(GfxState *state) override { paint(PageList::Call::eo_fill, state); }
  void clip(GfxState *state) override { paint(PageList::Call::clip, state); }
  void eoClip(GfxState *state) override { paint(PageList::Call::eo_clip, state); }
  void clipToStrokePath(GfxState *state) override { paint(PageList::Call::clip_to_stroke, state); }

  // Text: the font made again and each glyph shown. None is left out when
  // unchanged: the renderer names the font again where its size on the
  // device may have changed. The text's other changes (its matrix,
  // spacing, render mode, position) the strips' device is not told of; a
  // glyph is kept under the values the renderer shows it under.
  void updateFont(GfxState *state) override { mark(PageList::Call::font, state); }
  void beginTextObject(GfxState *state) override { mark(PageList::Call::begin_text, state); }
  void endTextObject(GfxState *state) override { mark(PageList::Call::end_text, state); }
  void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY,
                CharCode code, int nBytes, const Unicode *u, int uLen) override;

  void beginForm(Ref id) override { form(PageList::Call::begin_form, id); }
  void endForm(Ref id) override { form(PageList::Call::end_form, id); }

  bool functionShadedFill(GfxState *state, GfxFunctionShading *shading) override;
  bool axialShadedFill(GfxState *state, GfxAxialShading *shading, double tMin, double tMax) override;
  bool radialShadedFill(GfxState *state, GfxRadialShading *shading, double tMin, double tMax) override;
  bool gouraudTriangleShadedFill(GfxState *, GfxGouraudTriangleShading *) override { return false; }

  // Everything else gives the list up; a transparency group is one,
  // where the strips' device may find it need not be.
  bool checkTransparencyGroup(GfxState *, bool) override { return true; }
  void updatePatternOpacity(GfxState *) override { give_up(); }
  void clearPatternOpacity(GfxState *) override { give_up(); }
  void updateFillColorStop(GfxState *, double) override { give_up(); }
  bool tilingPatternFill(GfxState *, Gfx *, Catalog *, GfxTilingPattern *, const double *, int, int, int, int, double,
                         double) override {
    return give_up(), true;
  }
  bool beginType3Char(GfxState *, double, double, double, double, CharCode, const Unicode *, int) override {
    return give_up(), true;
  }
  void endType3Char(GfxState *) override { give_up(); }
  void drawString(GfxState *, const GooString *) override { give_up(); }
  void drawImageMask(GfxState *, Object *, Stream *, int, int, bool, bool, bool) override { give_up(); }
  void setSoftMaskFromImageMask(GfxState *, Object *, Stream *, int, int, bool, bool, double *) override {
    give_up();
  }
  void unsetSoftMaskFromImageMask(GfxState *, double *) override { give_up(); }
  void drawImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, const int *, bool) override {
    give_up();
  }
  void drawMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int, int, bool,
                       bool) override {
    give_up();
  }
  void drawSoftMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int, int,
                           GfxImageColorMap *, bool) override {
    give_up();
  }
  void opiBegin(GfxState *, Dict *) override { give_up(); }
  void opiEnd(GfxState *, Dict *) override { give_up(); }
  void type3D0(GfxState *, double, double) override { give_up(); }
  void type3D1(GfxState *, double, double, double, double, double, double) override { give_up(); }
  void drawForm(Ref) override { give_up(); }
  void psXObject(Stream *, Stream *) override { give_up(); }
  void beginTransparencyGroup(GfxState *, const double *, GfxColorSpace *, bool, bool, bool) override { give_up(); }
  void endTransparencyGroup(GfxState *) override { give_up(); }
  void paintTransparencyGroup(GfxState *, const double *) override { give_up(); }
  void setSoftMask(GfxState *, const double *, bool, Function *, GfxColor *) override { give_up(); }

 private:
  using Call = PageList::Call;
  // What the list's state holds at this point of the page, for telling a
  // change from a value set again (see list_taker.cpp).
  struct Look;

  bool taking() const { return taking_ && !gaveUp_; }
  void give_up() { gaveUp_ = gaveUp_ || taking_; }
  // Counts `bytes` more held; false, the list given up, past its memory.
  bool grow(uint64_t bytes);
  void step(Call call, bool quiet, uint32_t more = 0);
  // Keeps a shading the device draws itself; true: the library has
  // nothing more to do with it.
  bool keep_shading(GfxState *state, GfxShading *shading, double tMin, double tMax);
  // Whether transfer functions are those the list keeps at `kept` (or
  // the page's first).
  bool same_transfer(Function **functions, uint32_t kept) const;
  // Whether the state's value of `field` differs from the list's.
  bool differs(Call field, GfxState *state);
  // Keeps the state's value of `field` as a step, quiet or not.
  void keep(Call field, GfxState *state, bool quiet);
  // A change the renderer tells its device of: kept where the value
  // changed, or the device was not told of it last.
  void update(Call field, GfxState *state);
  // A call kept every time, with the value it concerns.
  void mark(Call call, GfxState *state);
  // Keeps, as quiet steps, what the renderer changed without telling its
  // device (its matrix, rendering intent; the text's, with `text`) before
  // a mark is made under it.
  void catch_up(GfxState *state, bool text);
  void paint(Call call, GfxState *state);
  void form(Call call, Ref id);
  // The index of a colour space kept (shared where it is one kept before).
  uint32_t keep_space(GfxColorSpace *space);
  const GfxColorSpace *space_of(uint32_t index) const;
  // The path as it stands and the page rows a stroke or fill (`call`) of
  // it can reach, a path of many subpaths spread by the rows each reaches
  // (subpath_rows.hpp); the index of the path kept. `dashed`: the
  // renderer's dashes of a dashed stroke of it, kept in its place.
  uint32_t keep_path(GfxState *state, Call call, const GfxPath *dashed);
  uint32_t keep_numbers(std::initializer_list<double> numbers);

  PageList &list_;
  bool taking_ = false, gaveUp_ = false;
  uint64_t bytes_ = 0;
  std::vector<Look> looks_;  // the look, and those of the states saved
  // Makes the renderer's sums of a change of matrix.
  std::unique_ptr<GfxState> sums_;
  // The device's own colour spaces and profiles kept so far, by what they are.
  std::array<uint32_t, 3> deviceSpaces_;
  std::vector<std::pair<std::array<int, 3>, uint32_t>> profiles_;
};

}  // namespace melv::print
