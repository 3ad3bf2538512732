// Fonts, strings and transforms from documents through the engine's text
// objects: the font opened by FreeType, its metrics, every glyph's bits and
// outline, the string enumerated and drawn by EngTextOut on a one-bit and a
// 24-bit bitmap. Nothing may crash, and nothing may be drawn outside the
// clip.
//
// Input: mode byte (bit 0x80: the font is the rest of the input as it is;
// else DejaVu Sans with the rest as patches of a 24-bit offset and a byte;
// bit 0x40: transform values times 64; bit 0x20: positions times 4096), the
// four transform values as signed 16-bit eighths of a pixel per em, the
// simulations, the face index, the string's flags (0x1 glyph indices, 0x2
// default placement), its increment, the clip (four bytes), the glyph count
// (0-31) and per glyph a 16-bit code and signed 16-bit x and y.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/engine/engine.h"

namespace {

constexpr LONG kWidth = 96, kHeight = 64;
const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return at_ < size_ ? size_ - at_ : 0; }
  const uint8_t *here() const { return data_ + at_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t half() { return static_cast<uint16_t>(byte() | byte() << 8); }
  int16_t signed_half() { return static_cast<int16_t>(half()); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

const std::vector<BYTE> &sans() {
  static const std::vector<BYTE> bytes = [] {
    std::vector<BYTE> out;
    if (FILE *f = std::fopen(kSans, "rb")) {
      BYTE buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
      std::fclose(f);
    }
    return out;
  }();
  return bytes;
}

struct Surface {
  HBITMAP handle;
  SURFOBJ *so;
  Surface(ULONG format) {
    handle = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, format, BMF_TOPDOWN, nullptr);
    so = handle != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(handle)) : nullptr;
  }
  ~Surface() {
    if (so != nullptr) EngUnlockSurface(so);
    if (handle != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  bool set(LONG x, LONG y) const {
    const BYTE *row = static_cast<const BYTE *>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    if (so->iBitmapFormat == BMF_1BPP) return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
    return (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) != 0;
  }
};

// Every glyph's bits and outline, read through as a driver reads them.
void read_glyphs(FONTOBJ *pfo, STROBJ *pstro) {
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS *batch = nullptr;
  bool more;
  do {
    more = STROBJ_bEnum(pstro, &count, &batch) != FALSE;
    for (ULONG i = 0; i < count; ++i) {
      HGLYPH hg = batch[i].hg;
      PVOID glyph = nullptr;
      if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &glyph) == 1) {
        const GLYPHBITS *bits = static_cast<GLYPHDATA *>(glyph)->gdf.pgb;
        const size_t bytes = (static_cast<size_t>(bits->sizlBitmap.cx) + 7) / 8 * static_cast<size_t>(bits->sizlBitmap.cy);
        volatile BYTE sum = 0;
        for (size_t b = 0; b < bytes; ++b) sum = static_cast<BYTE>(sum + bits->aj[b]);
      }
      if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &glyph) == 1) {
        PATHOBJ *ppo = static_cast<GLYPHDATA *>(glyph)->gdf.ppo;
        RECTFX bounds;
        PATHOBJ_vGetBounds(ppo, &bounds);
        PATHOBJ_vEnumStart(ppo);
        PATHDATA data;
        while (PATHOBJ_bEnum(ppo, &data)) {
        }
      }
    }
  } while (more);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  Reader in(data, size);
  const uint8_t mode = in.byte();
  const double scale = (mode & 0x40) != 0 ? 64.0 / 8 : 1.0 / 8;
  XFORML em{};
  em.eM11 = static_cast<FLOATL>(in.signed_half() * scale);
  em.eM12 = static_cast<FLOATL>(in.signed_half() * scale);
  em.eM21 = static_cast<FLOATL>(in.signed_half() * scale);
  em.eM22 = static_cast<FLOATL>(in.signed_half() * scale);
  const uint8_t sim = in.byte();
  const FLONG simulations = ((sim & 1) != 0 ? FO_SIM_BOLD : 0) | ((sim & 2) != 0 ? FO_SIM_ITALIC : 0);
  const ULONG face = in.byte() % 3;
  const uint8_t string_flags = in.byte();
  const FLONG accel = ((string_flags & 1) != 0 ? SO_GLYPHINDEX_TEXTOUT : 0) |
                      ((string_flags & 2) != 0 ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  const ULONG increment = in.byte();
  RECTL clip_rect{in.byte() % kWidth, in.byte() % kHeight, 0, 0};
  clip_rect.right = clip_rect.left + in.byte() % kWidth;
  clip_rect.bottom = clip_rect.top + in.byte() % kHeight;
  const ULONG count = in.byte() % 32;
  std::vector<WCHAR> codes;
  std::vector<POINTL> at;
  const LONG spread = (mode & 0x20) != 0 ? 4096 : 1;
  for (ULONG k = 0; k < count; ++k) {
    codes.push_back(in.half());
    const LONG x = in.signed_half(), y = in.signed_half();
    at.push_back(POINTL{x * spread, y * spread});
  }

  std::vector<BYTE> font;
  if ((mode & 0x80) != 0) {
    font.assign(in.here(), in.here() + in.left());
  } else {
    font = sans();
    if (font.empty()) return 0;
    while (in.left() >= 4) {
      const size_t offset = (in.byte() | in.byte() << 8 | in.byte() << 16) % font.size();
      font[offset] = in.byte();
    }
  }
  FONTOBJ *pfo = PlatEngCreateFont(nullptr, font.data(), static_cast<ULONG>(font.size()), face, &em, simulations);
  if (pfo == nullptr) return 0;
  const IFIMETRICS *ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS)) std::abort();
  XFORML notional;
  if (XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &notional) == DDI_ERROR) std::abort();
  STROBJ *pstro = PlatEngCreateString(pfo, count, codes.data(), at.data(), accel, increment, nullptr);
  if (pstro != nullptr) {
    read_glyphs(pfo, pstro);
    CLIPOBJ *pco = EngCreateClip();
    if (pco != nullptr) PlatEngSetClipRects(pco, 1, &clip_rect);
    for (ULONG format : {BMF_1BPP, BMF_24BPP}) {
      Surface target(format);
      BRUSHOBJ *fore = PlatEngCreateBrush(format == BMF_1BPP ? 1 : 0x00FF00, nullptr, nullptr, 0);
      BRUSHOBJ *back = PlatEngCreateBrush(format == BMF_1BPP ? 1 : 0x0000FF, nullptr, nullptr, 0);
      RECTL opaque{at.empty() ? 0 : at[0].x, 0, kWidth / 2, kHeight / 2};
      RECTL extras[] = {{0, kHeight - 3, kWidth, kHeight - 2}, {0, 0, 0, 0}};
      if (target.so != nullptr && fore != nullptr && back != nullptr) {
        EngTextOut(target.so, pstro, pfo, pco, extras, &opaque, fore, back, nullptr, R2_COPYPEN);
        for (LONG y = 0; y < kHeight; ++y)
          for (LONG x = 0; x < kWidth; ++x)
            if (target.set(x, y) &&
                (x < clip_rect.left || x >= clip_rect.right || y < clip_rect.top || y >= clip_rect.bottom))
              std::abort();
      }
      PlatEngDeleteBrush(fore);
      PlatEngDeleteBrush(back);
    }
    EngDeleteClip(pco);
    PlatEngDeleteString(pstro);
  }
  PlatEngDeleteFont(pfo);
  return 0;
}
