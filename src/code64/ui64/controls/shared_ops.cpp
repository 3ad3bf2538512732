// Small operations the page engine shares.
#include "ui64/controls/shared_ops.hpp"

#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace {

// A WM_NOTIFY with a null header ends nothing. For WM_COMMAND only the low word of wParam is
// tested, so any notification code with IDOK or IDCANCEL still counts.
bool EndsDialog(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_NOTIFY) {
    const auto *header = reinterpret_cast<const NMHDR *>(lParam);
    return header && (header->code == static_cast<UINT>(PSN_APPLY) || header->code == static_cast<UINT>(PSN_RESET));
  }
  if (message != WM_COMMAND) return false;
  switch (LOWORD(wParam)) {
    case IDOK: case IDCANCEL: case IDYES: case IDNO: case IDCLOSE: return true;
    default: return false;
  }
}

// A context without work data is left alone. Otherwise both the open flag and the remembered node
// are cleared together.
void ReleaseRuleDialogGuard(SettingsContext *context) {
  if (!context || !context->work) return;
  context->work->pages.ruleDialogOpen = 0;
  context->work->pages.ruleDialogNode = nullptr;
}

bool OptionIs(SettingsContext *context, uint16_t item, uint32_t value) {
  return CfgGetItemOption(context, item) == value;
}

}  // namespace

// With force set, the guard is released whatever the message is.
void UiIsDialogEndCommand(SettingsContext *context, uint32_t message, uintptr_t wParam, intptr_t lParam, int force) {
  if (force || EndsDialog(message, wParam, lParam)) ReleaseRuleDialogGuard(context);
}

PageDescriptor *UisFindPageByWindow(SettingsContext *context, HWND window) {
  if (!context || !context->pages || !window) return nullptr;
  // Pages are matched by the window their runtime record holds, and the first match is returned.
  for (int16_t i = 0; i < context->pages->count; ++i) {
    PageDescriptor *page = &context->pages->rows[i];
    if (UiGetPageRuntime(page).window == window) return page;
  }
  return nullptr;
}

void UiShowContextHelp(HWND pageWindow, HWND controlWindow, uint32_t message) {
  auto *context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(pageWindow, DWLP_USER));
  PageDescriptor *page = UisFindPageByWindow(context, pageWindow);
  ControlDescriptor *control = page ? UisFindControlByWindow(context, page, controlWindow) : nullptr;
  // Either of the two low state bits suppresses help, as does a window that is not a known control
  // of a known page.
  if (!control || (control->state & 3) != 0) return;
  // WinHelp reads id pairs: the control id with its help id, then a zero pair ending the list.
  DWORD pairs[4] = {control->id, control->help, 0, 0};
  const auto data = reinterpret_cast<ULONG_PTR>(pairs);
  const char16_t *helpFile = UisGetHelpFilePath(context);
  if (message == WM_HELP) {
    WinHelpW(controlWindow, helpFile, HELP_WM_HELP, data);
    return;
  }
  // A group box's menu belongs to the page around it.
  WinHelpW(control->kind == kKindGroupBox ? pageWindow : controlWindow, helpFile, HELP_CONTEXTMENU, data);
}

const PictureAreaEntry *UiHitTestPicture(SettingsContext *context, RECT *rect, POINT point,
                                         const PictureAreaEntry *entries) {
  for (const PictureAreaEntry *entry = entries; entry && entry->key != 0; ++entry) {
    // An entry is skipped unless its condition item reads 1 and its value item equals the entry's
    // value. A zero item means no condition.
    if (entry->conditionItem != 0 && !OptionIs(context, entry->conditionItem, 1)) continue;
    if (entry->valueItem != 0 && !OptionIs(context, entry->valueItem, static_cast<uint32_t>(entry->value))) continue;
    RECT area{entry->left, entry->top, entry->right, entry->bottom};
    // Shifts add up. For instance, left 10 and right 50 with two active shifts of dx 5 each become
    // 20 and 60.
    for (const PictureAreaShift *shift = entry->shifts; shift && shift->item != 0; ++shift) {
      if (!OptionIs(context, shift->item, 1)) continue;
      area.left += shift->dx;
      area.right += shift->dx;
      area.top += shift->dy;
      area.bottom += shift->dy;
    }
    // Rows are half-open, with the top included and the bottom excluded. In the mirrored case, x =
    // -30 hits left -10 and right -50, because -50 <= -30 < -10.
    const bool inRows = point.y >= area.top && point.y < area.bottom;
    // A negative x belongs to a mirrored layout, whose rectangles run right to left.
    const bool inColumns = point.x >= 0 ? point.x >= area.left && point.x < area.right
                                        : point.x >= area.right && point.x < area.left;
    if (!inRows || !inColumns) continue;
    if (rect) *rect = area;
    return entry;
  }
  return nullptr;
}

void UiMeasureText(HDC dc, const char16_t *text, SIZE *size) {
  if (!size) return;
  *size = {};
  if (text) {
    // The length is counted in UTF-16 units up to the terminator.
    int length = 0;
    while (text[length]) ++length;
    GetTextExtentPoint32W(dc, text, length, size);
    return;
  }
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) return;
  size->cx = metrics.tmAveCharWidth;
  size->cy = metrics.tmHeight;
}

uint16_t UiGetCommandNotifyCode(uintptr_t wParam) { return HIWORD(wParam); }

// The first argument is ignored. The result is 1 only when both pointers are identical.
int UiIsSameHandle(const void *, const void *a, const void *b) { return a == b; }
