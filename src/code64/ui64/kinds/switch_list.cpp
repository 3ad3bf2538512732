// The switch list (0x31): an owner-drawn list whose entries each switch a
// one-bit item on and off, drawn with a check picture. Its extra data is a
// plain array of item ids, one per entry in entry order, ended by item id 0;
// an entry past the array's end switches nothing.
#include "core/description/rule_evaluation.hpp"
#include "core/items.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_drawing.hpp"

namespace {

constexpr uint16_t kPictureOn = 7003;
constexpr uint16_t kPictureOff = 7001;
constexpr uint16_t kPictureOnDisabled = 7004;
constexpr uint16_t kPictureOffDisabled = 7002;
constexpr uintptr_t kSpace = 32;

// The item id of the entry, 0 when the array has none for it.
uint16_t SwitchItem(const ControlDescriptor *control, int entry) {
  const auto *items = static_cast<const uint16_t *>(control->extra);
  if (!items || entry < 0) return 0;
  for (int i = 0; items[i] != 0; ++i)
    if (i == entry) return items[i];
  return 0;
}

void DrawSwitch(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, const DRAWITEMSTRUCT &item,
                bool) {
  const auto option = static_cast<uint32_t>(item.itemData);
  const uint16_t switched = SwitchItem(control, static_cast<int>(item.itemID));
  const bool on = switched != 0 && CfgGetItemOption(context, switched) != 0;
  const bool disabled = !UiIsEnableState0(control) || RulIsChoiceMarked(control->node, option, context);
  HDC dc = item.hDC;
  const COLORREF back = GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
  const COLORREF savedBack = SetBkColor(dc, back);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const std::u16string text = UiLoadEntryString(context, option);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  UiDrawEntryText(dc, item.rcItem, item.rcItem.left + 2 * size.cy, text);
  const uint16_t picture =
      on ? (disabled ? kPictureOnDisabled : kPictureOn) : (disabled ? kPictureOffDisabled : kPictureOff);
  const PicturePlace place{dc, control->window, item.rcItem, item.rcItem.left, item.rcItem.top};
  UiDrawThemedPicture(context, page, place, MAKEINTRESOURCEW(picture), kPictureTransparent, 0);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, savedBack);
}

// Space or a click, before the list's own handling: the selected entry's
// item switched over.
void Toggle(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  const auto entry = static_cast<int>(SendMessageW(control->window, LB_GETCURSEL, 0, 0));
  const uint16_t switched = SwitchItem(control, entry);
  if (switched != 0 && UiIsEnableState0(control)) {
    CfgSetItemOption(context, switched, CfgGetItemOption(context, switched) == 0 ? 1 : 0);
    InvalidateRect(control->window, nullptr, TRUE);
  }
  if (HWND pageWindow = UiGetPageRuntime(page).window)
    SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
}

}  // namespace

intptr_t UiDrawTextListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second) {
  if (!UiHasItemAndWindow(control)) return 0;
  switch (message) {
    case WM_DRAWITEM:
      if (first != control->id) return 0;
      return UiDrawOwnerEntry(control, message, second, true, [&](const DRAWITEMSTRUCT &item, bool selected) {
        DrawSwitch(context, page, control, item, selected);
      });
    case WM_CHAR:
      if (first == kSpace) Toggle(context, page, control);
      return 0;
    case WM_LBUTTONUP:
      Toggle(context, page, control);
      return 0;
    case WM_CTLCOLORLISTBOX:
      return UiAnswerListColour(context, page, control, second);
    default:
      return 0;
  }
}
