// Engine text speed: an 80-character line of DejaVu Sans at 10 points and
// 600 dpi (83 pixels an em), its glyphs already made by the font object.
// EngTextOut draws it into a one-bit band of 4,960 pixels (8.3 inches);
// the string alone is what the driver host makes for each call and a
// driver enumerates.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "band.hpp"
#include "plat/engine/engine.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 128;
constexpr float kPixelsPerEm = 83;

class Line {
 public:
  Line() {
    const XFORML em{kPixelsPerEm, 0, 0, kPixelsPerEm, 0, 0};
    font_ = PlatEngCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr, 0, 0, &em, 0);
    const std::u16string sample = u"The quick brown fox jumps over the lazy dog; Kestro prints 0123456789 pages. ";
    LONG x = 10;
    for (size_t k = 0; k < 80; ++k) {
      codes_.push_back(sample[k % sample.size()]);
      at_.push_back(POINTL{x, 90});
      x += 52 + static_cast<LONG>(k % 5);
    }
  }
  ~Line() { PlatEngDeleteFont(font_); }
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;
  FONTOBJ *font() const { return font_; }
  STROBJ *string() const {
    return PlatEngCreateString(font_, static_cast<ULONG>(codes_.size()), codes_.data(), at_.data(), 0, 0, nullptr);
  }

 private:
  FONTOBJ *font_ = nullptr;
  std::vector<WCHAR> codes_;
  std::vector<POINTL> at_;
};

// Makes the string and enumerates its glyphs with their bits.
void StringOf80Glyphs(benchmark::State &state) {
  Line line;
  for (auto _ : state) {
    STROBJ *string = line.string();
    STROBJ_vEnumStart(string);
    ULONG count = 0;
    GLYPHPOS *batch = nullptr;
    while (STROBJ_bEnum(string, &count, &batch)) benchmark::DoNotOptimize(batch);
    PlatEngDeleteString(string);
  }
}
BENCHMARK(StringOf80Glyphs);

void EngTextOutLineOf80Glyphs(benchmark::State &state) {
  Line line;
  melv::bench::Band band(kWidth, kHeight, BMF_1BPP, false);
  BRUSHOBJ *black = PlatEngCreateBrush(0, nullptr, nullptr, 0);
  STROBJ *string = line.string();
  for (auto _ : state)
    benchmark::DoNotOptimize(EngTextOut(band.get(), string, line.font(), nullptr, nullptr, nullptr, black, nullptr,
                                        nullptr, R2_COPYPEN));
  PlatEngDeleteString(string);
  PlatEngDeleteBrush(black);
}
BENCHMARK(EngTextOutLineOf80Glyphs);

}  // namespace
