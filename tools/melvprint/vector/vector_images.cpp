// The vector route's images: an upright image (axis-aligned, mirrored or
// not, or turned a quarter, as on a page turned onto its sheet) goes as an
// engine bitmap stretched onto its rectangle, one of two colours (a 1-bit
// scan) as a bitmap of its own bits in those colours; a rotated or
// sheared one, or one with a mask, as its device bounding box at device
// resolution (in bands of rows when large) under a one-bit mask of the
// pixels it covers (ROP4 0xAACC: the image where the mask is set, the page
// elsewhere); a stencil mask the
// same way, as a bitmap of the fill colour under its mask (the driver fills
// a call without a source whole, whatever its mask); a stencil painted with
// a pattern as a clip of its dots that the pattern fills. Soft masks are
// drawn opaque and reported. A scan reads no image's data: it counts the
// calls an image would take.
// An image with more samples than the dots it covers is first brought down
// to those dots, each the average of the samples it covers, in the boxes
// the raster route averages (strip_scaling.hpp), so that fine lines and
// screens print as the grey they make rather than as the bands that one
// sample a dot would make of them. Its coverage (a colour key, a mask, a
// stencil) is averaged as well, and a dot partly covered is set by an
// ordered dither at that share, so that what lies under it still shows
// where it is not.
#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "image_rows.hpp"
#include "page_guard.hpp"
#include "strip_scaling.hpp"
#include "vector_device.hpp"

namespace melv::print {

namespace {

constexpr ROP4 kImageUnderMask = 0xAACC;
// Image data is read whole, as the drawing keeps it, up to this many bytes:
// three a pixel for colours (a byte more where a colour key leaves some
// out), one for a stencil's, an eighth for an image of two colours kept as
// its data packs it, which a 1-bit scan of a page at 1200 dpi is.
constexpr double kMostImageBytes = 192e6;

// Whether an image of width x height pixels, kept at this many bytes a
// pixel, is drawn.
bool SaneSize(int width, int height, double bytesPerPixel) {
  return width > 0 && height > 0 && double(width) * double(height) * bytesPerPixel <= kMostImageBytes;
}
// The bytes a pixel of each way of keeping it.
constexpr double kColourBytes = 3, kKeyedColourBytes = 4, kStencilBytes = 1, kPackedBytes = 1.0 / 8;

// Whether the colour map gives an image of two colours, one bit a pixel.
bool TwoColours(GfxImageColorMap *map) {
  return map != nullptr && map->isOk() && map->getNumPixelComps() == 1 && map->getBits() == 1;
}

// The two colours of such an image (red in the low byte).
void TwoColoursOf(GfxImageColorMap *map, ULONG (&colours)[2]) {
  for (unsigned char value = 0; value < 2; ++value) {
    GfxRGB rgb;
    map->getRGB(&value, &rgb);
    colours[value] = ULONG(colToByte(rgb.r)) | ULONG(colToByte(rgb.g)) << 8 | ULONG(colToByte(rgb.b)) << 16;
  }
}

// A row's samples are a pixel's components each (one without colours).
int Components(GfxImageColorMap *map) { return map != nullptr && map->isOk() ? map->getNumPixelComps() : 1; }

// An ordered dither's thresholds (Bayer's 8 x 8): a dot of a coverage
// above 4 x its value + 2 of 255 is set, so that a coverage sets its share
// of the dots, spread evenly.
constexpr std::array<std::array<uint8_t, 8>, 8> kDither = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                            {48, 16, 56, 24, 50, 18, 58, 26},
                                                            {12, 44, 4, 36, 14, 46, 6, 38},
                                                            {60, 28, 52, 20, 62, 30, 54, 22},
                                                            {3, 35, 11, 43, 1, 33, 9, 41},
                                                            {51, 19, 59, 27, 49, 17, 57, 25},
                                                            {15, 47, 7, 39, 13, 45, 5, 37},
                                                            {63, 31, 55, 23, 61, 29, 53, 21}}};

