// A page of a context shown as melvpages shows it: a sheet page inside a
// modeless one-page sheet, any other page as its dialog, with the messages
// its initialisation posted (the layout step) run.
#pragma once

#include <cstdint>

#include "core/dialogs.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "ui64/page/page_procedures.hpp"

namespace melv::test {

class ShownPage {
 public:
  ~ShownPage() { close(); }

  // → the page's window, null when the page is not in the context's table.
  HWND show(SettingsContext *context, PageId id) {
    close();
    PageDescriptor *page = CfgFindPage(context, id);
    if (!page) return nullptr;
    record_ = PROPSHEETPAGEW{};
    record_.dwSize = sizeof record_;
    record_.hInstance = CfgLoadResourceLibrary(context);
    record_.pszTemplate = MAKEINTRESOURCEW(id);
    record_.pfnDlgProc = UiPageOuterProc;
    record_.lParam = reinterpret_cast<LPARAM>(context);
    context->pageId = id;
    if ((page->kind & kSheetKinds) && !(page->kind & kModalKind)) {
      PROPSHEETHEADERW header{};
      header.dwSize = sizeof header;
      header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
      header.pszCaption = u"Sheet";
      header.nPages = 1;
      header.ppsp = &record_;
      frame_ = reinterpret_cast<HWND>(PropertySheetW(&header));
      page_ = frame_ ? reinterpret_cast<HWND>(SendMessageW(frame_, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    } else {
      frame_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr, UiPageOuterProc,
                                  reinterpret_cast<LPARAM>(&record_));
      page_ = frame_;
    }
    pump();
    return page_;
  }
  void close() {
    if (frame_) DestroyWindow(frame_);
    frame_ = page_ = nullptr;
  }
  static void pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  HWND frame() const { return frame_; }
  HWND page() const { return page_; }

 private:
  static constexpr uint16_t kSheetKinds = 0x3 | 0xF0;
  static constexpr uint16_t kModalKind = 0x4;
  PROPSHEETPAGEW record_{};
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
};

}  // namespace melv::test
