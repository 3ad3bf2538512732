// melvgr's raster pages through its own entries, with an output that only
// counts (no renderer: the bands stay as the band loop whitens them).
//
// - Driver CPU per 1200-dpi A4 page, DrvStartBanding to the last
//   DrvNextBand, on the model's A4 printable area (9,520 x 13,630 dots: 48
//   bands of 288 rows, about 395 MB of 24-bit image data): under 0.25 s for
//   a 24-bit colour page and for a grey-converted page; 1-bit reported.
// - One 9,520 x 288 band through OutBandToImage against memcpy of the same
//   bytes in the same run: the "memcpy_ratio" counter (band throughput over
//   memcpy's) should be at least 0.5 for 24-bit colour and 1-bit bands; the
//   grey conversion is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_entry.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr_bench_process.hpp"
#include "gr64/writer/image_calls.hpp"
#include "plat/module.h"
#include "spooler_helpers.hpp"

namespace {

namespace item = melv::item;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kPaperA4 = 9;
constexpr LONG kBandWidth = 9520, kBandRows = 288;

uint64_t g_counted = 0;

BOOL WINAPI CountingWrite(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  g_counted += count;
  *written = count;
  return TRUE;
}

enum class PageKind { Colour, Grey, Mono };

// The test printer with the model's description, and a physical device in
// raster mode at 1200 dpi on A4 with its banding surface, its output bound
// to the counting write.
class RasterDevice {
 public:
  explicit RasterDevice(PageKind kind) {
    Setup();
    std::vector<uint8_t> devmode = Devmode(kind);
    if (devmode.empty()) return;
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
    handle_ = DrvEnablePDEV(reinterpret_cast<DEVMODEW *>(devmode.data()), nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                            reinterpret_cast<ULONG *>(&gdi), sizeof dev, &dev, nullptr, nullptr, Printer());
    if (handle_ == nullptr) return;
    hdev_ = PlatEngCreateDevice(&Table(), nullptr, nullptr);
    PlatEngSetDevicePhysical(hdev_, handle_, &gdi);
    PlatEngSetDeviceInfo(hdev_, &dev);
    DrvCompletePDEV(handle_, hdev_);
    surface_ = DrvEnableSurface(handle_);
    if (surface_ == nullptr) return;
    band_ = EngLockSurface(surface_);
    DriverPdev *device = reinterpret_cast<DriverPdev *>(handle_);
    // Any loaded module stands for the output: only its write is called.
    OutBindSink(&device->state.writer, GetModuleHandleW(nullptr), nullptr, CountingWrite);
  }
  ~RasterDevice() {
    if (band_ != nullptr) EngUnlockSurface(band_);
    if (handle_ != nullptr) {
      OutUnbindSink(&reinterpret_cast<DriverPdev *>(handle_)->state.writer);
      DrvDisableSurface(handle_);
      DrvDisablePDEV(handle_);
    }
    if (hdev_ != nullptr) PlatEngDeleteDevice(hdev_);
  }
  RasterDevice(const RasterDevice &) = delete;
  RasterDevice &operator=(const RasterDevice &) = delete;

  bool ready() const { return band_ != nullptr; }
  const SURFOBJ *band() const { return band_; }

  // One page's band loop; the bands it sent.
  int Page() {
    POINTL origin{};
    if (!DrvStartBanding(band_, &origin)) return -1;
    int bands = 0;
    while (origin.y != -1) {
      if (!DrvNextBand(band_, &origin)) return -1;
      ++bands;
    }
    return bands;
  }

 private:
  static void Setup() {
    static const bool done = [] {
      melv::bench::use_melvgr_process();
      return true;
    }();
    (void)done;
  }
  static HANDLE Printer() {
    static HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    return printer;
  }
  static const DRVENABLEDATA &Table() {
    static DRVENABLEDATA data = [] {
      DRVENABLEDATA d{};
      GrFillDriverTable(DDI_DRIVER_VERSION_NT5_01, sizeof d, &d);
      return d;
    }();
    return data;
  }
  static std::vector<uint8_t> Devmode(PageKind kind) {
    SettingsContext *context = CfgOpenContext(Printer(), Printer(), nullptr, kModeGraphicsCall);
    if (context == nullptr) return {};
    CfgSetItemValue(context, item::kdmImagePrint, 1);
    CfgSetItemValue(context, item::dmPaperSize, kPaperA4);
    CfgSetItemValue(context, item::dmPrintQuality, 1200);
    CfgSetItemValue(context, item::kdmMachineTypeColor, kind == PageKind::Colour ? 1 : 0);
    CfgSetItemValue(context, item::dmColor, kind == PageKind::Mono ? 1 : 2);
    CfgSetItemValue(context, item::kdmColorProcess, kind == PageKind::Mono ? 1 : 0);
    std::vector<uint8_t> devmode(context->buffer, context->buffer + kDevmodeSize);
    CfgReleaseContext(context);
    return devmode;
  }

  DHPDEV handle_ = nullptr;
  HDEV hdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ *band_ = nullptr;
};

void RasterPage(benchmark::State &state, PageKind kind) {
  RasterDevice device(kind);
  if (!device.ready()) {
    state.SkipWithError("no raster device");
    return;
  }
  int bands = 0;
  g_counted = 0;
  for (auto _ : state) {
    bands = device.Page();
    if (bands < 0) {
      state.SkipWithError("a band failed");
      return;
    }
  }
  state.counters["bands"] = bands;
  state.counters["band_rows"] = device.band()->sizlBitmap.cy;
  state.counters["page_width"] = device.band()->sizlBitmap.cx;
  state.counters["bytes_out"] =
      benchmark::Counter(static_cast<double>(g_counted), benchmark::Counter::kAvgIterations);
}

// One band through the image writer beside memcpy of its bytes.
void OneBand(benchmark::State &state, ULONG format, uint32_t colourMachine) {
  AllocationPool *pool = GrCreatePool();
  auto *writer = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
  GrInitWriterState(writer, pool);
  writer->pageCount = 2;
  writer->rasterMode = 1;
  writer->machineTypeColor = colourMachine;
  writer->color = 2;
  OutBindSink(&writer->writer, GetModuleHandleW(nullptr), nullptr, CountingWrite);
  HSURF handle = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{kBandWidth, kBandRows}, 0, format, BMF_TOPDOWN, nullptr));
  SURFOBJ *band = EngLockSurface(handle);
  std::memset(band->pvBits, 0x5A, band->cjBits);
  std::vector<uint8_t> copy(band->cjBits);
  const RECTL at{0, 0, kBandWidth, kBandRows};
  double bandSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    OutResetWriter(&writer->writer);
    if (!OutBandToImage(writer, nullptr, band, POINTL{0, 0}, at) || !OutFlush(&writer->writer)) {
      state.SkipWithError("the band was not written");
      break;
    }
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    bandSeconds += spent;
    state.SetIterationTime(spent);
    start = Clock::now();
    std::memcpy(copy.data(), band->pvBits, band->cjBits);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copySeconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * band->cjBits);
  if (bandSeconds > 0) state.counters["memcpy_ratio"] = copySeconds / bandSeconds;
  EngUnlockSurface(band);
  EngDeleteSurface(handle);
  GrDestroyPool(pool);
}

}  // namespace

BENCHMARK_CAPTURE(RasterPage, colour_24bit, PageKind::Colour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RasterPage, grey_from_24bit, PageKind::Grey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RasterPage, mono_1bit, PageKind::Mono)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneBand, colour_24bit, BMF_24BPP, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneBand, grey_from_24bit, BMF_24BPP, 0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneBand, mono_1bit, BMF_1BPP, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