// Whether a dot of `coverage` at device (x, y) is set.
bool Dithered(unsigned coverage, LONG x, LONG y) {
  return coverage > 4u * kDither[size_t(y & 7)][size_t(x & 7)] + 2u;
}

// Samples of `comps` bytes each averaged down to outWidth x outHeight (no
// more than width x height): each the average of the box of samples it
// covers, by the raster route's box steps.
std::vector<uint8_t> Averaged(const std::vector<uint8_t> &samples, int comps, int width, int height, int outWidth,
                              int outHeight) {
  const ColumnMap columns = MapColumns(width, outWidth, 0, outWidth, false);
  const size_t rowBytes = size_t(width) * size_t(comps);
  std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight) * size_t(comps));
  std::vector<uint64_t> sums(rowBytes);
  size_t row = 0;
  ForEachRowBox(height, outHeight, outHeight, [&](int y, int rows) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int i = 0; i < rows; ++i, ++row) {
      const uint8_t *from = samples.data() + row * rowBytes;
      for (size_t j = 0; j < rowBytes; ++j) sums[j] += from[j];
    }
    uint8_t *to = out.data() + size_t(y) * size_t(outWidth) * size_t(comps);
    for (int x = 0; x < outWidth; ++x) {
      const size_t first = size_t(columns.starts[size_t(x)]) * size_t(comps);
      const int steps = columns.steps[size_t(x)];
      const uint64_t count = uint64_t(steps) * uint64_t(rows);
      for (int c = 0; c < comps; ++c) {
        uint64_t total = 0;
        for (int k = 0; k < steps; ++k) total += sums[first + size_t(k * comps + c)];
        *to++ = uint8_t((total + count / 2) / count);
      }
    }
  });
  return out;
}

// The dots along an image's side of `samples` (no more than those), of
// `length` device pixels.
int DotsAlong(int samples, double length) { return int(std::clamp(std::ceil(length), 1.0, double(samples))); }

// An image's pixels as B, G, R bytes, read whole through poppler's colour
// map (data that ends early stops the page; the rows past it stay white),
// and with `maskColors` whether each shows (255) or is keyed out (0).
bool ReadColours(Stream *str, int width, int height, GfxImageColorMap *map, const int *maskColors,
                 std::vector<uint8_t> &bgr, std::vector<uint8_t> *shown) {
  const int comps = map->getNumPixelComps();
  if (comps < 1 || comps > gfxColorMaxComps) return false;
  DataEndWatch watch(str);
  ImageStream image(&watch, width, comps, map->getBits());
  image.reset();
  bgr.assign(size_t(width) * size_t(height) * 3, 0xFF);
  if (shown != nullptr) shown->assign(size_t(width) * size_t(height), 0xFF);
  for (int y = 0; y < height; ++y) {
    const unsigned char *line = image.getLine();
    if (line == nullptr || watch.ended()) {
      if (!PageStopped()) ImageDataEnded(y, height);
      break;
    }
    uint8_t *out = bgr.data() + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; ++x, out += 3) {
      const unsigned char *pixel = line + size_t(x) * size_t(comps);
      GfxRGB rgb;
      map->getRGB(pixel, &rgb);
      out[0] = colToByte(rgb.b);
      out[1] = colToByte(rgb.g);
      out[2] = colToByte(rgb.r);
      if (shown == nullptr || maskColors == nullptr) continue;
      bool inside = true;
      for (int c = 0; c < comps && inside; ++c)
        inside = pixel[c] >= maskColors[2 * c] && pixel[c] <= maskColors[2 * c + 1];
      (*shown)[size_t(y) * size_t(width) + size_t(x)] = inside ? 0 : 0xFF;
    }
  }
  image.close();
  return true;
}

// A one-bit image's samples as bytes: 255 where it paints, else 0.
bool ReadStencil(Stream *str, int width, int height, bool paintsOne, std::vector<uint8_t> &set) {
  DataEndWatch watch(str);
  ImageStream image(&watch, width, 1, 1);
  image.reset();
  set.assign(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char *line = image.getLine();
    if (line == nullptr || watch.ended()) {
      if (!PageStopped()) ImageDataEnded(y, height);
      break;
    }
    for (int x = 0; x < width; ++x)
      set[size_t(y) * size_t(width) + size_t(x)] = (line[x] != 0) == paintsOne ? 0xFF : 0;
  }
  image.close();
  return true;
}

}  // namespace

