// Drawing calls of the driver host: each call is kept as its own copy of
// what it draws with, so it can be drawn at once (device surface) or later
// on every band of a raster page.
#pragma once

#include <memory>
#include <vector>

#include "plat/driver_host.h"

namespace plathost {

using PFN_DrvStretchBltROP = BOOL(APIENTRY *)(SURFOBJ *, SURFOBJ *, SURFOBJ *, CLIPOBJ *, XLATEOBJ *, COLORADJUSTMENT *,
                                              POINTL *, RECTL *, RECTL *, POINTL *, ULONG, BRUSHOBJ *, ROP4);

// The entry points the host calls for drawing, by index.
struct DrawEntries {
  PFN_DrvFillPath fill_path = nullptr;
  PFN_DrvStrokePath stroke_path = nullptr;
  PFN_DrvStrokeAndFillPath stroke_and_fill_path = nullptr;
  PFN_DrvBitBlt bit_blt = nullptr;
  PFN_DrvStretchBlt stretch_blt = nullptr;
  PFN_DrvCopyBits copy_bits = nullptr;
  PFN_DrvStretchBltROP stretch_blt_rop = nullptr;
  PFN_DrvTextOut text_out = nullptr;
};

enum class CallKind { kFill, kStroke, kStrokeAndFill, kBitBlt, kStretchBlt, kCopyBits, kStretchBltROP, kText };

// The host's own top-down copy of a caller's engine bitmap.
class OwnedBitmap {
 public:
  OwnedBitmap() = default;
  ~OwnedBitmap();
  OwnedBitmap(const OwnedBitmap &) = delete;
  OwnedBitmap &operator=(const OwnedBitmap &) = delete;
  // False (the last error set) for a surface that is no engine bitmap or
  // memory that fails.
  bool copy(SURFOBJ *from);
  SURFOBJ *surface() const { return so_; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ *so_ = nullptr;
};

// A string of a text call: the host's font object (kept by the host's
// fonts, which outlive the page's calls), the codes and positions, and the
// rectangles painted with it.
struct TextRun {
  FONTOBJ *font = nullptr;
  std::vector<WCHAR> codes;
  std::vector<POINTL> positions;
  FLONG accel = 0;
  ULONG char_inc = 0;
  RECTL background{0, 0, 0, 0};
  bool has_opaque = false;
  RECTL opaque{0, 0, 0, 0};
  std::vector<RECTL> extras;  // ended by an empty rectangle
  STROBJ *string = nullptr;   // at the page's own positions
};

// A clip the calls of a page share while it stays the same (its id).
using SharedClip = std::shared_ptr<CLIPOBJ>;

// One drawing call with copies of its inputs, in page pixels.
class Call {
 public:
  Call() = default;
  ~Call();
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;

  // Copies what the caller gave; false with the last error set.
  bool take_path(PATHOBJ *ppo);
  // The clip is shared with the call before it, `last`, when it has the
  // same id (so the same pixels); else copied, and kept as `last`.
  bool take_clip(CLIPOBJ *pco, SharedClip &last);
  bool take_pen(const LINEATTRS *plineattrs, const XFORML *pxform);
  // A call drawn at once (not `kept` for bands) reads a caller's top-down
  // bitmap of the usual row size in place: the caller's lives for the call,
  // and a copy of a page-sized scan costs more than drawing it.
  bool take_source(SURFOBJ *psoSrc, HPALETTE hpalSrc, HPALETTE hpalDevice, bool kept);
  bool take_mask(SURFOBJ *psoMask, const POINTL *pptlMask, bool kept);
  // Copies a string in a font of the host's; false with the last error set
  // (ERROR_INVALID_PARAMETER for what the engine refuses).
  bool take_text(FONTOBJ *font, const PLATHOSTTEXT &text);

  // Draws the call on a surface with every page position moved by (dx,
  // dy): a band whose origin on the page is (-dx, -dy).
  BOOL draw(SURFOBJ *target, const DrawEntries &entries, LONG dx, LONG dy) const;
  // Draws the call unmoved for the last time: its path is handed over as it
  // is, not copied again, as nothing draws it after (what the driver does
  // to it reaches no one).
  BOOL draw_last(SURFOBJ *target, const DrawEntries &entries);

  CallKind kind = CallKind::kFill;
  bool has_brush = false, has_fill = false;
  PLATHOSTBRUSH brush{}, fill{};
  SURFOBJ *brush_pattern = nullptr, *fill_pattern = nullptr;  // the host's copies, for pattern brushes
  MIX mix = 0;
  FLONG options = 0;
  ROP4 rop4 = 0;
  ULONG mode = 0;
  RECTL dest{0, 0, 0, 0}, source_rect{0, 0, 0, 0};
  POINTL source_point{0, 0};

 private:
  BOOL draw_path(SURFOBJ *target, const DrawEntries &entries, PATHOBJ *path, CLIPOBJ *clip, LONG dx, LONG dy) const;
  BOOL draw_blit(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, LONG dx, LONG dy) const;
  BOOL draw_text(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, LONG dx, LONG dy) const;
  BOOL draw_copy_or_stretch_rop(SURFOBJ *target, const DrawEntries &entries, CLIPOBJ *clip, BRUSHOBJ *engine_brush,
                                LONG dx, LONG dy) const;

  PATHOBJ *path_ = nullptr;
  SharedClip clip_;
  bool has_pen_ = false, has_xform_ = false;
  LINEATTRS pen_{};
  std::vector<FLOAT_LONG> style_;
  XFORML xform_{};
  OwnedBitmap source_, mask_;
  SURFOBJ *source_so_ = nullptr;
  SURFOBJ *mask_so_ = nullptr;
  POINTL mask_point_{0, 0};
  XLATEOBJ *xlate_ = nullptr;
  std::unique_ptr<TextRun> text_;
};

using CallPtr = std::unique_ptr<Call>;

}  // namespace plathost
