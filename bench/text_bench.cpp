// melvgr's text entry on a vector device at 600 dpi into an output that
// only counts: an 80-character line of DejaVu Sans (12 points) as a glyph
// run in its named font (target: under 20 us a line), and on the download
// route a second line whose glyphs the page's cache already holds (target:
// under 30 us a line), and the line as outlines (a mirrored font), each
// glyph's outline packed once and kept (target: under 5 us a line).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "gr64/ddi_entries.hpp"
#include "counting_vector_device.hpp"
#include "plat/engine/engine.h"

namespace {

constexpr double kEmPixels = 100.0;  // 12 points at 600 dpi
constexpr int64_t kLinesAPage = 20000;

using melv::bench::VectorDevice;

// The line's font and its string at one baseline.
struct Line {
  FONTOBJ *font = nullptr;
  STROBJ *string = nullptr;
  Line(FONTOBJ *f, const std::u16string &text, LONG baseline) : font(f) {
    std::vector<POINTL> positions;
    LONG x = 200;
    for (char16_t code : text) {
      positions.push_back(POINTL{x, baseline});
      HGLYPH glyph = PlatEngGlyphOfChar(font, code);
      GLYPHDATA *data = nullptr;
      FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID *>(&data));
      x += data != nullptr ? (data->fxD + 8) >> 4 : 50;
    }
    string = PlatEngCreateString(font, ULONG(text.size()), reinterpret_cast<const WCHAR *>(text.data()),
                                 positions.data(), 0, 0, nullptr);
  }
  ~Line() { PlatEngDeleteString(string); }
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;
};

const std::u16string kText =
    u"The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!!";  // 80 characters

struct Font {
  FONTOBJ *font;
  // A mirrored font goes as outlines.
  explicit Font(bool mirrored = false) {
    const XFORML em{float(kEmPixels), 0, 0, float(mirrored ? -kEmPixels : kEmPixels), 0, 0};
    font = PlatEngCreateFont(MELV_DEJAVU_SANS, nullptr, 0, 0, &em, 0);
  }
  ~Font() { PlatEngDeleteFont(font); }
};

BOOL Draw(VectorDevice &device, const Line &line) {
  BRUSHOBJ black{0, nullptr, 0};
  return DrvTextOut(&device.surface, line.string, line.font, nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                    0x0D0D);
}

// The line drawn over and over, a new page every kLinesAPage lines.
void DrawLineRepeatedly(benchmark::State &state, bool mirrored) {
  VectorDevice device;
  Font font(mirrored);
  Line line(font.font, kText.substr(0, 80), 400);
  if (line.string == nullptr || line.string->cGlyphs != 80 || Draw(device, line) != TRUE) {
    state.SkipWithError("the line cannot be drawn");
    return;
  }
  int64_t lines = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Draw(device, line));
    if (++lines % kLinesAPage == 0) device.next_page();
  }
  state.SetItemsProcessed(lines);
}

void BM_GlyphRunLine(benchmark::State &state) { DrawLineRepeatedly(state, false); }
BENCHMARK(BM_GlyphRunLine);

void BM_DownloadSecondLineCached(benchmark::State &state) {
  VectorDevice device;
  device.pdev->textAsBitmap = 1;
  Font font;
  Line first(font.font, kText.substr(0, 80), 400), second(font.font, kText.substr(0, 80), 520);
  if (second.string == nullptr || Draw(device, first) != TRUE || Draw(device, second) != TRUE) {
    state.SkipWithError("the lines cannot be drawn");
    return;
  }
  int64_t lines = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Draw(device, second));
    if (++lines % kLinesAPage == 0) {
      state.PauseTiming();
      device.next_page();
      Draw(device, first);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_DownloadSecondLineCached);

void BM_OutlineLine(benchmark::State &state) { DrawLineRepeatedly(state, true); }
BENCHMARK(BM_OutlineLine);

}  // namespace

BENCHMARK_MAIN();
