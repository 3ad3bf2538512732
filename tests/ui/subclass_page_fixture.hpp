// A live page for the control subclass: the UI settings fixture's context
// with a page table of its own (one page, the controls a test adds), a
// page window that keeps the context as a dialog does and counts the
// refresh requests it gets, and controls attached through their kind so
// that their windows run the subclass procedure.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/description/records.hpp"
#include "core/dialog_ids.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/testing.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/subclass/control_window_proc.hpp"
#include "ui64/subclass/hint_popup.hpp"
#include "ui_settings_fixture.hpp"

namespace melv::test {

class SubclassPageFixture : public UiSettingsFixture {
 protected:

  void SetUp() override {
    UiSettingsFixture::SetUp();
    paints() = 0;
    saved_pages_ = ctx_->pages;
    page_ = PageDescriptor{};
    page_.id = PageId::MVX_IDD_BASIC;
    page_.controls = controls_.data();
    table_ = PageTable{1, &page_};
    ctx_->pages = &table_;
    ctx_->pageId = PageId::MVX_IDD_BASIC;
    window_ = CreateWindowExW(0, PageClass(), u"page", WS_POPUP | WS_VISIBLE, kPageLeft, kPageTop, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_));
    UiSetPageWindow(&page_, window_);
  }
  void TearDown() override {
    if (ctx_ && ctx_->work) {
      UiHideHint(ctx_, window_);
      if (ctx_->work->pages.hintWindow) DestroyWindow(ctx_->work->pages.hintWindow);
      ctx_->work->pages = UiPageState{};
    }
    if (window_) DestroyWindow(window_);
    if (ctx_) ctx_->pages = saved_pages_;
    UiSettingsFixture::TearDown();
  }

  // Adds a control of the kind on a child window of the class at the
  // rectangle (page client coordinates) and attaches it.
  ControlDescriptor *add(uint16_t kind, uint16_t id, const char16_t *windowClass, RECT rect, DWORD style = 0) {
    ControlDescriptor &control = controls_[static_cast<size_t>(page_.controlCount++)];
    control = ControlDescriptor{};
    control.kind = kind;
    control.id = id;
    control.window = CreateWindowExW(0, windowClass, u"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top, window_,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    UiAttachControl(ctx_, &page_, &control);
    return &control;
  }

  // Subclasses a control whose kind's row names no window procedure, as a
  // kind's procedure would; one the attach subclassed stays as it is.
  static void subclass(ControlDescriptor *control) {
    if (control->savedWindowProc) return;
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->savedWindowProc = static_cast<uintptr_t>(
        SetWindowLongPtrW(control->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiControlWindowProc)));
  }
  UiPageState &state() { return ctx_->work->pages; }
  // The hand and pressed cursors the page initialisation loads, stood in
  // by two system cursors, and the arrow shown → the arrow.
  HCURSOR use_hand_cursors() {
    state().handCursor = LoadCursorW(nullptr, IDC_HAND);
    state().pressedCursor = LoadCursorW(nullptr, IDC_CROSS);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    return arrow;
  }
  // The messages the page's thread has waiting, dispatched.
  static void drain() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // WM_PAINT the page got since the count was cleared.
  static int &paints() {
    static int count = 0;
    return count;
  }

  static constexpr int kPageLeft = 100;
  static constexpr int kPageTop = 100;

  PageDescriptor page_{};
  PageTable table_{};
  PageTable *saved_pages_ = nullptr;
  std::array<ControlDescriptor, 16> controls_{};
  HWND window_ = nullptr;

 private:
  // The page keeps the context as a dialog does and, as the page procedure
  // does, shows a pending hint when its timer fires.
  static LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
      ++paints();
      ValidateRect(window, nullptr);
      return 0;
    }
    auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_TIMER && context && wParam == context->work->pages.hintTimer) {
      KillTimer(window, wParam);
      context->work->pages.hintTimer = 0;
      ShowWindow(context->work->pages.hintWindow, SW_SHOWNOACTIVATE);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static LPCWSTR PageClass() {
    static const ATOM atom = [] {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof(cls);
      cls.lpfnWndProc = PageProc;
      cls.cbWndExtra = DLGWINDOWEXTRA;
      cls.lpszClassName = u"MelvSubclassTestPage";
      return RegisterClassExW(&cls);
    }();
    (void)atom;
    return u"MelvSubclassTestPage";
  }
};

}  // namespace melv::test
