// EngBitBlt and EngCopyBits: the target's visible rectangles row by row,
// each row read into pixel values, combined by the ROP evaluator and written
// back; plain copies and fills take shorter roads.
#include "bitblt.hpp"

#include <algorithm>
#include <cstring>

#include "brush.hpp"
#include "clip.hpp"
#include "device.hpp"
#include "device_draw.hpp"
#include "memory.hpp"
#include "pixels.hpp"
#include "rop.hpp"
#include "uniq.hpp"
#include "xlate.hpp"

namespace eng {

namespace {

// Per-thread count of DrvCopyBits calls the engine has made and that have not yet returned.
// call_driver_copy refuses any new call while this is above zero.
thread_local int driver_calls = 0;

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Scratch rows of one transfer, one value per pixel of the widest row.
struct Rows {
  // Each row holds one value per pixel of the widest row. The five are zeroed together, so a row
  // the ROP never reads is passed to rop_row as zeros. In a masked transfer, other holds the
  // foreground ROP's result until the mask picks between it and dest.
  Vec<uint32_t> pattern, source, dest, mask, other;
  // Succeeds only if all five rows are sized. On a false return, some rows may already be sized,
  // but the transfer then returns without drawing.
  bool allocate(size_t width) {
    return pattern.assign_zero(width) && source.assign_zero(width) && dest.assign_zero(width) &&
           mask.assign_zero(width) && other.assign_zero(width);
  }
};

// A transfer with its inputs placed: target pixel (x, y) reads the source
// view at (x + source_dx, y + source_dy) and the mask at (x + mask_dx,
// y + mask_dy); the area drawn keeps those inside their bitmaps.
struct Transfer {
  // The target pixel (x, y) maps to source (x + source_dx, y + source_dy) in the SourceView
  // bitmap's coordinates, not the caller's.
  SURFOBJ *target;
  const SURFOBJ *source;
  int64_t source_dx, source_dy;
  const SURFOBJ *mask;
  int64_t mask_dx, mask_dy;
  // Maps source pixel values to target values. bit_blt always sets it, even when there is no
  // source.
  const Conversion *conversion;
  Pattern *pattern;
  // fg is the low byte of the ROP4 and applies where the mask bit is 1. bg is the high byte and
  // applies where it is 0.
  uint8_t fg, bg;
};

// Whether a same-format SRCCOPY can move the bits as they are.
bool plain_copy(const Transfer &t) {
  // 0xCC is the ROP3 that takes the source as it is. Together with no mask, an identity conversion
  // and the same format, it lets copy_rows move bytes without reading pixel values.
  return t.mask == nullptr && t.fg == 0xCC && t.conversion->is_identity() &&
         t.source->iBitmapFormat == t.target->iBitmapFormat;
}

// Copies `count` bits from bit `from_bit` of `from` to bit `to_bit` of `to`
// (the most significant bit first), keeping the target's other bits; reads
// no source byte beyond the bits copied.
void copy_bits(const BYTE *from, size_t from_bit, BYTE *to, size_t to_bit, size_t count) {
  // From here on, the pointers address the byte that holds the first bit, and from_bit and to_bit
  // are offsets within that byte.
  from += from_bit / 8;
  to += to_bit / 8;
  from_bit %= 8;
  to_bit %= 8;
  size_t done = 0;
  // Byte by byte of the target: the bits [first, last) of each.
  for (size_t at = 0; done < count; ++at) {
    // Only the first target byte starts at to_bit. Example: to_bit 5 and count 10 give bits [5,8)
    // of byte 0, then bits [0,7) of byte 1.
    const size_t first = at == 0 ? to_bit : 0;
    const size_t last = std::min<size_t>(8, first + (count - done));
    // The source bit that lands on target bit first. shift is its position within its byte,
    // counting from the most significant bit.
    const size_t source_bit = from_bit + done;
    const size_t shift = source_bit % 8;
    const BYTE *byte = from + source_bit / 8;
    // first == 0 and last == 8 mean at least 8 bits remain, so whole is at least 1. Subtracting 1
    // from at allows for the loop's ++at.
    if (first == 0 && last == 8 && shift == 0) {
      // Whole aligned bytes: the rest of the run at once.
      const size_t whole = (count - done) / 8;
      std::memmove(to + at, byte, whole);
      done += whole * 8;
      at += whole - 1;
      continue;
    }
    // This brings the wanted source bits to the top of the byte. The next byte is read only when
    // the bits run past this one. Example: shift 6 with 7 bits wanted ORs in byte[1] >> 2.
    unsigned bits = static_cast<unsigned>(*byte) << shift;
    if (shift + (last - first) > 8) bits |= static_cast<unsigned>(byte[1]) >> (8 - shift);
    bits &= 0xFFu;
    // This selects bits [first, last) counting from the most significant bit. Example: first 2,
    // last 5 gives 0x3F & 0xF8 = 0x38.
    const auto mask = static_cast<BYTE>((0xFFu >> first) & (0xFFu << (8 - last)));
    to[at] = static_cast<BYTE>((to[at] & ~mask) | ((bits >> first) & mask));
    done += last - first;
  }
}

void copy_rows(const Transfer &t, const RECTL &r) {
  // plain_copy guarantees that source and target share this format, so one bit width serves both.
  const size_t bits = format_bits(t.target->iBitmapFormat);
  const size_t count = static_cast<size_t>(r.right - r.left) * bits;
  for (LONG y = r.top; y < r.bottom; ++y) {
    const BYTE *from = scan_line(t.source, static_cast<LONG>(y + t.source_dy));
    BYTE *to = scan_line(t.target, y);
    // The clipped area keeps the source column inside the source bitmap, so the sum is not
    // negative when cast. Example: 4bpp and r.left 3 give to_bit 12, which is byte 1, bit 4.
    const size_t from_bit = static_cast<size_t>(r.left + t.source_dx) * bits, to_bit = static_cast<size_t>(r.left) * bits;
    // At 8 or more bits per pixel every pixel starts on a byte, so whole bytes move. Below that, a
    // row can begin inside a byte and needs copy_bits.
    if (bits >= 8) std::memmove(to + to_bit / 8, from + from_bit / 8, count / 8);
    else copy_bits(from, from_bit, to, to_bit, count);
  }
}

// A ROP that reads neither source nor target, with a solid pattern, gives
// one value everywhere.
bool uniform(const Transfer &t) {
  // When this holds, every pixel of the area gets the same value.
  return t.mask == nullptr && !rop_uses_source(t.fg) && !rop_uses_dest(t.fg) &&
         (!rop_uses_pattern(t.fg) || t.pattern->solid());
}

void fill_rows(const Transfer &t, const RECTL &r) {
  // The single value is computed once by running the ROP on one pixel, with zeros for the source
  // and target it ignores. The pattern stays 0 only when the ROP does not read it.
  const uint32_t zero = 0, pattern = t.pattern->solid() ? t.pattern->value() : 0;
  uint32_t value;
  rop_row(t.fg, &pattern, &zero, &zero, &value, 1);
  for (LONG y = r.top; y < r.bottom; ++y) fill_pixels(t.target, r.left, y, r.right - r.left, value);
}

void combine_rows(const Transfer &t, const RECTL &r, Rows &rows) {
  const LONG width = r.right - r.left;
  const auto n = static_cast<size_t>(width);
  const bool masked = t.mask != nullptr;
  // In a masked transfer an input is read when either ROP needs it.
  const bool use_source = rop_uses_source(t.fg) || (masked && rop_uses_source(t.bg));
  const bool use_pattern = rop_uses_pattern(t.fg) || (masked && rop_uses_pattern(t.bg));
  const bool use_dest = rop_uses_dest(t.fg) || (masked && rop_uses_dest(t.bg));
  for (LONG y = r.top; y < r.bottom; ++y) {
    if (use_dest) read_pixels(t.target, r.left, y, width, rows.dest.data());
    if (use_source) {
      read_pixels(t.source, static_cast<LONG>(r.left + t.source_dx), static_cast<LONG>(y + t.source_dy), width,
                  rows.source.data());
      // Source values are converted to target values before the ROP combines them.
      t.conversion->apply(rows.source.data(), n);
    }
    if (use_pattern) t.pattern->row(r.left, y, width, rows.pattern.data());
    if (!masked) {
      rop_row(t.fg, rows.pattern.data(), rows.source.data(), rows.dest.data(), rows.dest.data(), n);
    } else {
      read_pixels(t.mask, static_cast<LONG>(r.left + t.mask_dx), static_cast<LONG>(y + t.mask_dy), width,
                  rows.mask.data());
      // The foreground result goes to other first, because the background ROP then overwrites dest
      // in place and the foreground ROP must still see the original target.
      rop_row(t.fg, rows.pattern.data(), rows.source.data(), rows.dest.data(), rows.other.data(), n);
      rop_row(t.bg, rows.pattern.data(), rows.source.data(), rows.dest.data(), rows.dest.data(), n);
      // A set mask bit takes the foreground result. A clear bit keeps the background result.
      for (size_t i = 0; i < n; ++i)
        if (rows.mask[i] != 0) rows.dest[i] = rows.other[i];
    }
    write_pixels(t.target, r.left, y, width, rows.dest.data());
  }
}

}  // namespace

bool SourceView::open(SURFOBJ *source, const RECTL &needed, bool copy) {
  // The source is checked before the empty test, so an unreadable source fails even when nothing
  // of it is needed.
  const RECTL part = intersect(needed, bounds_of(source));
  if (source->iType != STYPE_DEVICE && !is_drawable(source)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Returns true with bitmap_ still null, which empty() reports.
  if (is_empty(part)) return true;
  // A bitmap read directly keeps origin (0, 0), so the view uses the caller's source coordinates.
  if (source->iType != STYPE_DEVICE && !copy) {
    bitmap_ = source;
    return true;
  }
  const LONG width = part.right - part.left, height = part.bottom - part.top;
  // The copy has the size and format of the part only. Example: part {10, 20, 50, 30} gives a 40
  // by 10 copy.
  copy_.emplace(width, height, source->iBitmapFormat, false);
  if (!*copy_) return false;
  if (source->iType == STYPE_DEVICE) {
    RECTL whole{0, 0, width, height};
    POINTL from{part.left, part.top};
    // The device surface's driver fills the whole copy, starting from the part's top-left pixel.
    if (!call_driver_copy(source->hdev, copy_->get(), source, nullptr, nullptr, &whole, &from)) return false;
  } else {
    Vec<uint32_t> row;
    if (!row.assign_zero(static_cast<size_t>(width))) return false;
    for (LONG y = 0; y < height; ++y) {
      read_pixels(source, part.left, part.top + y, width, row.data());
      write_pixels(copy_->get(), 0, y, width, row.data());
    }
  }
  bitmap_ = copy_->get();
  // With this origin, source pixel (12, 25) of the example part reads copy pixel (2, 5).
  origin_ = POINTL{part.left, part.top};
  return true;
}

BOOL call_driver_copy(HDEV hdev, SURFOBJ *dest, SURFOBJ *source, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                      POINTL *pptlSrc) {
  const auto copy_bits =
      reinterpret_cast<PFN_DrvCopyBits>(reinterpret_cast<void (*)(void)>(device_function(hdev, INDEX_DrvCopyBits)));
  if (copy_bits == nullptr || driver_calls > 0) return invalid();
  ++driver_calls;
  // The count comes back down after any result, so a FALSE from the driver does not block later
  // calls.
  const BOOL done = copy_bits(dest, source, pco, pxlo, prclDest, pptlSrc);
  --driver_calls;
  return done;
}

BOOL bit_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo, const RECTL &target_rect,
             POINTL source_point, POINTL mask_point, BRUSHOBJ *pbo, POINTL brush_origin, ROP4 rop4) {
  if (!is_drawable(target)) return invalid();
  const RECTL asked = normalized(target_rect);
  RECTL area = intersect(asked, bounds_of(target));
  // When fg and bg are equal, one ROP3 covers every pixel and no mask is read. An unmasked DSTCOPY
  // leaves the target as it is, so the call returns before checking any other input.
  const auto fg = static_cast<uint8_t>(rop4 & 0xFF), bg = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  const bool masked = fg != bg;
  if (!masked && fg == ROP3_DSTCOPY) return TRUE;
  const bool use_source = rop_uses_source(fg) || (masked && rop_uses_source(bg));
  const bool use_pattern = rop_uses_pattern(fg) || (masked && rop_uses_pattern(bg));

  Transfer t{target, nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr, fg, bg};
  SourceView view;
  if (use_source) {
    if (source == nullptr) return invalid();
    // The offsets tie the source point to the top-left of the rectangle asked for, not the clipped
    // area. Example: asked.left -5 and source_point.x 0 give dx 5, so area x 0 reads source x 5.
    const int64_t dx = int64_t{source_point.x} - asked.left, dy = int64_t{source_point.y} - asked.top;
    const RECTL needed = shifted(area, dx, dy);
    // Pixels the transfer is about to overwrite are read from a copy.
    const bool overlaps = source == target && !is_empty(intersect(needed, area));
    if (!view.open(source, needed, overlaps)) return FALSE;
    if (view.empty()) return TRUE;
    t.source = view.bitmap();
    // The offsets are re-based onto the view's bitmap. The area then shrinks to where that bitmap
    // has pixels, so rows are never read past its edges.
    t.source_dx = dx - view.origin().x;
    t.source_dy = dy - view.origin().y;
    area = intersect(area, shifted(bounds_of(t.source), -t.source_dx, -t.source_dy));
  }
  if (masked) {
    if (!is_drawable(mask) || mask->iBitmapFormat != BMF_1BPP) return invalid();
    t.mask = mask;
    t.mask_dx = int64_t{mask_point.x} - asked.left;
    t.mask_dy = int64_t{mask_point.y} - asked.top;
    // The mask bounds clip the area as well, which keeps mask reads inside it.
    area = intersect(area, shifted(bounds_of(mask), -t.mask_dx, -t.mask_dy));
  }
  Pattern pattern;
  // The pattern is realised only when a ROP reads it, but t.pattern points to it either way.
  if (use_pattern && !pattern.realize(pbo, target->iBitmapFormat, brush_origin)) return FALSE;
  t.pattern = &pattern;
  const Conversion conversion(t.source == nullptr ? target->iBitmapFormat : t.source->iBitmapFormat,
                              target->iBitmapFormat, pxlo);
  t.conversion = &conversion;
  // An area clipped to nothing succeeds without drawing and leaves iUniq unchanged.
  if (is_empty(area)) return TRUE;

  Rows rows;
  const bool copy = use_source && plain_copy(t);
  const bool fill = uniform(t);
  // Only the combining path needs scratch rows. It gets one row the width of the area.
  if (!copy && !fill && !rows.allocate(static_cast<size_t>(area.right - area.left))) return FALSE;
  for_each_visible(pco, area, [&](const RECTL &r) {
    if (copy)
      copy_rows(t, r);
    else if (fill)
      fill_rows(t, r);
    else
      combine_rows(t, r, rows);
    return true;
  });
  // iUniq moves on only after a transfer that may have drawn.
  target->iUniq = next_uniq(target->iUniq);
  return TRUE;
}

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BOOL APIENTRY EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                                ROP4 rop4) {
  // The source point is required whenever either ROP reads the source. The other points, when
  // absent, become (0, 0).
  if (prclTrg == nullptr) return invalid();
  const auto fg = static_cast<uint8_t>(rop4 & 0xFF), bg = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  if ((rop_uses_source(fg) || rop_uses_source(bg)) && pptlSrc == nullptr) return invalid();
  const POINTL zero{0, 0};
  if (psoTrg != nullptr && psoTrg->iType == STYPE_DEVICE)
    return device_bit_blt(psoTrg, psoSrc, psoMask, pco, pxlo, *prclTrg, pptlSrc != nullptr ? *pptlSrc : zero,
                          pptlMask != nullptr ? *pptlMask : zero, pbo, pptlBrush != nullptr ? *pptlBrush : zero, rop4);
  return bit_blt(psoTrg, psoSrc, psoMask, pco, pxlo, *prclTrg, pptlSrc != nullptr ? *pptlSrc : zero,
                 pptlMask != nullptr ? *pptlMask : zero, pbo, pptlBrush != nullptr ? *pptlBrush : zero, rop4);
}

PLATAPI BOOL APIENTRY EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                                  POINTL *pptlSrc) {
  if (psoDest == nullptr || psoSrc == nullptr || prclDest == nullptr || pptlSrc == nullptr) return invalid();
  if (psoDest->iType == STYPE_DEVICE) {
    // A device target must hook DrvCopyBits. Otherwise the call is refused rather than drawn by
    // the engine.
    if ((PlatEngSurfaceHooks(psoDest) & HOOK_COPYBITS) == 0) return invalid();
    return call_driver_copy(psoDest->hdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  }
  // When a device surface is the source of a bitmap target, the source's driver does the copy.
  if (psoSrc->iType == STYPE_DEVICE)
    return call_driver_copy(psoSrc->hdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  return bit_blt(psoDest, psoSrc, nullptr, pco, pxlo, *prclDest, *pptlSrc, POINTL{0, 0}, nullptr, POINTL{0, 0},
                 ROP4_SRCCOPY);
}

}  // extern "C"
