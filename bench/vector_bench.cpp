// melvgr's vector drawing entries into an output that only counts: a solid
// fill with unchanged state (target: under 1 us a call), DrvFillPath of a
// 1,000-point path beside GrPathToRecords of the same path (target: at most
// 1.2 times), and a page of 10,000 mixed fills, strokes and 64 x 64 blits
// (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "gr64/writer/paths.hpp"
#include "counting_vector_device.hpp"
#include "plat/engine/draw.h"

namespace {

using melv::bench::VectorDevice;

// Builds a closed path of `points` vertices that the caller frees with EngDeletePath: a move to
// (160, 160), then points - 1 line points in rows of 100, with odd points offset by 160 in y. For
// example, point 101 lands at (480, 960).
PATHOBJ *Polygon(ULONG points) {
  PATHOBJ *path = EngCreatePath();
  PATHOBJ_bMoveTo(path, POINTFIX{160, 160});
  std::vector<POINTFIX> rest;
  for (ULONG i = 1; i < points; ++i)
    rest.push_back(POINTFIX{LONG(160 + (i % 100) * 320), LONG(160 + (i / 100) * 640 + (i % 2) * 160)});
  PATHOBJ_bPolyLineTo(path, rest.data(), ULONG(rest.size()));
  PATHOBJ_bCloseFigure(path);
  return path;
}

void BM_SolidFillUnchangedState(benchmark::State &state) {
  VectorDevice device;
  BRUSHOBJ grey{0x808080, nullptr, 0};
  RECTL target{100, 100, 400, 300};
  int64_t calls = 0;
  for (auto _ : state) {
    // The same brush, target and raster code on every call, so nothing differs between one call
    // and the next.
    benchmark::DoNotOptimize(DrvBitBlt(&device.surface, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                                       &grey, nullptr, 0xF0F0));
    // The device moves to its next page after every 50,000 calls, counted across all iterations.
    if (++calls % 50000 == 0) device.next_page();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolidFillUnchangedState);

void BM_FillPath1000Points(benchmark::State &state) {
  VectorDevice device;
  PATHOBJ *path = Polygon(1000);
  BRUSHOBJ grey{0x808080, nullptr, 0};
  int64_t calls = 0;
  for (auto _ : state) {
    // Uses the winding rule and a page change every 20 calls, as the GrPathToRecords run does, so
    // the two runs are set up alike.
    benchmark::DoNotOptimize(DrvFillPath(&device.surface, path, nullptr, &grey, nullptr, 0x0D0D, FP_WINDINGMODE));
    if (++calls % 20 == 0) device.next_page();
  }
  EngDeletePath(path);
}
BENCHMARK(BM_FillPath1000Points);

void BM_PathToRecords1000Points(benchmark::State &state) {
  VectorDevice device;
  PATHOBJ *path = Polygon(1000);
  int64_t calls = 0;
  for (auto _ : state) {
    // Calls the record writer on the device's writer state directly, without the DDI entry around
    // it.
    benchmark::DoNotOptimize(GrPathToRecords(&device.pdev->state, path, kPathFillWinding));
    if (++calls % 20 == 0) device.next_page();
  }
  EngDeletePath(path);
}
BENCHMARK(BM_PathToRecords1000Points);

// 10,000 calls a page: fills of changing colours, styled and wide strokes,
// and 64 x 64 24-bit blits.
void BM_MixedPage10000Calls(benchmark::State &state) {
  VectorDevice device;
  PATHOBJ *box = Polygon(8);
  // No bits pointer is passed, so the engine allocates the 64 x 64 top-down 24-bit bits, which the
  // lock below exposes.
  HSURF handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ *source = EngLockSurface(handle);
  std::memset(source->pvBits, 0x5A, source->cjBits);
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS dashed{LA_STYLED, 0, 0, {}, 0, 2, style, {}};
  // The braces leave the width zero and put 4.0f in the miter limit; the width of 5.0 is set
  // through the float member on the next line.
  LINEATTRS wide{LA_GEOMETRIC, JOIN_MITER, ENDCAP_BUTT, {}, 4.0f, 0, nullptr, {}};
  wide.elWidth.e = 5.0f;
  POINTL from{0, 0};
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // The product wraps at 32 bits and is cut to 24, so neighbouring calls differ in colour: i =
      // 1 gives 0x3779B1.
      BRUSHOBJ colour{uint32_t(i * 2654435761u) & 0xFFFFFF, nullptr, 0};
      // A 64 x 64 cell on a 70-unit grid of 70 columns and 100 rows; i = 75 gives (350, 70) to
      // (414, 134).
      RECTL at{(i % 70) * 70, (i / 70 % 100) * 70, (i % 70) * 70 + 64, (i / 70 % 100) * 70 + 64};
      // Rotates fill, stroke and blit, so each page gets 3,334 fills, 3,333 strokes and 3,333
      // blits.
      switch (i % 3) {
        case 0: DrvFillPath(&device.surface, box, nullptr, &colour, nullptr, 0x0D0D, FP_ALTERNATEMODE); break;
        case 1:
          // Strokes come at i = 1, 4, 7, ..., so they alternate between the dashed line (odd i)
          // and the wide line (even i).
          DrvStrokePath(&device.surface, box, nullptr, nullptr, &colour, nullptr, i % 2 ? &dashed : &wide, 0x0D0D);
          break;
        default:
          DrvBitBlt(&device.surface, source, nullptr, nullptr, nullptr, &at, &from, nullptr, nullptr, nullptr, 0xCCCC);
      }
    }
    device.next_page();
  }
  EngUnlockSurface(source);
  EngDeleteSurface(handle);
  EngDeletePath(box);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MixedPage10000Calls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
