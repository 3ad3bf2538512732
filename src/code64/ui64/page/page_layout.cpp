// The layout step that runs after a page's WM_INITDIALOG, and the test for
// pending item changes.
#include <algorithm>
#include <vector>

#include "core/items.hpp"
#include "plat/dialog.h"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/refresh/page_refresh.hpp"

// Returns 0 when the context, its item table or the table's rows are missing, and stops at the
// first row whose state has bit 0 or bit 1 set.
int UiAnyItemChanged(SettingsContext *context) {
  if (!context || !context->items || !context->items->rows) return 0;
  for (int16_t i = 0; i < context->items->count; ++i)
    if (context->items->rows[i].state & 3) return 1;
  return 0;
}

namespace {

struct Child {
  HWND window;
  RECT rect;  // in the page's client coordinates
};

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  auto &children = *reinterpret_cast<std::vector<Child> *>(list);
  // The list's front entry carries the page handle, so the callback knows the parent without other
  // state; EnumChildWindows also visits grandchildren, which the GetParent test drops.
  HWND page = children.empty() ? nullptr : children.front().window;
  if (GetParent(child) != page) return TRUE;  // only the page's own children
  Child entry{child, {}};
  GetWindowRect(child, &entry.rect);
  // Maps the two corners of the screen rectangle (source null) into the page's client coordinates.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&entry.rect), 2);
  children.push_back(entry);
  return TRUE;
}

// The page's direct children (the first entry is the page itself).
std::vector<Child> ChildrenOf(HWND page) {
  // Seeds the page as the first entry so CollectChild can read it, and removes it again before
  // returning.
  std::vector<Child> children{{page, {}}};
  EnumChildWindows(page, CollectChild, reinterpret_cast<LPARAM>(&children));
  children.erase(children.begin());
  return children;
}

bool IsControlWindow(const PageDescriptor *page, HWND window) {
  for (int16_t n = 0; page && n < page->controlCount; ++n)
    if (page->controls[n].window == window) return true;
  return false;
}

}  // namespace

void UiLayoutPageControls(SettingsContext *context, HWND page) {
  if (!context || !context->work || !page) return;
  RECT client{};
  GetClientRect(page, &client);
  // A 3-pixel margin is kept on the right and bottom: a client area 403 wide leaves 400.
  const int availableWidth = client.right - 3, availableHeight = client.bottom - 3;
  int neededWidth = availableWidth, neededHeight = availableHeight;
  const std::vector<Child> children = ChildrenOf(page);
  for (const Child &child : children) {
    neededWidth = std::max<int>(neededWidth, child.rect.right);
    neededHeight = std::max<int>(neededHeight, child.rect.bottom);
  }
  // The needed size starts at the available size and only grows, so the scale factor is never
  // above 1 and children are only shrunk. Example: available width 400, a child's right edge at
  // 500 gives neededWidth 500, so a child spanning 100..500 moves to MulDiv(100,400,500)=80 ..
  // 400.
  if (neededWidth != availableWidth || neededHeight != availableHeight) {
    for (const Child &child : children) {
      const int left = MulDiv(child.rect.left, availableWidth, neededWidth);
      const int right = MulDiv(child.rect.right, availableWidth, neededWidth);
      const int top = MulDiv(child.rect.top, availableHeight, neededHeight);
      const int bottom = MulDiv(child.rect.bottom, availableHeight, neededHeight);
      MoveWindow(child.window, left, top, right - left, bottom - top, TRUE);
    }
  }
  // With no record, IsControlWindow is false for every child, so all of them are shown.
  PageDescriptor *record = UisFindPageByWindow(context, page);
  // A page inside a sheet (a child window) leaves its template's own OK and
  // Cancel hidden: the sheet's buttons end it.
  const bool inSheet = (GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD) != 0;
  for (const Child &child : children) {
    // UiPageOuterProc hid every direct child before WM_INITDIALOG; this loop shows again those
    // that are no control's window, and control windows stay as they are.
    if (IsControlWindow(record, child.window)) continue;
    const int id = GetDlgCtrlID(child.window);
    if (inSheet && (id == IDOK || id == IDCANCEL)) continue;
    ShowWindow(child.window, SW_SHOW);
  }
  EnableWindow(page, TRUE);
  // The initialising flag and the change marks are both cleared before the full refresh (argument
  // 1) runs.
  context->work->pages.dialogInitialising = 0;
  CfgClearChangeMarks(context);
  UiRefreshPage(context, record, 1);
}
