// The rasteriser on a printer band: 210 mm across at 1200 dpi (9,921
// pixels) and 256 rows, the band the driver renders a page in, with a path
// of 1,000 points zig-zagging across it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "band.hpp"
#include "plat/engine/engine.h"

namespace {

constexpr LONG kWidth = 9921;
constexpr LONG kHeight = 256;
constexpr int kPoints = 1000;

// A cleared band of the rasteriser's size.
class Band : public melv::bench::Band {
 public:
  explicit Band(ULONG format) : melv::bench::Band(kWidth, kHeight, format, false) {}
};

// 1,000 points from left to right, alternately near the top and the
// bottom of the band, on fractional positions: a closed path of long
// slanted edges that crosses itself nowhere.
PATHOBJ *zig_zag() {
  std::vector<POINTFIX> points;
  for (int i = 1; i < kPoints; ++i) {
    const double x = (kWidth - 1) * i / double{kPoints - 1};
    const double y = (i % 2 == 0 ? 8.0 : kHeight - 8.0) + 5 * std::sin(i * 0.37);
    points.push_back(POINTFIX{static_cast<FIX>(x * 16), static_cast<FIX>(y * 16)});
  }
  PATHOBJ *path = EngCreatePath();
  PATHOBJ_bMoveTo(path, POINTFIX{0, LTOFX(kHeight / 2)});
  PATHOBJ_bPolyLineTo(path, points.data(), static_cast<ULONG>(points.size()));
  return path;
}

void FillThousandPointPath(benchmark::State &state) {
  Band band(static_cast<ULONG>(state.range(0)));
  PATHOBJ *path = zig_zag();
  PATHOBJ_bCloseFigure(path);
  BRUSHOBJ *ink = PlatEngCreateBrush(0, nullptr, nullptr, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        EngFillPath(band.get(), path, nullptr, ink, nullptr, R2_COPYPEN | R2_COPYPEN << 8, FP_WINDINGMODE));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  PlatEngDeleteBrush(ink);
  EngDeletePath(path);
}
BENCHMARK(FillThousandPointPath)->Arg(BMF_1BPP)->Arg(BMF_24BPP)->Unit(benchmark::kMillisecond);

// The same fill under a clip of 200 rectangles and with a mix that reads
// the target.
void FillThousandPointPathClippedXor(benchmark::State &state) {
  Band band(BMF_24BPP);
  PATHOBJ *path = zig_zag();
  PATHOBJ_bCloseFigure(path);
  BRUSHOBJ *ink = PlatEngCreateBrush(0x00FFFF, nullptr, nullptr, 0);
  std::vector<RECTL> rects;
  for (LONG i = 0; i < 200; ++i) rects.push_back(RECTL{i * 50, (i * 7) % 64, i * 50 + 40, kHeight - (i * 5) % 64});
  CLIPOBJ *clip = EngCreateClip();
  PlatEngSetClipRects(clip, static_cast<ULONG>(rects.size()), rects.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        EngFillPath(band.get(), path, clip, ink, nullptr, R2_XORPEN | R2_XORPEN << 8, FP_ALTERNATEMODE));
    benchmark::ClobberMemory();
  }
  EngDeleteClip(clip);
  PlatEngDeleteBrush(ink);
  EngDeletePath(path);
}
BENCHMARK(FillThousandPointPathClippedXor)->Unit(benchmark::kMillisecond);

// Strokes of the open path: a geometric pen 8 pixels wide with miter joins,
// and a cosmetic pen, plain and styled.
void StrokeThousandPointPath(benchmark::State &state) {
  Band band(BMF_1BPP);
  PATHOBJ *path = zig_zag();
  BRUSHOBJ *ink = PlatEngCreateBrush(0, nullptr, nullptr, 0);
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS pen{};
  if (state.range(0) == 0) {
    pen.fl = LA_GEOMETRIC;
    pen.iJoin = JOIN_MITER;
    pen.iEndCap = ENDCAP_BUTT;
    pen.elWidth.e = 8;
    pen.eMiterLimit = 4;
  } else if (state.range(0) == 2) {
    pen.fl = LA_STYLED;
    pen.cstyle = 2;
    pen.pstyle = style;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        EngStrokePath(band.get(), path, nullptr, nullptr, ink, nullptr, &pen, R2_COPYPEN | R2_COPYPEN << 8));
    benchmark::ClobberMemory();
  }
  PlatEngDeleteBrush(ink);
  EngDeletePath(path);
}
BENCHMARK(StrokeThousandPointPath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