// What a drawing at device resolution samples: colours (null for a
// stencil), how much each shows by the colour key (255 all, 0 keyed out),
// the mask of its own size (the same: how much the image shows there).
struct VectorDevice::Sampler {
  int width = 0, height = 0;
  const std::vector<uint8_t> *bgr = nullptr;
  const std::vector<uint8_t> *shown = nullptr;
  int maskWidth = 0, maskHeight = 0;
  const std::vector<uint8_t> *mask = nullptr;
  const uint8_t *fill = nullptr;  // a stencil's colour as B, G, R bytes
  std::vector<uint8_t> averagedBgr, averagedShown, averagedMask;

  // Brings samples finer than the dots along the sides of the image the
  // matrix places down to those dots, averaging.
  void fit(const double *m);
};

void VectorDevice::Sampler::fit(const double *m) {
  const double across = std::hypot(m[0], m[1]), down = std::hypot(m[2], m[3]);
  if (!std::isfinite(across) || !std::isfinite(down)) return;
  const int w = DotsAlong(width, across), h = DotsAlong(height, down);
  if (w < width || h < height) {
    if (bgr != nullptr) bgr = &(averagedBgr = Averaged(*bgr, 3, width, height, w, h));
    if (shown != nullptr) shown = &(averagedShown = Averaged(*shown, 1, width, height, w, h));
    width = w;
    height = h;
  }
  const int mw = DotsAlong(maskWidth, across), mh = DotsAlong(maskHeight, down);
  if (mask != nullptr && (mw < maskWidth || mh < maskHeight)) {
    mask = &(averagedMask = Averaged(*mask, 1, maskWidth, maskHeight, mw, mh));
    maskWidth = mw;
    maskHeight = mh;
  }
}

bool VectorDevice::upright_rect(GfxState *state, RECTL &dest, SampleOrder &order) {
  const double *m = state->getCTM();
  const double scale = std::max(std::fabs(m[0]) + std::fabs(m[1]), std::fabs(m[2]) + std::fabs(m[3]));
  if (!(scale > 0)) return false;
  const auto small = [&](double v) { return std::fabs(v) <= scale * 1e-6; };
  order.turned = small(m[0]) && small(m[3]);
  if (!order.turned && !(small(m[1]) && small(m[2]))) return false;
  // Where the bitmap's first and last columns and rows lie: upright, the
  // data's columns (u from 0) and rows (row 0 at v = 1); a quarter turned,
  // the data's rows across and its columns down.
  const double firstX = (order.turned ? m[2] + m[4] : m[4]) + offset_.x;
  const double lastX = (order.turned ? m[4] : m[0] + m[4]) + offset_.x;
  const double firstY = (order.turned ? m[5] : m[3] + m[5]) + offset_.y;
  const double lastY = (order.turned ? m[1] + m[5] : m[5]) + offset_.y;
  for (double v : {firstX, lastX, firstY, lastY})
    if (!(std::fabs(v) <= kReach)) return false;
  order.reverseColumns = lastX < firstX;
  order.reverseRows = firstY > lastY;
  dest.left = LONG(std::lround(std::min(firstX, lastX)));
  dest.right = std::max(dest.left + 1, LONG(std::lround(std::max(firstX, lastX))));
  dest.top = LONG(std::lround(std::min(firstY, lastY)));
  dest.bottom = std::max(dest.top + 1, LONG(std::lround(std::max(firstY, lastY))));
  return true;
}

