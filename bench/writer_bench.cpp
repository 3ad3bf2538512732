// The command-stream writer in a page's inner loops: records reserved and
// flushed into an output that only counts (records per second, and the
// pool chunks a long page needs), path records of a 1,000-point engine
// path, and glyph compression of text-sized glyphs (bytes per second).
//
// The pool keeps what a page takes for the next one, so memory is not
// handed back to the system and faulted in again: a record on a
// 100,000-record page should cost at most twice what one on a 200-record
// page does, and a fresh process's first 24-bit A4 page at 1200 dpi at most
// twice its later pages. The first page runs in a child process of this
// program (started with MELV_WRITER_BENCH_PAGES set), so that it meets the
// C library's heap as a new process does.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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

// A writer with its own pool, bound to the counting output.
struct CountingWriter {
  AllocationPool *pool = GrCreatePool();
  PdevWriterState *device = nullptr;
  explicit CountingWriter(uint32_t colour = 1) {
    device = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
    GrInitWriterState(device, pool);
    device->pageCount = 2;
    device->machineTypeColor = colour;
    OutBindSink(&device->writer, reinterpret_cast<HMODULE>(uintptr_t{1}), nullptr, CountingWrite);
  }
  ~CountingWriter() { GrDestroyPool(pool); }
  RecordWriter *writer() { return &device->writer; }
};

// One record of `size` bytes; every `perPage` records a page end flushes.
void PutRecord(CountingWriter &out, uint32_t size, int64_t perPage, int64_t &onPage) {
  uint8_t *record = OutReserveRecord(out.writer(), size);
  std::memset(record, 0, size);
  record[0] = 16;
  if (++onPage == perPage) {
    OutFlush(out.writer());
    onPage = 0;
  }
}

void WriteRecords(CountingWriter &out, uint32_t size, int64_t perPage, int64_t count) {
  int64_t onPage = 0;
  for (int64_t i = 0; i < count; ++i) PutRecord(out, size, perPage, onPage);
  OutFlush(out.writer());
}

// Nanoseconds per record of 40-byte records on 200-record pages, the
// short-page baseline.
double ShortPageNanosPerRecord() {
  CountingWriter out;
  constexpr int64_t kRecords = 2000000;
  WriteRecords(out, 40, 200, kRecords / 10);
  const auto start = std::chrono::steady_clock::now();
  WriteRecords(out, 40, 200, kRecords);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kRecords;
}

// Records of `size` bytes, flushed every `perPage` records as a page end
// does; `per_record_vs_200_record_page` is the cost of one against the
// short-page baseline measured beside it.
void RecordsIntoCountingSink(benchmark::State &state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  const int64_t perPage = state.range(1);
  const double baseline = ShortPageNanosPerRecord();
  CountingWriter out;
  int64_t onPage = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) PutRecord(out, size, perPage, onPage);
  OutFlush(out.writer());
  const double perRecord = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["per_record_vs_200_record_page"] = perRecord / baseline;
}
BENCHMARK(RecordsIntoCountingSink)->Args({40, 200})->Args({40, 100000})->Args({24, 2000});

// A 24-bit colour A4 page at 1200 dpi (9921 x 14031 pixels) through the run
// writer in bands of 128 rows, the way the band loop hands them over,
// flushed at its end. The band's pixels are the same for every band.
constexpr uint32_t kA4Pixels = 9921, kA4Rows = 14031, kBandRows = 128;

const std::vector<uint8_t> &ColourBand() {
  static const std::vector<uint8_t> bits = [] {
    std::vector<uint8_t> band(size_t{kA4Pixels} * 3 * kBandRows);
    std::mt19937 random(1200);
    for (uint8_t &b : band) b = static_cast<uint8_t>(random());
    return band;
  }();
  return bits;
}

