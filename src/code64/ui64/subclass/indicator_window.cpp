// The indicator window procedure and the making of an indicator.
#include "ui64/subclass/indicator_window.hpp"

#include "core/dialogs.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace {

// The class procedure of the static control, the same for every indicator.
WNDPROC g_classProcedure = nullptr;
// The indicator that took the focus last, until it painted its focus.
HWND g_focusedIndicator = nullptr;

// A visible bordered child static showing a bitmap, reachable with Tab.
constexpr uint32_t kIndicatorStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP;

// Forwards to the static class procedure kept when the first indicator was made. Before that,
// DefWindowProcW answers.
LRESULT ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_classProcedure) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(g_classProcedure, window, message, wParam, lParam);
}

// Reads the context from the parent page's DWLP_USER. It gives null when the context has no work
// state, so callers may use context->work directly.
SettingsContext *ContextOf(HWND window) {
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(GetParent(window), DWLP_USER));
  return context && context->work ? context : nullptr;
}

ControlDescriptor *ControlOf(HWND window) {
  return reinterpret_cast<ControlDescriptor *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Maps the indicator's screen rectangle into the parent's client coordinates and invalidates that
// part of the parent with erasing.
void InvalidateInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  HWND parent = GetParent(window);
  MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
  InvalidateRect(parent, &rect, TRUE);
}

// Changes the cursor only when both cursors exist and the current one is from.
void SwapCursor(HANDLE from, HANDLE to) {
  if (from && to && GetCursor() == from) SetCursor(static_cast<HCURSOR>(to));
}

// Draws the indicator picture transparently through pictures.paintDC, which is set only for the
// draw and cleared right after. The focus rectangle is drawn only while this window is the one
// marked on WM_SETFOCUS and still has the focus. Clearing the mark then limits it to one drawing
// per focus gain. Without a page or control record, the class procedure paints instead.
LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SettingsContext *context = ContextOf(window);
  PageDescriptor *page = context ? CfgFindPage(context, static_cast<PageId>(context->pageId)) : nullptr;
  ControlDescriptor *control = ControlOf(window);
  if (!page || !control) return ClassProcedure(window, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return 0;
  PictureState &pictures = context->work->pictures;
  pictures.paintDC = dc;
  UiDrawPicture(context, page, control, window, nullptr, reinterpret_cast<const char16_t *>(MAKEINTRESOURCEW(kIndicatorPicture)),
                kPictureTransparent, 0);
  pictures.paintDC = nullptr;
  if (g_focusedIndicator == window && GetFocus() == window) {
    RECT client{};
    GetClientRect(window, &client);
    DrawFocusRect(dc, &client);
    g_focusedIndicator = nullptr;
  }
  EndPaint(window, &paint);
  return 0;
}

// lParam holds screen coordinates, so it is tested against the window rectangle. Inside, the hand
// cursor is set and the previous cursor kept in savedCursor. The control release handling reads a
// kept cursor as the pointer being over a clickable area. The capture keeps moves coming once the
// pointer leaves. The answer is always HTCLIENT.
LRESULT HitTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SettingsContext *context = ContextOf(window);
  if (!context) return ClassProcedure(window, message, wParam, lParam);
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT rect{};
  GetWindowRect(window, &rect);
  if (PtInRect(&rect, point)) {
    UiPageState &state = context->work->pages;
    if (state.handCursor && GetCursor() != state.handCursor)
      state.savedCursor = SetCursor(static_cast<HCURSOR>(state.handCursor));
    SetCapture(window);
  }
  return HTCLIENT;
}

// The reason the control cannot be changed: its lock message when it is
// locked, else its note.
void Explain(HWND window, SettingsContext *context) {
  UiPageState &state = context->work->pages;
  SwapCursor(state.pressedCursor, state.handCursor);
  const ControlDescriptor *control = ControlOf(window);
  if (!control) return;
  // Bit 0 of lockFlags counts as locked without asking UisIsControlLocked. The message box is
  // owned by the indicator's control, not by the indicator.
  const bool locked = (control->lockFlags & 1) != 0 || UisIsControlLocked(context, control);
  MessageBoxRequest request;
  request.textId = locked ? static_cast<uint16_t>(control->lockMessage) : control->note;
  request.icon = MB_ICONINFORMATION;
  UiShowMessageBox(context, &request, control->window);
}

}  // namespace

LRESULT CALLBACK UiIndicatorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning 0 skips the class procedure's non-client painting.
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
      g_focusedIndicator = window;
      InvalidateInParent(window);
      break;
    case WM_KILLFOCUS:
      InvalidateInParent(window);
      break;
    case WM_PAINT:
      return Paint(window, message, wParam, lParam);
    case WM_NCHITTEST:
      return HitTest(window, message, wParam, lParam);
    case WM_MOUSEMOVE: {
      RECT client{};
      GetClientRect(window, &client);
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // While captured, a move inside the client is answered 1 and kept from the class procedure.
      // A move outside ends the capture that hit testing took.
      if (PtInRect(&client, point)) return 1;
      ReleaseCapture();
      break;
    }
    case WM_LBUTTONDOWN:
      if (SettingsContext *context = ContextOf(window)) {
        UiPageState &state = context->work->pages;
        SwapCursor(state.handCursor, state.pressedCursor);
      }
      break;
    case WM_KEYUP:
      // Releasing Space explains the control just as a click release does.
      if (wParam != VK_SPACE) break;
      [[fallthrough]];
    case WM_LBUTTONUP:
      if (SettingsContext *context = ContextOf(window)) Explain(window, context);
      break;
    default:
      break;
  }
  return ClassProcedure(window, message, wParam, lParam);
}

// Places a square of kIndicatorSize left of the control, clamped to the page's top left. It is
// top-aligned with a control taller than it, else bottom-aligned. For example, with a size of 16,
// a control at left 10, top 40, bottom 50 gives x = -6 clamped to 0, and y = 50 - 16 = 34.
HWND UiCreateIndicatorWindow(SettingsContext *context, ControlDescriptor *control, HWND pageWindow) {
  if (!control || !control->window) return nullptr;
  RECT rect{};
  GetWindowRect(control->window, &rect);
  MapWindowPoints(nullptr, pageWindow, reinterpret_cast<LPPOINT>(&rect), 2);
  int x = rect.left - kIndicatorSize;
  int y = rect.bottom - rect.top > kIndicatorSize ? rect.top : rect.bottom - kIndicatorSize;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  HWND indicator = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), reinterpret_cast<LPCWSTR>(u""),
                                   kIndicatorStyle, x, y, kIndicatorSize, kIndicatorSize, pageWindow, nullptr,
                                   reinterpret_cast<HINSTANCE>(context ? context->stringModule : nullptr), nullptr);
  if (!indicator) return nullptr;
  // Inserting the indicator after the control in z-order puts it after the control in the tab
  // order too.
  SetWindowPos(indicator, control->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // ControlOf reads this record back for painting and for the explanation.
  SetWindowLongPtrW(indicator, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(indicator, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiIndicatorWindowProc)));
  // Only the first indicator's previous procedure is kept. Later indicators' previous procedures
  // are not stored.
  if (!g_classProcedure) g_classProcedure = previous;
  return indicator;
}