bool VectorDevice::sampled_box(GfxState *state, RECTL &box) {
  const double *m = state->getCTM();
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || det == 0) return false;  // a flat image covers nothing
  // The device bounding box of the unit square, cut to the clip.
  double xs[4], ys[4];
  const double us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    xs[i] = m[0] * us[i] + m[2] * vs[i] + m[4] + offset_.x;
    ys[i] = m[1] * us[i] + m[3] * vs[i] + m[5] + offset_.y;
    if (!(std::fabs(xs[i]) <= kReach && std::fabs(ys[i]) <= kReach)) {
      note("images reaching beyond the page's range");
      return false;
    }
  }
  const RECTL &clipBox = clip_box();
  box.left = std::max(clipBox.left, LONG(std::floor(*std::min_element(xs, xs + 4))));
  box.top = std::max(clipBox.top, LONG(std::floor(*std::min_element(ys, ys + 4))));
  box.right = std::min(clipBox.right, LONG(std::ceil(*std::max_element(xs, xs + 4))));
  box.bottom = std::min(clipBox.bottom, LONG(std::ceil(*std::max_element(ys, ys + 4))));
  return box.left < box.right && box.top < box.bottom;
}

bool VectorDevice::counted_image(GfxState *state, bool mayGoUpright) {
  if (!scanOnly_) return false;
  RECTL dest{};
  SampleOrder order;
  if (mayGoUpright && upright_rect(state, dest, order)) {
    may_draw();
    return true;
  }
  RECTL box{};
  if (sampled_box(state, box))
    ForEachBand(box, [&](const RECTL &) { return may_draw(); });
  return true;
}

void VectorDevice::draw_sampled(GfxState *state, Sampler &s) {
  RECTL box{};
  if (!sampled_box(state, box)) return;
  s.fit(state->getCTM());
  // A page-sized image at 1200 dpi is more than one bitmap may hold: it
  // goes in bands of rows, each a call of its own.
  ForEachBand(box, [&](const RECTL &band) { return draw_sampled_band(s, state->getCTM(), band); });
}

bool VectorDevice::sample_band(const Sampler &s, const double *m, const RECTL &band, const OwnedBitmap &mask,
                               const OwnedBitmap *colours) const {
  const LONG w = band.right - band.left, h = band.bottom - band.top;
  // Device pixel centre -> unit square (inverse of the matrix), stepped
  // along each row.
  const double det = m[0] * m[3] - m[1] * m[2];
  const double i00 = m[3] / det, i01 = -m[2] / det, i10 = -m[1] / det, i11 = m[0] / det;
  const size_t width = size_t(s.width), height = size_t(s.height);
  const size_t maskWidth = size_t(s.maskWidth), maskHeight = size_t(s.maskHeight);
  const uint8_t *shown = s.shown != nullptr ? s.shown->data() : nullptr;
  const uint8_t *shows = s.mask != nullptr ? s.mask->data() : nullptr;
  const uint8_t *bgr = s.bgr != nullptr ? s.bgr->data() : nullptr;
  bool any = false;
  for (LONG y = 0; y < h; ++y) {
    uint8_t *maskRow = mask.row(y);
    uint8_t *colourRow = colours != nullptr ? colours->row(y) : nullptr;
    const double px = band.left + 0.5 - offset_.x - m[4], py = band.top + y + 0.5 - offset_.y - m[5];
    double u = i00 * px + i01 * py, v = i10 * px + i11 * py;
    for (LONG x = 0; x < w; ++x, u += i00, v += i10) {
      if (!(u >= 0 && u < 1 && v > 0 && v <= 1)) continue;
      // The samples under it (written out: this runs for every dot).
      size_t ix = size_t(u * double(width)), iy = size_t((1 - v) * double(height));
      ix = ix < width ? ix : width - 1;
      iy = iy < height ? iy : height - 1;
      const size_t at = iy * width + ix;
      unsigned coverage = shown != nullptr ? shown[at] : 0xFFu;
      if (shows != nullptr) {
        size_t mx = size_t(u * double(maskWidth)), my = size_t((1 - v) * double(maskHeight));
        mx = mx < maskWidth ? mx : maskWidth - 1;
        my = my < maskHeight ? my : maskHeight - 1;
        coverage = (coverage * shows[my * maskWidth + mx] + 127) / 255;
      }
      if (coverage != 0xFF && !Dithered(coverage, band.left + x, band.top + y)) continue;
      maskRow[x >> 3] = uint8_t(maskRow[x >> 3] | (0x80 >> (x & 7)));
      any = true;
      if (colourRow == nullptr) continue;
      const uint8_t *colour = bgr != nullptr ? bgr + at * 3 : s.fill;
      uint8_t *to = colourRow + x * 3;
      to[0] = colour[0];
      to[1] = colour[1];
      to[2] = colour[2];
    }
  }
  return any;
}