void WriteColourA4Page(CountingWriter &out) {
  const std::vector<uint8_t> &bits = ColourBand();
  for (uint32_t top = 0; top < kA4Rows; top += kBandRows) {
    ImageArgs image{};
    image.y = static_cast<int32_t>(top);
    image.width = kA4Pixels;
    image.height = static_cast<int32_t>(std::min(kBandRows, kA4Rows - top));
    image.pixels = kA4Pixels;
    image.rows = static_cast<uint32_t>(image.height);
    image.format = kImage24Bits;
    image.bits = bits.data();
    OutWriteImage(out.writer(), image);
  }
  OutFlush(out.writer());
}

double PageMilliseconds(CountingWriter &out) {
  const auto start = std::chrono::steady_clock::now();
  WriteColourA4Page(out);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The child: its first page, then the median of three more, on stdout.
int RunPagesInThisProcess() {
  ColourBand();
  CountingWriter out;
  const double first = PageMilliseconds(out);
  double later[3];
  for (double &ms : later) ms = PageMilliseconds(out);
  std::sort(later, later + 3);
  std::printf("%f %f\n", first, later[1]);
  return 0;
}

extern "C" char **environ;

// Runs this program as a child that writes pages; false when it failed.
bool PagesOfAFreshProcess(double *first, double *steady) {
  std::vector<char *> env;
  std::string marker = "MELV_WRITER_BENCH_PAGES=1";
  for (char **e = environ; *e; ++e) env.push_back(*e);
  env.push_back(marker.data());
  env.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char text[128] = {};
  ssize_t got = spawned == 0 ? read(out[0], text, sizeof text - 1) : -1;
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text, "%lf %lf", first, steady) == 2;
}

// The first page of a fresh process (the time reported), with the steady
// pages of the same process as `steady_ms` and the ratio of the two.
void FirstColourA4PageAt1200DpiOfAFreshProcess(benchmark::State &state) {
  double firstTotal = 0, steadyTotal = 0;
  for (auto _ : state) {
    double first = 0, steady = 0;
    if (!PagesOfAFreshProcess(&first, &steady)) {
      state.SkipWithError("the page process failed");
      break;
    }
    state.SetIterationTime(first / 1000.0);
    firstTotal += first;
    steadyTotal += steady;
  }
  state.counters["steady_ms"] = benchmark::Counter(steadyTotal, benchmark::Counter::kAvgIterations);
  state.counters["first_vs_steady"] = steadyTotal > 0 ? firstTotal / steadyTotal : 0;
}
BENCHMARK(FirstColourA4PageAt1200DpiOfAFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A 1,000-point path (a start point, 498 line points and 167 curves) as one
// path record each time, flushed every 100 records as a page end does.
void PathRecordsIntoCountingSink(benchmark::State &state) {
  CountingWriter out;
  PdevWriterState *device = out.device;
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
}
BENCHMARK(PathRecordsIntoCountingSink);

// A 24-bit band of 4960 x 128 pixels (an A4 width at 600 dpi) through the
// run writer, in colour (range 1) or converted to grey (range 0), flushed
// after every band; `vs_memcpy` against copying the band's bytes.
void BandImagesIntoCountingSink(benchmark::State &state) {
  CountingWriter out(static_cast<uint32_t>(state.range(0)));
  constexpr uint32_t kPixels = 4960, kRows = 128;
  std::vector<uint8_t> bits(size_t{kPixels} * 3 * kRows);
  std::mt19937 random(7);
  for (uint8_t &b : bits) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> copy(bits.size());
  constexpr int kCopies = 200;
  const auto copyStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(copy.data(), bits.data(), bits.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  const double copyNanos =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - copyStart).count() / kCopies;
  ImageArgs image{};
  image.width = kPixels;
  image.height = kRows;
  image.pixels = kPixels;
  image.rows = kRows;
  image.format = kImage24Bits;
  image.bits = bits.data();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OutWriteImage(out.writer(), image));
    OutFlush(out.writer());
  }
  const double bandNanos = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bits.size()));
  state.counters["vs_memcpy"] = bandNanos / copyNanos;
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

int main(int argc, char **argv) {
  if (std::getenv("MELV_WRITER_BENCH_PAGES")) return RunPagesInThisProcess();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
