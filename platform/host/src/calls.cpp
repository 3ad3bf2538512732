// Drawing calls of the driver host: copies of their inputs, and drawing
// them on a surface moved by a band's origin, through the driver's hooked
// entry point or the engine.
#include "calls.hpp"

#include <algorithm>
#include <cstdint>

#include "plat/errors.h"

namespace plathost {

namespace {

// Engine objects of one drawing, freed when it ends.
struct Scoped {
  // Each field stays null unless this drawing makes that object; the destructor passes every field
  // to its delete call, so objects made before an early FALSE return are still deleted.
  PATHOBJ *path = nullptr;
  CLIPOBJ *clip = nullptr;
  BRUSHOBJ *brush = nullptr, *fill = nullptr;
  XFORMOBJ *xform = nullptr;
  ~Scoped() {
    EngDeletePath(path);
    EngDeleteClip(clip);
    PlatEngDeleteBrush(brush);
    PlatEngDeleteBrush(fill);
    PlatEngDeleteXform(xform);
  }
};

// A brush of the description for drawing on target.
BRUSHOBJ *make_brush(SURFOBJ *target, const PLATHOSTBRUSH &brush, SURFOBJ *pattern_bitmap) {
  // A pattern brush is built from pattern_bitmap and then bound to the target; if binding fails,
  // the new brush is deleted and null comes back, as it does when creation itself fails.
  if (brush.iStyle == PLATHOST_BRUSH_PATTERN) {
    BRUSHOBJ *pattern = PlatEngCreateBrush(BRUSHOBJ_PATTERN, pattern_bitmap, nullptr, 0);
    if (pattern != nullptr && !PlatEngSetBrushTarget(pattern, target)) {
      PlatEngDeleteBrush(pattern);
      return nullptr;
    }
    return pattern;
  }
  // Any iStyle other than PATTERN or HATCH is drawn as a solid brush of rgb.
  if (brush.iStyle == PLATHOST_BRUSH_HATCH)
    return PlatEngCreateHatchBrush(target, brush.iHatch, brush.rgb, brush.rgbBack, 0);
  return PlatEngCreateSolidBrush(target, brush.rgb, 0);
}

// Whether the surface hooks the call and the driver has its entry point.
template <typename Entry>
bool hooked(SURFOBJ *target, FLONG hook, Entry entry) {
  // Both conditions are needed: a hook bit without an entry point, or an entry point the surface
  // does not hook, sends the caller to the engine's Eng* function.
  return entry != nullptr && (PlatEngSurfaceHooks(target) & hook) != 0;
}

// A path entry's answer as success or failure: DDI_ERROR is a failure with
// the driver's last error.
BOOL path_answer(BOOL answer) { return static_cast<ULONG>(answer) == DDI_ERROR ? FALSE : answer; }

// The sum is taken in 64 bits and clamped to the LONG range rather than wrapping: v = INT32_MAX -
// 5 with d = 10 gives INT32_MAX.
LONG moved(LONG v, LONG d) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

// Each edge is moved and clamped on its own, so a rectangle near the range limit can collapse to
// zero width or height.
RECTL moved(const RECTL &r, LONG dx, LONG dy) {
  return RECTL{moved(r.left, dx), moved(r.top, dy), moved(r.right, dx), moved(r.bottom, dy)};
}

// Whether a bitmap is as the host's own copy of it would be (an engine
// bitmap, top down, rows of the size a new one gets), so that a call may
// read it in place.
bool as_copied(const SURFOBJ *from) {
  // Only a plain engine bitmap with positive stride and width and a format listed below can
  // qualify; any other format is always copied.
  if (from == nullptr || from->iType != STYPE_BITMAP || from->lDelta <= 0 || from->sizlBitmap.cx <= 0) return false;
  ULONG bits = 0;
  switch (from->iBitmapFormat) {
    case BMF_1BPP: bits = 1; break;
    case BMF_4BPP: bits = 4; break;
    case BMF_8BPP: bits = 8; break;
    case BMF_16BPP: bits = 16; break;
    case BMF_24BPP: bits = 24; break;
    case BMF_32BPP: bits = 32; break;
    default: return false;
  }
  // Rows are padded to whole 32-bit words: 24 bpp with cx = 10 is 240 bits, (240 + 31) / 32 * 4 =
  // 32 bytes; 1 bpp with cx = 33 gives 8 bytes.
  const uint64_t row = (uint64_t{bits} * static_cast<uint64_t>(from->sizlBitmap.cx) + 31) / 32 * 4;
  return static_cast<uint64_t>(from->lDelta) == row;
}

}  // namespace

// The surface is unlocked before its handle is deleted; either may be null after a copy that
// failed partway.
OwnedBitmap::~OwnedBitmap() {
  if (so_ != nullptr) EngUnlockSurface(so_);
  if (handle_ != nullptr) EngDeleteSurface(handle_);
}

// The copy has the source's size and format, top down and not zeroed, because the unclipped,
// untranslated EngCopyBits below overwrites every pixel.
bool OwnedBitmap::copy(SURFOBJ *from) {
  if (from == nullptr || from->iType != STYPE_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  handle_ = reinterpret_cast<HSURF>(
      EngCreateBitmap(from->sizlBitmap, 0, from->iBitmapFormat, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  // On failure handle_ or so_ may already be set; the destructor releases whatever was made.
  if (handle_ == nullptr || (so_ = EngLockSurface(handle_)) == nullptr) return false;
  RECTL whole{0, 0, from->sizlBitmap.cx, from->sizlBitmap.cy};
  POINTL zero{0, 0};
  return EngCopyBits(so_, from, nullptr, nullptr, &whole, &zero) != FALSE;
}

// The string exists only for text calls, so it is deleted only when a text run was taken.
Call::~Call() {
  if (text_ != nullptr) PlatEngDeleteString(text_->string);
  EngDeletePath(path_);
  PlatEngDeleteXlate(xlate_);
}

bool Call::take_path(PATHOBJ *ppo) {
  path_ = PlatEngCopyPath(ppo, 0, 0);
  return path_ != nullptr;
}

// A null or trivial clip leaves clip_ empty, so drawing passes no clip; a clip with the same
// nonzero iUniq as the last one taken shares that copy, while iUniq 0 is never matched.
bool Call::take_clip(CLIPOBJ *pco, SharedClip &last) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return true;
  if (last && pco->iUniq != 0 && last->iUniq == pco->iUniq) {
    clip_ = last;
    return true;
  }
  CLIPOBJ *copy = EngCreateClip();
  if (copy == nullptr) return false;
  // Owned from here with EngDeleteClip as deleter, so the copy is freed if copying fails below.
  SharedClip kept(copy, EngDeleteClip);
  // An unmoved copy keeps the clip's id.
  if (!PlatEngCopyClip(copy, pco, 0, 0)) return false;
  // The call and the shared last-clip slot now both hold this copy.
  clip_ = last = std::move(kept);
  return true;
}

bool Call::take_pen(const LINEATTRS *plineattrs, const XFORML *pxform) {
  if (plineattrs == nullptr || (plineattrs->cstyle != 0 && plineattrs->pstyle == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  has_pen_ = true;
  pen_ = *plineattrs;
  style_.assign(plineattrs->pstyle, plineattrs->pstyle + plineattrs->cstyle);
  pen_.pstyle = nullptr;
  if (pxform != nullptr) {
    has_xform_ = true;
    xform_ = *pxform;
  }
  return true;
}

// kept forces a private copy; otherwise a source laid out as a copy would be is read in place. A
// translation is made only when both palettes are given, else xlate_ stays null.
bool Call::take_source(SURFOBJ *psoSrc, HPALETTE hpalSrc, HPALETTE hpalDevice, bool kept) {
  if (psoSrc == nullptr) return true;
  if (!kept && as_copied(psoSrc)) {
    source_so_ = psoSrc;
  } else {
    if (!source_.copy(psoSrc)) return false;
    source_so_ = source_.surface();
  }
  if (hpalSrc != nullptr && hpalDevice != nullptr) {
    xlate_ = PlatEngCreateXlate(hpalSrc, hpalDevice, 0);
    if (xlate_ == nullptr) return false;
  }
  return true;
}

// A mask must be one bit per pixel and come with its start point; otherwise the call fails with
// ERROR_INVALID_PARAMETER.
bool Call::take_mask(SURFOBJ *psoMask, const POINTL *pptlMask, bool kept) {
  if (psoMask == nullptr) return true;
  if (pptlMask == nullptr || psoMask->iBitmapFormat != BMF_1BPP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  mask_point_ = *pptlMask;
  if (!kept && as_copied(psoMask)) {
    mask_so_ = psoMask;
    return true;
  }
  if (!mask_.copy(psoMask)) return false;
  mask_so_ = mask_.surface();
  return true;
}

BOOL Call::draw(SURFOBJ *target, const DrawEntries &entries, LONG dx, LONG dy) const {
  Scoped objects;
  // Unmoved, the call's own clip serves (the driver keeps what it sent
  // under its id); moved onto a band, a copy.
  CLIPOBJ *clip = clip_.get();
  // On a band the clip is copied moved by (dx, dy); the stored clip itself is never changed.
  if (clip_ != nullptr && (dx != 0 || dy != 0)) {
    clip = objects.clip = EngCreateClip();
    if (objects.clip == nullptr || !PlatEngCopyClip(objects.clip, clip_.get(), dx, dy)) return FALSE;
  }
  // Text and transfers take the clip only; path calls, below, also get a freshly moved path.
  if (kind == CallKind::kText) return draw_text(target, entries, clip, dx, dy);
  if (kind == CallKind::kBitBlt || kind == CallKind::kStretchBlt || kind == CallKind::kCopyBits ||
      kind == CallKind::kStretchBltROP)
    return draw_blit(target, entries, clip, dx, dy);
  // Every band gets its own copy: the driver may change the path it is
  // handed.
  objects.path = PlatEngCopyPath(path_, dx, dy);
  if (objects.path == nullptr) return FALSE;
  return draw_path(target, entries, objects.path, clip, dx, dy);
}

// Path calls here receive path_ itself, not a copy, so changes the driver makes to it stay in the
// call; other kinds go through draw unmoved.
BOOL Call::draw_last(SURFOBJ *target, const DrawEntries &entries) {
  if (path_ == nullptr) return draw(target, entries, 0, 0);
  return draw_path(target, entries, path_, clip_.get(), 0, 0);
}

BOOL Call::draw_path(SURFOBJ *target, const DrawEntries &entries, PATHOBJ *path, CLIPOBJ *clip, LONG dx,
                     LONG dy) const {
  Scoped objects;
  // Brush, fill and transform are each made only when the call has one; any failure returns FALSE
  // and Scoped deletes what was already made.
  if (has_brush && (objects.brush = make_brush(target, brush, brush_pattern)) == nullptr) return FALSE;
  if (has_fill && (objects.fill = make_brush(target, fill, fill_pattern)) == nullptr) return FALSE;
  if (has_xform_ && (objects.xform = PlatEngCreateXform(&xform_)) == nullptr) return FALSE;
  // Patterns and dithers stay aligned on the page.
  POINTL origin{dx, dy};
  LINEATTRS pen = pen_;
  // An empty style list is passed as a null pstyle.
  pen.pstyle = style_.empty() ? nullptr : const_cast<FLOAT_LONG *>(style_.data());
  switch (kind) {
    case CallKind::kFill:
      // Only the driver's answers go through path_answer; the engine's results are returned as
      // they are.
      if (hooked(target, HOOK_FILLPATH, entries.fill_path))
        return path_answer(entries.fill_path(target, path, clip, objects.brush, &origin, mix, options));
      return EngFillPath(target, path, clip, objects.brush, &origin, mix, options);
    case CallKind::kStroke:
      if (hooked(target, HOOK_STROKEPATH, entries.stroke_path))
        return path_answer(entries.stroke_path(target, path, clip, objects.xform, objects.brush, &origin, &pen, mix));
      return EngStrokePath(target, path, clip, objects.xform, objects.brush, &origin, &pen, mix);
    // Every path kind other than fill and stroke is drawn as stroke-and-fill.
    default:
      if (hooked(target, HOOK_STROKEANDFILLPATH, entries.stroke_and_fill_path))
        return path_answer(entries.stroke_and_fill_path(target, path, clip, objects.xform, objects.brush, &pen,
                                                        objects.fill, &origin, mix, options));
      return EngStrokeAndFillPath(target, path, clip, objects.xform, objects.brush, &pen, objects.fill, &origin, mix,
                                  options);
  }
}

BOOL Call::draw_blit(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, LONG dx, LONG dy) const {
  Scoped objects;
  if (has_brush && (objects.brush = make_brush(target, brush, brush_pattern)) == nullptr) return FALSE;
  // CopyBits and StretchBltROP are handled separately, with the brush already made for
  // StretchBltROP.
  if (kind == CallKind::kCopyBits || kind == CallKind::kStretchBltROP)
    return draw_copy_or_stretch_rop(target, entries, clip, objects.brush, dx, dy);
  RECTL rect = moved(dest, dx, dy);
  POINTL origin{dx, dy};
  if (kind == CallKind::kBitBlt) {
    POINTL from = source_point;
    POINTL mask_from = mask_point_;
    // Without a mask the mask point is passed as null rather than the stored zero point.
    POINTL *mask_at = mask_so_ != nullptr ? &mask_from : nullptr;
    if (hooked(target, HOOK_BITBLT, entries.bit_blt))
      return entries.bit_blt(target, source_so_, mask_so_, clip, xlate_, &rect, &from, mask_at, objects.brush, &origin,
                             rop4);
    return EngBitBlt(target, source_so_, mask_so_, clip, xlate_, &rect, &from, mask_at, objects.brush, &origin, rop4);
  }
  // StretchBlt takes no mask, mask point or colour adjustment; the band offset goes as its
  // halftone origin.
  RECTL from = source_rect;
  if (hooked(target, HOOK_STRETCHBLT, entries.stretch_blt))
    return entries.stretch_blt(target, source_so_, nullptr, clip, xlate_, nullptr, &origin, &rect, &from, nullptr,
                               mode);
  return EngStretchBlt(target, source_so_, nullptr, clip, xlate_, nullptr, &origin, &rect, &from, nullptr, mode);
}

bool Call::take_text(FONTOBJ *font, const PLATHOSTTEXT &text) {
  if (text.cGlyphs != 0 && (text.pwszCodes == nullptr || text.pptlPositions == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Positions stay well within 28.4 fixed point on every band.
  constexpr LONG kReach = LONG{1} << 26;
  for (ULONG k = 0; k < text.cGlyphs; ++k) {
    const POINTL &p = text.pptlPositions[k];
    if (p.x <= -kReach || p.x >= kReach || p.y <= -kReach || p.y >= kReach) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  auto run = std::make_unique<TextRun>();
  run->font = font;
  run->codes.assign(text.pwszCodes, text.pwszCodes + text.cGlyphs);
  run->positions.assign(text.pptlPositions, text.pptlPositions + text.cGlyphs);
  run->accel = text.flAccel;
  run->char_inc = text.ulCharInc;
  run->has_opaque = text.prclOpaque != nullptr;
  if (run->has_opaque) run->opaque = *text.prclOpaque;
  // Failing here discards the partly filled run, as it is still a local unique pointer.
  if (text.cExtra != 0 && text.prclExtra == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (ULONG i = 0; i < text.cExtra; ++i) {
    const RECTL &r = text.prclExtra[i];
    // An empty rectangle would end the list early: it draws nothing anyway.
    if (r.left != r.right && r.top != r.bottom) run->extras.push_back(r);
  }
  // A zero rectangle ends the extra-rectangle list handed to the driver or engine.
  run->extras.push_back(RECTL{0, 0, 0, 0});
  run->string = PlatEngCreateString(font, text.cGlyphs, run->codes.data(), run->positions.data(), run->accel,
                                    run->char_inc, nullptr);
  if (run->string == nullptr) return false;
  // The string's background is kept so band copies can be rebuilt with it moved.
  run->background = run->string->rclBkGround;
  text_ = std::move(run);
  return true;
}

BOOL Call::draw_text(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, LONG dx, LONG dy) const {
  Scoped objects;
  // The foreground brush is always made for text, whatever has_brush holds; the fill is the opaque
  // brush.
  if ((objects.brush = make_brush(target, brush, brush_pattern)) == nullptr) return FALSE;
  if (has_fill && (objects.fill = make_brush(target, fill, fill_pattern)) == nullptr) return FALSE;
  const TextRun &run = *text_;
  // On a band the string is made again at its positions there.
  STROBJ *string = run.string;
  if (dx != 0 || dy != 0) {
    std::vector<POINTL> at(run.positions);
    for (POINTL &p : at) p = POINTL{p.x + dx, p.y + dy};
    const RECTL background = moved(run.background, dx, dy);
    string = PlatEngCreateString(run.font, static_cast<ULONG>(at.size()), run.codes.data(), at.data(), run.accel,
                                 run.char_inc, &background);
    if (string == nullptr) return FALSE;
  }
  std::vector<RECTL> extras(run.extras);
  // The last rectangle is the zero terminator, so it is left unmoved to keep ending the list.
  for (size_t i = 0; i + 1 < extras.size(); ++i) extras[i] = moved(extras[i], dx, dy);
  RECTL opaque = moved(run.opaque, dx, dy);
  RECTL *opaque_at = run.has_opaque ? &opaque : nullptr;
  POINTL origin{dx, dy};
  // The unmoved string is reused on each draw, so its glyph enumeration must be restarted before
  // it is handed on.
  STROBJ_vEnumStart(string);
  const BOOL drawn =
      hooked(target, HOOK_TEXTOUT, entries.text_out)
          ? entries.text_out(target, string, run.font, clip, extras.data(), opaque_at, objects.brush, objects.fill,
                             &origin, mix)
          : EngTextOut(target, string, run.font, clip, extras.data(), opaque_at, objects.brush, objects.fill, &origin,
                       mix);
  // Only a string made for this band is deleted; the run's own string lives as long as the call.
  if (string != run.string) PlatEngDeleteString(string);
  return drawn;
}

// CopyBits takes no brush, mask or origin; StretchBltROP passes the brush made by draw_blit, the
// mask when present, and the band offset as halftone origin.
BOOL Call::draw_copy_or_stretch_rop(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, BRUSHOBJ *engine_brush,
                                    LONG dx, LONG dy) const {
  RECTL rect = moved(dest, dx, dy);
  if (kind == CallKind::kCopyBits) {
    POINTL from = source_point;
    if (hooked(target, HOOK_COPYBITS, entries.copy_bits))
      return entries.copy_bits(target, source_so_, clip, xlate_, &rect, &from);
    return EngCopyBits(target, source_so_, clip, xlate_, &rect, &from);
  }
  RECTL from = source_rect;
  POINTL origin{dx, dy};
  POINTL mask_from = mask_point_;
  POINTL *mask_at = mask_so_ != nullptr ? &mask_from : nullptr;
  if (hooked(target, HOOK_STRETCHBLTROP, entries.stretch_blt_rop))
    return entries.stretch_blt_rop(target, source_so_, mask_so_, clip, xlate_, nullptr, &origin, &rect, &from, mask_at,
                                   mode, engine_brush, rop4);
  return EngStretchBltROP(target, source_so_, mask_so_, clip, xlate_, nullptr, &origin, &rect, &from, mask_at, mode,
                          engine_brush, rop4);
}

}  // namespace plathost