bool VectorDevice::draw_sampled_band(const Sampler &s, const double *m, const RECTL &band) {
  const LONG w = band.right - band.left, h = band.bottom - band.top;
  OwnedBitmap mask(w, h, BMF_1BPP), colours(w, h, BMF_24BPP);
  if (mask.get() == nullptr || colours.get() == nullptr) {
    if (!ran_out()) note("images that could not be made");
    return false;
  }
  if (!sample_band(s, m, band, mask, &colours)) return true;
  if (!may_draw()) return false;
  answer(target_.masked(colours.get(), mask.get(), current_clip(), band, nullptr, kImageUnderMask));
  return true;
}

void VectorDevice::setSoftMaskFromImageMask(GfxState *state, Object *, Stream *str, int width, int height,
                                            bool invert, bool, double *) {
  // A stencil painted with a pattern: poppler fills the pattern next, within
  // the state it restores after, here clipped to the dots the stencil
  // paints (to none when they cannot be had: the pattern is then left out).
  std::vector<RECTL> runs;
  std::vector<uint8_t> set;
  RECTL box{};
  if (ImageTooWide(width, height, 1)) return;
  if (!SaneSize(width, height, kStencilBytes)) {
    if (ImageRowsWhole(str, width, height, 1, 1)) note("images too large to draw");
  } else if (ReadStencil(str, width, height, invert, set) && sampled_box(state, box)) {
    Sampler s;
    s.width = s.maskWidth = width;
    s.height = s.maskHeight = height;
    s.mask = &set;
    s.fit(state->getCTM());
    const bool made = ForEachBand(box, [&](const RECTL &band) {
      OwnedBitmap mask(band.right - band.left, band.bottom - band.top, BMF_1BPP);
      if (mask.get() == nullptr) return false;
      if (sample_band(s, state->getCTM(), band, mask, nullptr)) AppendRuns(mask, band, runs);
      return true;
    });
    if (!made) {
      if (!ran_out()) note("images that could not be made");
      runs.clear();
    }
  }
  intersect_clip(ClipOf(runs));
}

void VectorDevice::unsetSoftMaskFromImageMask(GfxState *, double *) {}

void VectorDevice::drawImageMask(GfxState *state, Object *, Stream *str, int width, int height, bool invert, bool,
                                 bool) {
  if (softMaskDepth_ > 0 || state->getFillColorSpace()->isNonMarking()) return;
  note_transparency(state);
  if (ImageTooWide(width, height, 1)) return;
  if (!SaneSize(width, height, kStencilBytes)) {
    if (ImageRowsWhole(str, width, height, 1, 1)) note("images too large to draw");
    return;
  }
  if (counted_image(state, false)) return;
  std::vector<uint8_t> set;
  ReadStencil(str, width, height, invert, set);
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  const uint8_t bgr[3] = {colToByte(rgb.b), colToByte(rgb.g), colToByte(rgb.r)};
  Sampler s;
  s.width = s.maskWidth = width;
  s.height = s.maskHeight = height;
  s.mask = &set;
  s.fill = bgr;
  draw_sampled(state, s);
}

