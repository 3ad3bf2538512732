// EngStretchBlt and EngStretchBltROP. The visible part of the target is
// built strip by strip in a bitmap of the target's format (and the mask in a
// one-bit strip), sampled or averaged from the source, and each strip then
// goes through the bit-block transfer with the call's ROP4.
#include <algorithm>

#include "bitblt.hpp"
#include "device.hpp"
#include "device_draw.hpp"
#include "halftone.hpp"
#include "levels.hpp"
#include "memory.hpp"
#include "pixels.hpp"
#include "xlate.hpp"

namespace eng {

namespace {

// No strip bitmap holds more than this, unless one row does.
constexpr uint64_t kStripBytes = 1u << 20;

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// One direction of the mapping from target positions (0-based in the target
// rectangle) to source coordinates.
struct Axis {
  LONG source_start;
  LONG source_length;
  LONG target_length;
  bool mirrored;

  // The source coordinate under the centre of target position i.
  LONG centre(LONG i) const {
    int64_t s = (2 * int64_t{i} + 1) * source_length / (2 * int64_t{target_length});
    if (mirrored) s = source_length - 1 - s;
    return source_start + static_cast<LONG>(s);
  }
  // The source span [first, last) that target position i covers.
  void span(LONG i, LONG &first, LONG &last) const {
    int64_t a = int64_t{i} * source_length / target_length;
    int64_t b = ((int64_t{i} + 1) * source_length + target_length - 1) / target_length;
    if (b <= a) b = a + 1;
    if (mirrored) {
      const int64_t flipped = source_length - b;
      b = source_length - a;
      a = flipped;
    }
    first = source_start + static_cast<LONG>(a);
    last = source_start + static_cast<LONG>(b);
  }
};

// The dither cell of a device's halftone: the thread's last one, kept, as
// a page's bands all ask for the same.
const DitherCell &cell_of(HDEV hdev) {
  thread_local DitherCell last(8);
  const LONG side = device_halftone_cell(hdev);
  if (last.width() != std::clamp<LONG>(side, 2, 16) || last.height() != last.width()) last = DitherCell(side);
  return last;
}

LONG clamp_to(int64_t v, LONG size) { return static_cast<LONG>(std::clamp<int64_t>(v, 0, size - 1)); }

// Everything one stretch needs, placed.
struct Stretch {
  SURFOBJ *target;
  RECTL target_rect;  // normalised
  RECTL visible;      // the part of it that can change
  Axis x, y;
  SURFOBJ *source;    // the source view's bitmap
  POINTL source_origin;
  const SURFOBJ *mask;
  int64_t mask_dx, mask_dy;  // mask pixel = source pixel + shift
  XLATEOBJ *xlate;
  bool halftone;
  POINTL halftone_origin;
};

// Fills a strip (when given) and a mask strip (when given) by nearest-pixel
// sampling: target rows [top, top + rows).
bool sample_strip(const Stretch &s, LONG top, LONG rows, SURFOBJ *strip, SURFOBJ *mask_strip) {
  const LONG width = s.visible.right - s.visible.left;
  const LONG source_width = s.source->sizlBitmap.cx;
  const Conversion conversion(s.source->iBitmapFormat, s.target->iBitmapFormat, s.xlate);
  Vec<uint32_t> source_row, out, mask_row;
  Vec<LONG> columns;
  if (!source_row.assign_zero(static_cast<size_t>(source_width)) || !out.assign_zero(static_cast<size_t>(width)) ||
      !columns.assign_zero(static_cast<size_t>(width)))
    return false;
  for (LONG i = 0; i < width; ++i) columns[static_cast<size_t>(i)] = s.x.centre(s.visible.left + i - s.target_rect.left);
  LONG loaded = -1;
  for (LONG row = 0; row < rows; ++row) {
    const LONG sy = s.y.centre(top + row - s.target_rect.top);
    const LONG vy = clamp_to(int64_t{sy} - s.source_origin.y, s.source->sizlBitmap.cy);
    if (strip != nullptr) {
      if (vy != loaded) {
        read_pixels(s.source, 0, vy, source_width, source_row.data());
        conversion.apply(source_row.data(), static_cast<size_t>(source_width));
        loaded = vy;
      }
      for (LONG i = 0; i < width; ++i)
        out[static_cast<size_t>(i)] = source_row[static_cast<size_t>(
            clamp_to(int64_t{columns[static_cast<size_t>(i)]} - s.source_origin.x, source_width))];
      write_pixels(strip, 0, row, width, out.data());
    }
    if (mask_strip == nullptr) continue;
    const LONG my = clamp_to(sy + s.mask_dy, s.mask->sizlBitmap.cy);
    for (LONG i = 0; i < width; ++i) {
      uint32_t bit;
      read_pixels(s.mask, clamp_to(columns[static_cast<size_t>(i)] + s.mask_dx, s.mask->sizlBitmap.cx), my, 1, &bit);
      out[static_cast<size_t>(i)] = bit;
    }
    write_pixels(mask_strip, 0, row, width, out.data());
  }
  return true;
}

// Dithers a one-bit strip from a source read one to one, whole rows at a
// time: each row as levels, compared with the cell's thresholds laid along
// the row. False when the source rows do not lie inside the source (its
// edge pixels then repeat, as averaging reads them) or out of memory.
bool dither_strip_rows(const Stretch &s, LONG top, LONG rows, SURFOBJ *strip, const SourceColours &colour_of,
                       uint32_t white, uint32_t black, bool &done) {
  done = false;
  const LONG width = s.visible.right - s.visible.left;
  LONG x0, x1;
  s.x.span(s.visible.left - s.target_rect.left, x0, x1);
  const int64_t first = int64_t{x0} - s.source_origin.x;
  if (first < 0 || first + width > s.source->sizlBitmap.cx) return true;
  const auto n = static_cast<size_t>(width);
  const DitherRows thresholds(cell_of(s.target->hdev), s.visible.left, s.halftone_origin);
  Vec<uint8_t> levels;
  Vec<uint32_t> values;
  if (!levels.assign_zero(n) || !values.assign_zero(n)) return false;
  const LevelReader reader(colour_of, s.source);
  const OneBitValues one_bit(white, black);
  for (LONG row = 0; row < rows; ++row) {
    const LONG ty = top + row;
    LONG y0, y1;
    s.y.span(ty - s.target_rect.top, y0, y1);
    const LONG sy = clamp_to(int64_t{y0} - s.source_origin.y, s.source->sizlBitmap.cy);
    BYTE *bits = scan_line(strip, row);
    if (reader.dither(static_cast<LONG>(first), sy, width, thresholds.row(ty), one_bit, bits)) continue;
    reader.read(static_cast<LONG>(first), sy, width, levels.data(), values.data());
    dither_row(levels.data(), thresholds.row(ty), n, one_bit, bits);
  }
  done = true;
  return true;
}

// Fills a strip with the average colour of the source area under each target
// pixel, dithered for a one-bit target.
bool average_strip(const Stretch &s, LONG top, LONG rows, SURFOBJ *strip) {
  const SourceColours colour_of(s.xlate, s.source->iBitmapFormat);
  const TargetValues value_of(s.xlate, s.target->iBitmapFormat);
  const bool dither = s.target->iBitmapFormat == BMF_1BPP;
  const uint32_t black = value_of(Rgb{0, 0, 0}) & 1u, white = value_of(Rgb{255, 255, 255}) & 1u;
  // Each target pixel over one source pixel (a page's image halftoned at
  // its own size): its colour is the average, read without the sums, and a
  // one-bit target takes whole dithered rows.
  const bool one_to_one = !s.x.mirrored && !s.y.mirrored && s.x.source_length == s.x.target_length &&
                          s.y.source_length == s.y.target_length;
  if (one_to_one && dither) {
    bool done = false;
    if (!dither_strip_rows(s, top, rows, strip, colour_of, white, black, done)) return false;
    if (done) return true;
  }
  const LONG width = s.visible.right - s.visible.left;
  const LONG source_width = s.source->sizlBitmap.cx;
  const auto n = static_cast<size_t>(width);
  Vec<uint32_t> source_row, out;
  Vec<LONG> first, last;
  Vec<uint64_t> sums;
  if (!source_row.assign_zero(static_cast<size_t>(source_width)) || !out.assign_zero(n) || !first.assign_zero(n) ||
      !last.assign_zero(n) || !sums.assign_zero(n * 3))
    return false;
  for (size_t i = 0; i < n; ++i) s.x.span(s.visible.left + static_cast<LONG>(i) - s.target_rect.left, first[i], last[i]);
  const DitherCell &cell = cell_of(s.target->hdev);
  for (LONG row = 0; row < rows; ++row) {
    const LONG ty = top + row;
    LONG y0, y1;
    s.y.span(ty - s.target_rect.top, y0, y1);
    if (one_to_one) {
      read_pixels(s.source, 0, clamp_to(int64_t{y0} - s.source_origin.y, s.source->sizlBitmap.cy), source_width,
                  source_row.data());
      const uint32_t *pixels = source_row.data();
      const LONG *from = first.data();
      uint32_t *target = out.data();
      for (size_t i = 0; i < n; ++i) {
        const Rgb c = colour_of(pixels[clamp_to(int64_t{from[i]} - s.source_origin.x, source_width)]);
        if (!dither) {
          target[i] = value_of(c);
          continue;
        }
        const LONG tx = s.visible.left + static_cast<LONG>(i);
        target[i] = cell.white(tx - s.halftone_origin.x, ty - s.halftone_origin.y, luminance(c)) ? white : black;
      }
      write_pixels(strip, 0, row, width, out.data());
      continue;
    }
    std::fill_n(sums.data(), n * 3, uint64_t{0});
    for (LONG sy = y0; sy < y1; ++sy) {
      read_pixels(s.source, 0, clamp_to(int64_t{sy} - s.source_origin.y, s.source->sizlBitmap.cy), source_width,
                  source_row.data());
      for (size_t i = 0; i < n; ++i) {
        for (LONG sx = first[i]; sx < last[i]; ++sx) {
          const Rgb c = colour_of(source_row[static_cast<size_t>(clamp_to(int64_t{sx} - s.source_origin.x, source_width))]);
          sums[i * 3] += c.r;
          sums[i * 3 + 1] += c.g;
          sums[i * 3 + 2] += c.b;
        }
      }
    }
    for (size_t i = 0; i < n; ++i) {
      const uint64_t count = static_cast<uint64_t>(last[i] - first[i]) * static_cast<uint64_t>(y1 - y0);
      const Rgb average{static_cast<uint8_t>((sums[i * 3] + count / 2) / count),
                        static_cast<uint8_t>((sums[i * 3 + 1] + count / 2) / count),
                        static_cast<uint8_t>((sums[i * 3 + 2] + count / 2) / count)};
      if (dither) {
        const LONG tx = s.visible.left + static_cast<LONG>(i);
        out[i] = cell.white(tx - s.halftone_origin.x, ty - s.halftone_origin.y, luminance(average)) ? white : black;
      } else {
        out[i] = value_of(average);
      }
    }
    write_pixels(strip, 0, row, width, out.data());
  }
  return true;
}

BOOL stretch_blt(SURFOBJ *target, SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                 POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG mode, BRUSHOBJ *pbo,
                 ROP4 rop4) {
  if (!is_drawable(target) || source == nullptr || prclDest == nullptr || prclSrc == nullptr || mode == 0 ||
      mode > MAXSTRETCHBLTMODE)
    return invalid();
  if (mask != nullptr && (!is_drawable(mask) || mask->iBitmapFormat != BMF_1BPP)) return invalid();
  const RECTL target_rect = normalized(*prclDest), source_rect = normalized(*prclSrc);
  if (!fits(target_rect) || !fits(source_rect)) return invalid();
  if (is_empty(target_rect) || is_empty(source_rect)) return TRUE;
  RECTL visible = intersect(target_rect, bounds_of(target));
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) visible = intersect(visible, pco->rclBounds);
  if (is_empty(visible)) return TRUE;

