// Engine transfer speed on a printer band: 9,600 pixels across (8 inches at
// 1200 dpi) and 256 rows of 24 bits. SRCCOPY should run at half of memcpy's
// speed or better; compare the two rates of one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "band.hpp"
#include "plat/engine/engine.h"

namespace {

constexpr LONG kWidth = 9600;
constexpr LONG kHeight = 256;
constexpr int64_t kBandBytes = int64_t{kWidth} * 3 * kHeight;

// A band of the engine's width, its pixels a ramp.
class Band : public melv::bench::Band {
 public:
  explicit Band(ULONG format = BMF_24BPP) : melv::bench::Band(kWidth, kHeight, format, true) {}
};

void MemcpyBand(benchmark::State &state) {
  std::vector<BYTE> from(static_cast<size_t>(kBandBytes), 1), to(static_cast<size_t>(kBandBytes));
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBandBytes);
}
BENCHMARK(MemcpyBand);

void BitBltSrcCopyBand(benchmark::State &state) {
  Band source, target;
  RECTL rect{0, 0, kWidth, kHeight};
  POINTL at{0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(EngBitBlt(target.get(), source.get(), nullptr, nullptr, nullptr, &rect, &at, nullptr,
                                       nullptr, nullptr, 0xCCCC));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBandBytes);
}
BENCHMARK(BitBltSrcCopyBand);

// A ROP3 with no loop of its own (P xor S xor D), pattern, source and target.
void BitBltGenericRop3Band(benchmark::State &state) {
  Band source, target;
  BRUSHOBJ *brush = PlatEngCreateBrush(0x336699, nullptr, nullptr, 0);
  RECTL rect{0, 0, kWidth, kHeight};
  POINTL at{0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(EngBitBlt(target.get(), source.get(), nullptr, nullptr, nullptr, &rect, &at, nullptr,
                                       brush, nullptr, 0x9696));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBandBytes);
  PlatEngDeleteBrush(brush);
}
BENCHMARK(BitBltGenericRop3Band);

// 8-bit pixels through a palette table into the 24-bit band.
void CopyBitsPaletteToBand(benchmark::State &state) {
  std::vector<ULONG> colors(256);
  for (ULONG i = 0; i < 256; ++i) colors[i] = i * 0x010203u;
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 256, colors.data(), 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  XLATEOBJ *xlate = PlatEngCreateXlate(indexed, bgr, 0);
  Band source(BMF_8BPP), target;
  RECTL rect{0, 0, kWidth, kHeight};
  POINTL at{0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(EngCopyBits(target.get(), source.get(), nullptr, xlate, &rect, &at));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBandBytes);
  PlatEngDeleteXlate(xlate);
  EngDeletePalette(indexed);
  EngDeletePalette(bgr);
}
BENCHMARK(CopyBitsPaletteToBand);

// A 24-bit or 8-bit grey rendering halftoned one to one into the one-bit
// band, as the main job's bands are: pixels per second, of a ramp (every
// pixel compared) and of white paper (the common case of a page).
void HalftoneToOneBitBand(benchmark::State &state) {
  const auto format = static_cast<ULONG>(state.range(0));
  Band source(format), target(BMF_1BPP);
  if (state.range(1) != 0) std::memset(source.get()->pvBits, 0xFF, source.get()->cjBits);
  RECTL rect{0, 0, kWidth, kHeight};
  POINTL origin{0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(EngStretchBlt(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, &origin,
                                           &rect, &rect, nullptr, HALFTONE));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(HalftoneToOneBitBand)->ArgsProduct({{BMF_24BPP, BMF_8BPP}, {0, 1}})->ArgNames({"format", "white"});

// A clip path about an A4 page at 600 dpi, as every form's box and many a
// table cell make: a rectangle (drawn 0) is set without drawing it; with a
// point added halfway along its top (drawn 1) it is drawn as any outline.
void ClipPathAboutAPage(benchmark::State &state) {
  const bool drawn = state.range(0) != 0;
  const LONG right = 4960 * 16, bottom = 7016 * 16;
  PATHOBJ *path = EngCreatePath();
  POINTFIX corners[] = {{right / 2, 8}, {right, 8}, {right, bottom}, {8, bottom}};
  PATHOBJ_bMoveTo(path, POINTFIX{8, 8});
  PATHOBJ_bPolyLineTo(path, drawn ? corners : corners + 1, drawn ? 4 : 3);
  PATHOBJ_bCloseFigure(path);
  const RECTL bounds{0, 0, 4960, 7016};
  CLIPOBJ *clip = EngCreateClip();
  for (auto _ : state) {
    if (!PlatEngSetClipPath(clip, path, FP_WINDINGMODE, &bounds)) state.SkipWithError("the clip was refused");
    benchmark::DoNotOptimize(clip->rclBounds);
  }
  EngDeleteClip(clip);
  EngDeletePath(path);
}
BENCHMARK(ClipPathAboutAPage)->Arg(0)->Arg(1)->ArgName("drawn");

}  // namespace