void VectorDevice::drawImage(GfxState *state, Object *, Stream *str, int width, int height,
                             GfxImageColorMap *colorMap, bool, const int *maskColors, bool) {
  if (softMaskDepth_ > 0) return;
  note_transparency(state);
  if (ImageTooWide(width, height, Components(colorMap))) return;
  RECTL dest{};
  SampleOrder order;
  const bool upright = maskColors == nullptr && upright_rect(state, dest, order);
  // An upright image of two colours goes as its own bits where averaging
  // has nothing to do (it covers as many dots as it has pixels, or more),
  // or where its colours would be more than the drawing may keep.
  RECTL dots{};
  int across = 0, down = 0;
  const bool finer = upright && finer_than_dots(state, width, height, order, dots, across, down);
  const bool packed = upright && TwoColours(colorMap) && (!finer || !SaneSize(width, height, kColourBytes));
  const double bytes = packed ? kPackedBytes : maskColors != nullptr ? kKeyedColourBytes : kColourBytes;
  if (!SaneSize(width, height, bytes) || colorMap == nullptr || !colorMap->isOk()) {
    // Data that ends early is said whatever the image's size.
    if (colorMap == nullptr || !colorMap->isOk() ||
        ImageRowsWhole(str, width, height, colorMap->getNumPixelComps(), colorMap->getBits()))
      note("images too large to draw or without colours");
    return;
  }
  if (counted_image(state, maskColors == nullptr)) return;
  if (packed) {
    draw_two_colours(str, width, height, colorMap, dest, order);
    return;
  }
  std::vector<uint8_t> bgr, shown;
  if (!ReadColours(str, width, height, colorMap, maskColors, bgr, maskColors != nullptr ? &shown : nullptr)) return;
  if (!upright) {
    Sampler s;
    s.width = width;
    s.height = height;
    s.bgr = &bgr;
    s.shown = maskColors != nullptr ? &shown : nullptr;
    draw_sampled(state, s);
    return;
  }
  // Finer than the dots it covers: averaged down to them, as the raster
  // route scales it, and drawn over those dots.
  if (finer) {
    bgr = Averaged(bgr, 3, width, height, across, down);
    width = across;
    height = down;
    dest = dots;
  }
  // Upright or a quarter turned (a page turned onto its sheet): the
  // image's own pixels, mirrored and turned here as the page shows them.
  const int columns = order.turned ? height : width, rows = order.turned ? width : height;
  OwnedBitmap source(columns, rows, BMF_24BPP);
  if (source.get() == nullptr) {
    if (!ran_out()) note("images that could not be made");
    return;
  }
  for (int y = 0; y < rows; ++y) {
    const int row = order.reverseRows ? rows - 1 - y : y;
    uint8_t *to = source.row(y);
    if (!order.turned && !order.reverseColumns) {
      std::copy_n(bgr.data() + size_t(row) * size_t(width) * 3, size_t(width) * 3, to);
      continue;
    }
    for (int x = 0; x < columns; ++x) {
      const int column = order.reverseColumns ? columns - 1 - x : x;
      const size_t at = order.turned ? size_t(column) * size_t(width) + size_t(row)
                                     : size_t(row) * size_t(width) + size_t(column);
      std::copy_n(bgr.data() + at * 3, 3, to + size_t(x) * 3);
    }
  }
  if (!may_draw()) return;
  answer(target_.stretch(source.get(), current_clip(), dest));
}

bool VectorDevice::finer_than_dots(GfxState *state, int width, int height, const SampleOrder &order, RECTL &dots,
                                   int &across, int &down) const {
  // The dots from the one its first edge falls in to the one its last edge
  // falls in, so that its boxes are the raster route's.
  const double *m = state->getCTM();
  const double x0 = m[4] + offset_.x, x1 = x0 + m[0] + m[2], y0 = m[5] + offset_.y, y1 = y0 + m[1] + m[3];
  dots = RECTL{LONG(std::floor(std::min(x0, x1))), LONG(std::floor(std::min(y0, y1))),
               LONG(std::floor(std::max(x0, x1))) + 1, LONG(std::floor(std::max(y0, y1))) + 1};
  const LONG wide = dots.right - dots.left, high = dots.bottom - dots.top;
  across = DotsAlong(width, double(order.turned ? high : wide));
  down = DotsAlong(height, double(order.turned ? wide : high));
  return across < width || down < height;
}