  SourceView view;
  if (!view.open(source, source_rect, source == target)) return FALSE;
  if (view.empty()) return TRUE;
  const POINTL mask_point = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  const POINTL origin = pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0};
  const Stretch s{target,
                  target_rect,
                  visible,
                  Axis{source_rect.left, source_rect.right - source_rect.left, target_rect.right - target_rect.left,
                       (prclDest->left > prclDest->right) != (prclSrc->left > prclSrc->right)},
                  Axis{source_rect.top, source_rect.bottom - source_rect.top, target_rect.bottom - target_rect.top,
                       (prclDest->top > prclDest->bottom) != (prclSrc->top > prclSrc->bottom)},
                  view.bitmap(),
                  view.origin(),
                  mask,
                  int64_t{mask_point.x} - source_rect.left,
                  int64_t{mask_point.y} - source_rect.top,
                  pxlo,
                  mode == HALFTONE,
                  origin};

  const LONG width = visible.right - visible.left;
  const uint64_t row_bytes = min_row_bytes(target->iBitmapFormat, width);
  const LONG strip_rows = static_cast<LONG>(
      std::clamp<uint64_t>(kStripBytes / row_bytes, 1, static_cast<uint64_t>(visible.bottom - visible.top)));
  for (LONG top = visible.top; top < visible.bottom; top += strip_rows) {
    const LONG rows = std::min(strip_rows, visible.bottom - top);
    TempBitmap strip(width, rows, target->iBitmapFormat, false);
    if (!strip) return FALSE;
    std::optional<TempBitmap> mask_strip;
    if (mask != nullptr) {
      mask_strip.emplace(width, rows, BMF_1BPP, false);
      if (!*mask_strip) return FALSE;
    }
    // Halftoning averages the colours; a mask is always sampled.
    SURFOBJ *mask_bits = mask_strip ? mask_strip->get() : nullptr;
    const bool filled = s.halftone ? average_strip(s, top, rows, strip.get()) &&
                                         (mask_bits == nullptr || sample_strip(s, top, rows, nullptr, mask_bits))
                                   : sample_strip(s, top, rows, strip.get(), mask_bits);
    if (!filled) return FALSE;
    const RECTL part{visible.left, top, visible.right, top + rows};
    if (!bit_blt(target, strip.get(), mask_bits, pco, nullptr, part, POINTL{0, 0}, POINTL{0, 0}, pbo, origin, rop4))
      return FALSE;
  }
  return TRUE;
}

}  // namespace

}  // namespace eng

using namespace eng;

extern "C" {

PLATAPI BOOL APIENTRY EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                    XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                    RECTL *prclSrc, POINTL *pptlMask, ULONG iMode) {
  if (psoDest != nullptr && psoDest->iType == STYPE_DEVICE)
    return device_stretch_blt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  (void)pca;
  return stretch_blt(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, nullptr,
                     psoMask != nullptr ? 0xCCAAu : ROP4_SRCCOPY);
}

PLATAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                       XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest,
                                       RECTL *prclSrc, POINTL *pptlMask, ULONG iMode, BRUSHOBJ *pbo, ROP4 rop4) {
  (void)pca;
  return stretch_blt(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

}  // extern "C"
