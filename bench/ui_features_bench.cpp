// The feature pages' drawing at the speed a user sees it: the stamp
// preview of a turned, framed, tiled text stamp painted into the page
// picture's cache, as at every repaint of the stamp's picture (aim: under
// 5 ms).
#include <benchmark/benchmark.h>

#include "core/control_extra.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "model_printer.hpp"
#include "ui64/features/stamp_preview.hpp"

namespace {

namespace item = melv::item;

// The preview's item list as the page initialisation leaves it.
constexpr ExtraPreviewItems kStampRoles{
    ExtraPreviewItems::kKind,
    {item::wdmWmChar, item::wdmWmFontName, item::wdmWmFontStyle, item::wdmWmEffect, item::wdmWmColor,
     item::wdmWmDensity, item::wdmWmAngle, item::wdmWmFontPoint, item::wdmWmImage, item::wdmWmFontScale,
     item::wdmWmPosi, item::wdmWmPosiTile, item::wdmWmOpaque}};

// The model printer with a 72-point "CONFIDENTIAL" in red at 45 degrees,
// framed and tiled, on A4 at 600 dpi, and a 32-bit picture cache.
struct StampBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  HDC cache = nullptr;
  ControlDescriptor control{};
  StampBench() {
    context = melv::bench::OpenModelPrinter(printer);
    if (!context) return;
    const auto set = [this](uint16_t id, uint64_t value) { CfgSetItemValue(context, id, value); };
    set(item::kdmFuncSelectWaterMark, 1);
    set(item::kdmWmKind, 1);
    set(item::kdmDstPaperWidthDot, 4960);
    set(item::kdmDstPaperLengthDot, 7014);
    set(item::kdmDstResolutionW, 600);
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmChar), u"CONFIDENTIAL");
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmFontName), u"DejaVu Sans");
    set(item::wdmWmFontPoint, 72);
    set(item::wdmWmAngle, 45);
    set(item::wdmWmEffect, 1);
    set(item::wdmWmColor, 1);
    set(item::wdmWmDensity, 100);
    set(item::wdmWmPosiTile, 1);
    cache = CreateCompatibleDC(nullptr);
    SelectObject(cache, CreateBitmap(100, 100, 1, 32, nullptr));
    context->work->pictures.cacheDC = cache;
    control.id = 2039;
    control.extra = &kStampRoles;
  }
};

void BM_StampPreviewTurnedAndTiled(benchmark::State &state) {
  static StampBench bench;
  if (!bench.cache) {
    state.SkipWithError("no model printer");
    return;
  }
  const RECT area{0, 0, 100, 100};
  for (auto _ : state) {
    if (!PgPaintStampPreview(bench.context, &bench.control, 50, 69, nullptr, &area)) {
      state.SkipWithError("nothing painted");
      return;
    }
  }
}
BENCHMARK(BM_StampPreviewTurnedAndTiled)->Unit(benchmark::kMillisecond);

}  // namespace