void VectorDevice::draw_two_colours(Stream *str, int width, int height, GfxImageColorMap *colorMap,
                                    const RECTL &dest, const SampleOrder &order) {
  const int columns = order.turned ? height : width, rows = order.turned ? width : height;
  OwnedBitmap bits(columns, rows, BMF_1BPP);
  if (bits.get() == nullptr) {
    if (!ran_out()) note("images that could not be made");
    return;
  }
  // The data's rows, packed as the bitmap packs them.
  const size_t rowBytes = (size_t(width) + 7) / 8;
  const bool asRead = !order.turned && !order.reverseColumns;
  std::vector<uint8_t> data(asRead ? rowBytes : rowBytes * size_t(height));
  DataEndWatch watch(str);
  watch.reset();
  for (int y = 0; y < height; ++y) {
    uint8_t *into = asRead ? bits.row(order.reverseRows ? rows - 1 - y : y) : data.data() + size_t(y) * rowBytes;
    if (watch.getChars(int(rowBytes), into) < int(rowBytes)) {
      if (!PageStopped()) ImageDataEnded(y, height);
      break;
    }
    // The data's bits past the last pixel are no pixels: cleared, as the
    // host's copy of the bitmap has them.
    if (asRead && width % 8 != 0) into[rowBytes - 1] = uint8_t(into[rowBytes - 1] & (0xFF00 >> (width % 8)));
  }
  watch.close();
  if (PageStopped()) return;
  if (!asRead) {
    // Mirrored or turned: a pixel at a time, as the page shows them.
    for (int y = 0; y < rows; ++y) {
      const int row = order.reverseRows ? rows - 1 - y : y;
      uint8_t *to = bits.row(y);
      for (int x = 0; x < columns; ++x) {
        const int column = order.reverseColumns ? columns - 1 - x : x;
        const int dataRow = order.turned ? column : row, dataColumn = order.turned ? row : column;
        if ((data[size_t(dataRow) * rowBytes + size_t(dataColumn / 8)] >> (7 - dataColumn % 8)) & 1)
          to[x >> 3] = uint8_t(to[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  }
  ULONG colours[2];
  TwoColoursOf(colorMap, colours);
  if (!may_draw()) return;
  answer(target_.stretch_two_colours(bits.get(), colours, current_clip(), dest));
}

void VectorDevice::drawMaskedImage(GfxState *state, Object *, Stream *str, int width, int height,
                                   GfxImageColorMap *colorMap, bool, Stream *maskStr, int maskWidth, int maskHeight,
                                   bool maskInvert, bool) {
  if (softMaskDepth_ > 0) return;
  note_transparency(state);
  if (ImageTooWide(width, height, Components(colorMap)) || ImageTooWide(maskWidth, maskHeight, 1)) return;
  if (!SaneSize(width, height, kColourBytes) || !SaneSize(maskWidth, maskHeight, kStencilBytes) ||
      colorMap == nullptr || !colorMap->isOk()) {
    if (colorMap == nullptr || !colorMap->isOk() ||
        (ImageRowsWhole(str, width, height, colorMap->getNumPixelComps(), colorMap->getBits()) &&
         ImageRowsWhole(maskStr, maskWidth, maskHeight, 1, 1)))
      note("images too large to draw or without colours");
    return;
  }
  if (counted_image(state, false)) return;
  std::vector<uint8_t> shows, bgr;
  ReadStencil(maskStr, maskWidth, maskHeight, maskInvert, shows);
  if (!ReadColours(str, width, height, colorMap, nullptr, bgr, nullptr)) return;
  Sampler s;
  s.width = width;
  s.height = height;
  s.bgr = &bgr;
  s.maskWidth = maskWidth;
  s.maskHeight = maskHeight;
  s.mask = &shows;
  draw_sampled(state, s);
}

void VectorDevice::drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                                       GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr, int maskWidth,
                                       int maskHeight, GfxImageColorMap *maskColorMap, bool) {
  if (ImageTooWide(maskWidth, maskHeight, Components(maskColorMap))) return;
  // The mask is not drawn, but damage in it is said as the raster route says it.
  if (softMaskDepth_ == 0 && maskColorMap != nullptr && maskColorMap->isOk() &&
      !ImageRowsWhole(maskStr, maskWidth, maskHeight, maskColorMap->getNumPixelComps(), maskColorMap->getBits()))
    return;
  note("soft masks");
  drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
}

}  // namespace melv::print
