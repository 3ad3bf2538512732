// Drawing the printer picture (108 x 91, 8 bits, through its mask) into a
// control, as a page does at every repaint (aim: under 0.5 ms), and the
// same composed off-screen and copied out once.
#include <benchmark/benchmark.h>


#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "model_printer.hpp"
#include "picture_library_copy.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/resources/picture_library.hpp"

namespace {

constexpr uint32_t kPrinterPicture = 8213;

// The model printer with the built picture library in its driver folder,
// and a 32-bit memory context lent as the control's paint context.
struct PictureBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  HDC dc = nullptr;
  PictureBench() {
    context = melv::bench::OpenModelPrinter(printer);
    if (!melv::bench::CopyPictureLibrary(context)) return;
    CfgSetItemOption(context, melv::item::kdmMachineTypeColor, 1);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateBitmap(160, 120, 1, 32, nullptr));
    context->work->pictures.paintDC = dc;
    context->work->pictures.backColor = RGB(240, 240, 240);
    if (!UiLoadPictureModule(context)) dc = nullptr;
  }
};

// The bench's picture set-up, or null after marking the run skipped.
PictureBench *Ready(benchmark::State &state) {
  static PictureBench bench;
  if (bench.dc) return &bench;
  state.SkipWithError("no picture library");
  return nullptr;
}

void BM_DrawPrinterPictureWithMask(benchmark::State &state) {
  PictureBench *bench = Ready(state);
  if (!bench) return;
  const RECT area{0, 0, 160, 120};
  for (auto _ : state) {
    UiDrawPicture(bench->context, nullptr, nullptr, nullptr, &area, MAKEINTRESOURCEW(kPrinterPicture), 0, 1);
  }
}
BENCHMARK(BM_DrawPrinterPictureWithMask)->Unit(benchmark::kMillisecond);

void BM_DrawPrinterPictureOffScreenAndCopy(benchmark::State &state) {
  PictureBench *bench = Ready(state);
  if (!bench) return;
  const RECT area{0, 0, 160, 120};
  for (auto _ : state) {
    UiResetPictureCache(bench->context);
    UiDrawPicture(bench->context, nullptr, nullptr, nullptr, &area, MAKEINTRESOURCEW(kPrinterPicture), 0x1, 1);
    UiBlitCachedPicture(bench->context, nullptr, &area);
  }
}
BENCHMARK(BM_DrawPrinterPictureOffScreenAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
