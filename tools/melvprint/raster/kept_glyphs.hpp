// Glyph bitmaps made once a job. The renderer keeps a font's glyphs in a
// cache of a few each (eight for body text at 600 dpi), makes a glyph
// again each time it has fallen out of it, and makes one too large for it
// each time it is drawn; a page drawn in strips also asks again in every
// strip for the glyphs near its edges. Every glyph the device draws is
// kept here once made, and drawn from here after. A glyph's bitmap is the
// same wherever it is drawn: it is named by its font (the document's
// object, as the renderer names its font files), the font's matrix to
// device space, the character and the fraction of a pixel it is placed at.
//
// Within a budget: a glyph past it starts the set afresh.
#pragma once

#include <splash/SplashGlyphBitmap.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace melv::print {

// The bytes of one row of a glyph's bitmap: a byte a pixel when
// antialiased, else a bit.
inline size_t GlyphRowBytes(const SplashGlyphBitmap &glyph) {
  return size_t(glyph.aa ? glyph.w : (glyph.w + 7) / 8);
}

struct GlyphKey {
  int num = 0, gen = 0;               // the font
  std::array<double, 4> matrix = {};  // its matrix to device space
  int code = 0, xFrac = 0, yFrac = 0;

  friend bool operator<(const GlyphKey &a, const GlyphKey &b) {
    return std::tie(a.num, a.gen, a.matrix, a.code, a.xFrac, a.yFrac) <
           std::tie(b.num, b.gen, b.matrix, b.code, b.xFrac, b.yFrac);
  }
};

class KeptGlyphs {
 public:
  // 32 MiB: some 50,000 glyphs of body text at 600 dpi.
  static constexpr uint64_t kBudgetBytes = uint64_t{32} << 20;

  // The glyph kept under `key`, its data its own; null when none is.
  const SplashGlyphBitmap *find(const GlyphKey &key) const {
    const auto found = kept_.find(key);
    return found != kept_.end() ? &found->second.bitmap : nullptr;
  }
  // Keeps a copy of a glyph the renderer made.
  void keep(const GlyphKey &key, const SplashGlyphBitmap &glyph) {
    const size_t bytes = GlyphRowBytes(glyph) * size_t(glyph.h);
    if (glyph.data == nullptr || glyph.w <= 0 || glyph.h <= 0 || bytes > kBudgetBytes) return;
    if (bytes > kBudgetBytes - bytes_) {
      kept_.clear();
      bytes_ = 0;
    }
    const auto [at, added] = kept_.try_emplace(key);
    if (!added) return;
    Kept &kept = at->second;
    kept.data.assign(glyph.data, glyph.data + bytes);
    kept.bitmap = glyph;
    kept.bitmap.data = kept.data.data();
    kept.bitmap.freeData = false;
    bytes_ += bytes;
  }

 private:
  struct Kept {
    SplashGlyphBitmap bitmap{};
    std::vector<unsigned char> data;
  };
  std::map<GlyphKey, Kept> kept_;
  uint64_t bytes_ = 0;
};

}  // namespace melv::print
