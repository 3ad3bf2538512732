// The settings summary, rebuilt on every paint of its control: the 175
// lines of the usage-limitation status (aim: under 1 ms) and, beside it,
// the 28 lines of the status list (report). The functions whose lines
// the rules keep are turned on, so that most lines are written; the
// "characters" counter gives the length of the text. Beside them, the font
// page's family list filled with the machine's fonts, one substitution line
// per family (report; "families" counts them).
#include <benchmark/benchmark.h>

#include "bench_root.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/controls.h"
#include "plat/window.h"
#include "spooler_helpers.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/features/fonts/font_family_enum.hpp"
#include "ui64/features/fonts/font_table_module.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui_resource_library.hpp"

namespace {

namespace item = melv::item;

struct SummaryBench {
  HANDLE printer = nullptr;
  SettingsContext *context = nullptr;
  bool installed = false;

  SummaryBench() {
    melv::bench::use_temporary_root();
    UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
    installed = printer && melv::bench::InstallResourceLibrary(printer);
    if (!installed) return;
    context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
    if (!context) return;
    for (uint16_t id : {item::kdmFuncSelectCover, item::kdmFuncSelectMark, item::kdmFuncSelectWaterMark,
                        item::kdmFuncSelectMargin, item::kdmFuncSelectCopyProtect, item::kdmFuncSelectNup,
                        item::kdmHFFuncSelectDate, item::kdmHFFuncSelectPage, item::kdmHFFuncSelectString})
      CfgSetItemValue(context, id, 1);
    CfgSetItemValue(context, item::kdmWmKind, 1);
  }
  ~SummaryBench() {
    if (context) UiReleaseContextAs(context, kReleaseDestroy);
  }
};

SummaryBench &Bench() {
  static SummaryBench bench;
  return bench;
}

// A page's control given a window of its own while the loop runs; run
// gets the context, page and control, and answers what its counter counts.
template <class Run>
void OnControl(benchmark::State &state, PageId pageId, ControlId controlId, const char16_t *windowClass, DWORD style,
               Run &&run) {
  SummaryBench &bench = Bench();
  PageDescriptor *page = bench.context ? CfgFindPage(bench.context, pageId) : nullptr;
  ControlDescriptor *control = page ? CfgFindControlById(bench.context, page, controlId) : nullptr;
  if (!control) {
    state.SkipWithError(bench.installed ? "no such control" : "no resource library installed");
    return;
  }
  control->window = CreateWindowExW(0, windowClass, u"", WS_POPUP | style, 0, 0, 400, 300, nullptr, nullptr,
                                    nullptr, nullptr);
  run(bench.context, page, control);
  DestroyWindow(control->window);
  control->window = nullptr;
}

void Summary(benchmark::State &state, PageId pageId, ControlId controlId) {
  OnControl(state, pageId, controlId, u"EDIT", ES_MULTILINE,
            [&](SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
              for (auto _ : state) PgBuildSettingsSummary(context, page, control);
              state.counters["characters"] = static_cast<double>(GetWindowTextLengthW(control->window));
            });
}

void BM_LimitationStatusSummary(benchmark::State &state) {
  Summary(state, PageId::MVX_IDD_DIALOG_LIMITATION_STATUS, ControlId::MVX_IDC_LIMITATION_STATUS_LIST);
}
BENCHMARK(BM_LimitationStatusSummary)->Unit(benchmark::kMicrosecond);

void BM_StatusListSummary(benchmark::State &state) { Summary(state, PageId::MVX_IDD_DIALOG_STATUS, ControlId::MVX_IDC_STATUS_LIST); }
BENCHMARK(BM_StatusListSummary)->Unit(benchmark::kMicrosecond);

void BM_FontFamilyList(benchmark::State &state) {
  OnControl(state, PageId::MVX_IDD_TTF, ControlId::MVX_IDC_TTF_CHOICE_TTF, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
            [&](SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
              for (auto _ : state) PgFontTableOnControl(context, page, control, WM_INITDIALOG, 0, 0, nullptr);
              state.counters["families"] = static_cast<double>(SendMessageW(control->window, LB_GETCOUNT, 0, 0));
            });
}
BENCHMARK(BM_FontFamilyList)->Unit(benchmark::kMicrosecond);

}  // namespace
