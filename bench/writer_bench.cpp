// The command-stream writer in a page's inner loops: records reserved and
// flushed into an output that only counts (records per second, and the
// pool chunks a long page needs), path records of a 1,000-point engine
// path, and glyph compression of text-sized glyphs (bytes per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "gr64/allocation_pool.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/glyphs.hpp"
#include "gr64/writer/image_records.hpp"
#include "gr64/writer/paths.hpp"
#include "plat/engine/path.h"

namespace {

uint64_t g_counted = 0;

BOOL WINAPI CountingWrite(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  g_counted += count;
  *written = count;
  return TRUE;
}

// Records of `size` bytes, flushed every `perPage` records as a page end does.
void RecordsIntoCountingSink(benchmark::State &state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  const int64_t perPage = state.range(1);
  AllocationPool *pool = GrCreatePool();
  auto *device = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
  GrInitWriterState(device, pool);
  device->pageCount = 2;
  OutBindSink(&device->writer, reinterpret_cast<HMODULE>(uintptr_t{1}), nullptr, CountingWrite);
  int64_t onPage = 0;
  for (auto _ : state) {
    uint8_t *record = OutReserveRecord(&device->writer, size);
    std::memset(record, 0, size);
    record[0] = 16;
    if (++onPage == perPage) {
      OutFlush(&device->writer);
      onPage = 0;
    }
  }
  OutFlush(&device->writer);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * size);
  GrDestroyPool(pool);
}
BENCHMARK(RecordsIntoCountingSink)->Args({40, 200})->Args({40, 100000})->Args({24, 2000});

// A 1,000-point path (a start point, 498 line points and 167 curves) as one
// path record each time, flushed every 100 records as a page end does.
void PathRecordsIntoCountingSink(benchmark::State &state) {
  AllocationPool *pool = GrCreatePool();
  auto *device = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
  GrInitWriterState(device, pool);
  device->pageCount = 2;
  OutBindSink(&device->writer, reinterpret_cast<HMODULE>(uintptr_t{1}), nullptr, CountingWrite);
  PATHOBJ *path = EngCreatePath();
  PATHOBJ_bMoveTo(path, POINTFIX{0, 0});
  std::vector<POINTFIX> lines, curves;
  for (LONG i = 1; i <= 498; ++i) lines.push_back(POINTFIX{i * 16, (i % 7) * 16});
  for (LONG i = 0; i < 501; ++i) curves.push_back(POINTFIX{8000 + i * 8, 3000 + (i % 11) * 16});
  PATHOBJ_bPolyLineTo(path, lines.data(), static_cast<ULONG>(lines.size()));
  PATHOBJ_bPolyBezierTo(path, curves.data(), static_cast<ULONG>(curves.size()));
  PATHOBJ_bCloseFigure(path);
  int onPage = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GrPathToRecords(device, path, kPathFillWinding));
    if (++onPage == 100) {
      OutFlush(&device->writer);
      onPage = 0;
    }
  }
  OutFlush(&device->writer);
  state.SetItemsProcessed(state.iterations());
  EngDeletePath(path);
  GrDestroyPool(pool);
}
BENCHMARK(PathRecordsIntoCountingSink);

// A 24-bit band of 4960 x 128 pixels (an A4 width at 600 dpi) through the
// run writer, in colour (range 1) or converted to grey (range 0), flushed
// after every band.
void BandImagesIntoCountingSink(benchmark::State &state) {
  AllocationPool *pool = GrCreatePool();
  auto *device = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
  GrInitWriterState(device, pool);
  device->pageCount = 2;
  device->machineTypeColor = static_cast<uint32_t>(state.range(0));
  OutBindSink(&device->writer, reinterpret_cast<HMODULE>(uintptr_t{1}), nullptr, CountingWrite);
  constexpr uint32_t kPixels = 4960, kRows = 128;
  std::vector<uint8_t> bits(size_t{kPixels} * 3 * kRows);
  std::mt19937 random(7);
  for (uint8_t &b : bits) b = static_cast<uint8_t>(random());
  ImageArgs image{};
  image.width = kPixels;
  image.height = kRows;
  image.pixels = kPixels;
  image.rows = kRows;
  image.format = kImage24Bits;
  image.bits = bits.data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OutWriteImage(&device->writer, image));
    OutFlush(&device->writer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bits.size()));
  GrDestroyPool(pool);
}
BENCHMARK(BandImagesIntoCountingSink)->Arg(0)->Arg(1);

// Glyphs of 10- to 12-point text at 600 dpi: about 100 rows of 13 bytes,
// mostly white, with strokes of black runs.
std::vector<std::vector<uint8_t>> TextGlyphs(int count) {
  std::mt19937 random(600);
  std::uniform_int_distribution<int> pick(0, 99);
  std::vector<std::vector<uint8_t>> glyphs;
  for (int g = 0; g < count; ++g) {
    std::vector<uint8_t> bits(100 * 13, 0);
    for (size_t row = 0; row < 100; ++row) {
      const int from = pick(random) % 13;
      const int to = from + pick(random) % 5;
      for (int b = from; b <= to && b < 13; ++b) bits[row * 13 + b] = pick(random) < 70 ? 0xFF : 0x3C;
    }
    glyphs.push_back(std::move(bits));
  }
  return glyphs;
}

void CompressTextGlyphs(benchmark::State &state) {
  const auto glyphs = TextGlyphs(256);
  std::vector<uint8_t> out(OutGlyphCompressionBound(100 * 13));
  size_t i = 0;
  for (auto _ : state) {
    const auto &bits = glyphs[i++ & 255];
    benchmark::DoNotOptimize(OutCompressGlyph(bits.data(), static_cast<uint32_t>(bits.size()), out.data(),
                                              static_cast<uint32_t>(out.size())));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 100 * 13);
}
BENCHMARK(CompressTextGlyphs);

}  // namespace
