// The window layer: a dialog of 60 controls made from its template and
// destroyed, messages sent through a subclassed control, and a property
// sheet of 8 such pages built with each page shown in turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_root.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"

namespace {

// Appends the value low byte first, as the template format lays out its fields.
void put16(std::vector<BYTE> &b, uint16_t v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void put32(std::vector<BYTE> &b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
// Writes the UTF-16 units and a terminating zero, so u"Page" adds 10 bytes.
void text(std::vector<BYTE> &b, const char16_t *t) {
  for (; *t != 0; ++t) put16(b, *t);
  put16(b, 0);
}

// A page of 60 controls of every standard class, as the driver's pages are.
std::vector<BYTE> page_template() {
  // Paired by index with kStyles, so each class ordinal gets a style of its own class, such as
  // SS_LEFT with 0x82.
  static const uint16_t kClasses[] = {0x80, 0x80, 0x82, 0x81, 0x85, 0x83};
  static const uint32_t kStyles[] = {BS_AUTOCHECKBOX, BS_PUSHBUTTON, SS_LEFT, ES_AUTOHSCROLL, CBS_DROPDOWNLIST, LBS_NOTIFY};
  std::vector<BYTE> b;
  // Extended dialog template header: version 1 and the 0xFFFF signature, then help ID, extended
  // style and style.
  put16(b, 1);
  put16(b, 0xFFFF);
  put32(b, 0);
  put32(b, 0);
  put32(b, WS_POPUP | WS_CAPTION | DS_SETFONT);
  // Must equal the 60 items the loop below writes.
  put16(b, 60);
  for (uint16_t v : {0, 0, 400, 300}) put16(b, v);
  put16(b, 0);
  put16(b, 0);
  text(b, u"Page");
  put16(b, 8);
  put16(b, 400);
  // One word for two bytes: italic 0, then character set 1.
  put16(b, 0x0100);
  text(b, u"MS Shell Dlg");
  for (int i = 0; i < 60; ++i) {
    while (b.size() % 4) b.push_back(0);
    put32(b, 0);
    put32(b, 0);
    put32(b, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kStyles[i % 6]);
    // Six columns 60 units apart and ten rows 25 apart, each control 55 by 12; i = 13 sits at (60,
    // 50).
    for (int v : {(i % 6) * 60, (i / 6) * 25, 55, 12}) put16(b, static_cast<uint16_t>(v));
    put32(b, static_cast<uint32_t>(1000 + i));
    // 0xFFFF marks the next word as a class ordinal rather than a class name.
    put16(b, 0xFFFF);
    put16(b, kClasses[i % 6]);
    text(b, u"Label");
    // No creation data follows the item.
    put16(b, 0);
  }
  return b;
}

// TRUE only for WM_INITDIALOG; every other message is left to default handling.
INT_PTR CALLBACK plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void DialogOf60Controls(benchmark::State &state) {
  melv::bench::use_temporary_root();
  const std::vector<BYTE> page = page_template();
  for (auto _ : state) {
    HWND dlg = PlatCreateDialogFromTemplate(nullptr, page.data(), page.size(), nullptr, plain, 0);
    if (dlg == nullptr) state.SkipWithError("the template was refused");
    DestroyWindow(dlg);
  }
}
BENCHMARK(DialogOf60Controls)->Unit(benchmark::kMicrosecond);

// The target: below 30 ms for the sheet.
void SheetOf8PagesOf60Controls(benchmark::State &state) {
  melv::bench::use_temporary_root();
  const std::vector<BYTE> page = page_template();
  std::vector<PROPSHEETPAGEW> pages(8);
  for (PROPSHEETPAGEW &p : pages) {
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT;
    // All eight pages point into one template buffer, which must outlive every sheet built from
    // it.
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(page.data());
    p.pfnDlgProc = plain;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_MODELESS makes PropertySheetW return the sheet's window instead of running its own loop,
  // hence the cast of its result.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = u"Sheet";
  header.nPages = 8;
  header.ppsp = pages.data();
  for (auto _ : state) {
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (sheet == nullptr) state.SkipWithError("the sheet was refused");
    // Page 0 is selected when the sheet opens; selecting 1 through 7 shows each other page once.
    for (WPARAM i = 1; i < 8; ++i) SendMessageW(sheet, PSM_SETCURSEL, i, 0);
    DestroyWindow(sheet);
  }
}
BENCHMARK(SheetOf8PagesOf60Controls)->Unit(benchmark::kMillisecond);

// The EDIT class's previous procedure, to which subclass forwards every message.
WNDPROC original = nullptr;
LRESULT CALLBACK subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(original, h, msg, wp, lp); }

void ThousandMessagesThroughASubclass(benchmark::State &state) {
  melv::bench::use_temporary_root();
  HWND edit = CreateWindowExW(0, u"EDIT", u"text", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  // Stored before the first message is sent, since subclass forwards through it.
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  state.SetItemsProcessed(state.iterations() * 1000);
  DestroyWindow(edit);
}
BENCHMARK(ThousandMessagesThroughASubclass)->Unit(benchmark::kMicrosecond);

}  // namespace
