// The pointer over a page: WM_NCHITTEST to a control of a page of 60
// controls through the control subclass, and WM_MOUSEMOVE to the page
// through the page procedure, beside the same pair on a plain dialog's
// control in the same run (aim: under 50 µs a pair; the ratio reported).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

#include "model_printer.hpp"
#include "plat/dialog.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

constexpr int kControls = 60;
constexpr int kColumns = 6;

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A dialog window with 60 static controls on a grid; the page's first
// control carries a hint, so the pointer on it keeps its prepared hint.
HWND MakeDialog(DLGPROC procedure, SettingsContext *context) {
  HWND dialog = CreateWindowExW(0, u"#32770", u"page", WS_POPUP | WS_VISIBLE, 50, 50, 700, 500, nullptr, nullptr,
                                nullptr, nullptr);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  for (int i = 0; i < kControls; ++i)
    CreateWindowExW(0, u"STATIC", u"label", WS_CHILD | WS_VISIBLE, 10 + (i % kColumns) * 110, 10 + (i / kColumns) * 40,
                    100, 30, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(3000 + i)), nullptr, nullptr);
  return dialog;
}

struct LivePage {
  SettingsContext *context = nullptr;
  PageDescriptor page{};
  PageTable table{};
  PageTable *modelPages = nullptr;  // the context's own, kept while the page stands in
  std::array<ControlDescriptor, kControls> controls{};
  HWND pageWindow = nullptr;
  HWND plainWindow = nullptr;

  LivePage() {
    HANDLE printer = nullptr;
    context = melv::bench::OpenModelPrinter(printer);
    if (!context) return;
    page.id = 1002;
    page.controls = controls.data();
    page.controlCount = kControls;
    table = PageTable{1, &page};
    modelPages = context->pages;
    context->pages = &table;
    context->pageId = page.id;
    pageWindow = MakeDialog(UiPageDialogProc, context);
    plainWindow = MakeDialog(PlainDialogProc, nullptr);
    UiSetPageWindow(&page, pageWindow);
    for (int i = 0; i < kControls; ++i) {
      ControlDescriptor &control = controls[static_cast<size_t>(i)];
      control.kind = kKindStaticText;
      control.id = static_cast<uint16_t>(3000 + i);
      control.window = GetDlgItem(pageWindow, control.id);
      UiAttachControl(context, &page, &control);
    }
    controls[0].hint = 372;
  }
};

// The pair on the first control of a dialog: the pointer's hit test to the
// control, its move to the dialog.
void Pair(HWND dialog) {
  HWND control = GetDlgItem(dialog, 3000);
  RECT rect{};
  GetWindowRect(control, &rect);
  const LPARAM screen = MAKELPARAM(rect.left + 20, rect.top + 10);
  benchmark::DoNotOptimize(SendMessageW(control, WM_NCHITTEST, 0, screen));
  POINT client{rect.left + 20, rect.top + 10};
  ScreenToClient(dialog, &client);
  benchmark::DoNotOptimize(SendMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y)));
}

double MicrosecondsPerPair(HWND dialog, int pairs) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pairs; ++i) Pair(dialog);
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / pairs;
}

void BM_HoverPairOnPageOfSixtyControls(benchmark::State &state) {
  static LivePage live;
  if (!live.context) {
    state.SkipWithError("no context");
    return;
  }
  const double plain = MicrosecondsPerPair(live.plainWindow, 2000);
  const auto start = std::chrono::steady_clock::now();
  int64_t pairs = 0;
  for (auto _ : state) {
    Pair(live.pageWindow);
    ++pairs;
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  const double page = pairs ? spent.count() / static_cast<double>(pairs) : 0;
  state.counters["plain_us"] = plain;
  state.counters["page_us"] = page;
  state.counters["ratio"] = plain > 0 ? page / plain : 0;
}
BENCHMARK(BM_HoverPairOnPageOfSixtyControls)->Unit(benchmark::kMicrosecond);

}  // namespace
