// The page refresh on the BASIC page of the model's resource library, run
// by the page procedure as a dialog: the incremental refresh after one
// combo's setting changed, beside a full refresh of the same page in the
// same run (aim: at most one quarter of it; the "ratio" counter), and the
// time from opening the UI's context to the first painted page (aim: under
// 200 ms; reported as "init_to_paint_ms").
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_root.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "spooler_helpers.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui_resource_library.hpp"

namespace {

namespace item = melv::item;

void Drain() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A context of the printer with BASIC open as a dialog and painted once.
struct OpenPage {
  SettingsContext *context = nullptr;
  PageDescriptor *page = nullptr;
  HWND frame = nullptr;
  HWND window = nullptr;

  explicit OpenPage(HANDLE printer) {
    context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
    if (!context) return;
    context->pageId = PageId::MVX_IDD_BASIC;
    page = CfgFindPage(context, PageId::MVX_IDD_BASIC);
    // A sheet page's template is a child: a frame stands in for the sheet.
    frame = CreateWindowExW(0, u"#32770", u"sheet", WS_POPUP | WS_VISIBLE, 20, 20, 800, 700, nullptr, nullptr,
                            nullptr, nullptr);
    window = CreateDialogParamW(CfgLoadResourceLibrary(context), MAKEINTRESOURCEW(PageId::MVX_IDD_BASIC), frame,
                                UiPageDialogProc, reinterpret_cast<LPARAM>(context));
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    Drain();
    UpdateWindow(window);
  }
  ~OpenPage() {
    if (frame) DestroyWindow(frame);
    Drain();
    if (context) UiReleaseContextAs(context, kReleaseDestroy);
  }
  bool ready() const { return context && page && window; }
};

struct RefreshBench {
  HANDLE printer = nullptr;
  bool installed = false;
  double initToPaintMs = 0;
  OpenPage *open = nullptr;

  RefreshBench() {
    melv::bench::use_temporary_root();
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    installed = printer && melv::bench::InstallResourceLibrary(printer);
    if (!installed) return;
    const auto start = std::chrono::steady_clock::now();
    open = new OpenPage(printer);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    initToPaintMs = spent.count();
  }
  bool ready() const { return installed && open && open->ready(); }
  const char *why() const {
    if (!installed) return "no resource library installed";
    if (!open || !open->context) return "no UI context";
    return open->page ? "BASIC did not open as a dialog" : "no BASIC page";
  }
};

RefreshBench &Bench() {
  static RefreshBench bench;
  return bench;
}

// The media-type choice's setting moved between two values, as a pick in
// its combo writes it.
void ChangeOneCombo(SettingsContext *context, int round) {
  CfgSetItemValue(context, item::kdmMediaType, static_cast<uint64_t>(round & 1));
}

double FullRefreshMicroseconds(const OpenPage &open, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) UiRefreshPage(open.context, open.page, 1);
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

void BM_FullRefreshOfBasic(benchmark::State &state) {
  RefreshBench &bench = Bench();
  if (!bench.ready()) {
    state.SkipWithError(bench.why());
    return;
  }
  for (auto _ : state) UiRefreshPage(bench.open->context, bench.open->page, 1);
  state.counters["init_to_paint_ms"] = bench.initToPaintMs;
}
BENCHMARK(BM_FullRefreshOfBasic)->Unit(benchmark::kMicrosecond);

void BM_RefreshOfBasicAfterOneComboChange(benchmark::State &state) {
  RefreshBench &bench = Bench();
  if (!bench.ready()) {
    state.SkipWithError(bench.why());
    return;
  }
  const OpenPage &open = *bench.open;
  const double full = FullRefreshMicroseconds(open, 50);
  int round = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ChangeOneCombo(open.context, ++round);
    UiRefreshPage(open.context, open.page, 0);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  const double incremental = round ? spent.count() / round : 0;
  state.counters["full_us"] = full;
  state.counters["incremental_us"] = incremental;
  state.counters["ratio"] = full > 0 ? incremental / full : 0;
}
BENCHMARK(BM_RefreshOfBasicAfterOneComboChange)->Unit(benchmark::kMicrosecond);

}  // namespace
