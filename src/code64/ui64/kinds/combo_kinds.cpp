// The combo kinds: the plain combo box (0x2b) and the owner-drawn combo box
// (0x30), whose entries may carry a picture and whose marked entries are
// drawn greyed beside the list notes' picture.
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/subclass/hint_popup.hpp"

namespace {

// Answers 0 unless the page is the context's current page. The item's value is read before
// anything is written, so the final comparison can tell whether the write changed it.
intptr_t OnSelectionChange(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!page || context->pageId != page->id) return 0;
  const uint32_t previous = UisGetControlItemOption(context, control);
  uint32_t chosen = 0;
  // With no selected entry (index below 0) nothing is written and the notification answers 0.
  if (!UiSelectedEntryData(control->window, kComboEntries, &chosen)) return 0;
  // A marked option only shows its note. The selection goes back to the entry of the item's
  // current value, or is cleared when no entry carries it, so the marked value is never written
  // here.
  if (UiShowMarkedNote(context, page, control, chosen)) {
    UiSelectEntryByData(control->window, kComboEntries, UiComparableOption(control, previous), true);
    return 1;
  }
  // The comparison uses the comparable form. For a 16-bit item holding 0x00010005 that form is 5,
  // so choosing the entry carrying 5 takes this path rather than the write below.
  if (chosen == UiComparableOption(control, previous)) {
    // The same value again: its rule check and action run again.
    UiCommitControlValue(context, page, control, 0, 0);
    return 1;
  }
  UiSetControlValue(context, page, control, chosen);
  // The event goes out only when the item's stored value really differs after the write. A write
  // that leaves it as it was sends nothing.
  if (UisGetControlItemOption(context, control) != previous)
    UiBroadcastControlEvent(context, kEventComboValueChanged, control);
  return 1;
}

// The hint of a selected entry of the open drop-down, beside the combo box
// at the entry's height.
void ShowEntryHint(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                   const DRAWITEMSTRUCT &item) {
  HWND pageWindow = UiGetPageRuntime(page).window;
  // Nothing is shown when the page has no window or the list is not dropped down.
  if (!pageWindow || !SendMessageW(control->window, CB_GETDROPPEDSTATE, 0, 0)) return;
  RECT combo{};
  GetWindowRect(control->window, &combo);
  // The hint sits at the combo box's right edge, below its bottom by the entry's offset in the
  // list: a combo box bottom at screen y 300 and an entry top of 40 give y 340. That point is then
  // converted to the page's client coordinates.
  POINT anchor{combo.right, combo.bottom + item.rcItem.top};
  ScreenToClient(pageWindow, &anchor);
  // The entry's index (itemID) picks the hint.
  UiUpdateHint(context, control, pageWindow, anchor.x, anchor.y, static_cast<int>(item.itemID));
}

}  // namespace

// Always answers 0, whether or not entries were added.
intptr_t UiFillComboFromOptions(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return 0;
  // Each entry's text is the string resource whose id is the option id itself.
  UiFillEntries(context, control, kComboEntries, UiLoadEntryString);
  UiSelectComboByValue(context, page, control);
  return 0;
}

void UiSelectComboByValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return;
  // Clears the selection when no entry carries the item's value.
  UiSelectEntryByData(control->window, kComboEntries, UiEntryComparableOption(context, control), true);
}

void UiShowComboValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  // Acts only when the item's state has a bit of kStateChangeMask. Unlike UiSelectComboByValue it
  // leaves the selection alone when no entry carries the value.
  if (!UiHasItemAndWindow(control) || (control->item->state & kStateChangeMask) == 0) return;
  UiSelectEntryByData(control->window, kComboEntries, UiEntryComparableOption(context, control), false);
}

intptr_t UiOnComboCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                          intptr_t) {
  if (!UiHasItemAndWindow(control)) return 0;
  // The notification code is the high word of the command's wParam.
  switch ((first >> 16) & 0xFFFF) {
    case CBN_SELCHANGE:
      return OnSelectionChange(context, page, control);
    case CBN_DROPDOWN: {
      const LRESULT index = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
      // The modules fill in what the drop-down shows.
      if (index >= 1 && index <= 3) PostMessageW(control->window, kUiComboPosted, 0, 0);
      return 0;
    }
    default:
      return 0;
  }
}

// withOption is false, so entries whose item data is 0 are drawn as well.
intptr_t UiDrawComboItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                         uintptr_t, intptr_t second) {
  if (!UiHasItemAndWindow(control)) return 0;
  return UiDrawOwnerEntry(control, message, second, false, [&](const DRAWITEMSTRUCT &item, bool selected) {
    // The background follows the enable state and the selection. The previous colour is put back
    // at the end.
    const COLORREF savedBack = SetBkColor(item.hDC, GetSysColor(UiEntryBackgroundColour(control, selected)));
    if (selected) ShowEntryHint(context, page, control, item);
    const std::u16string text = UiEntryText(control->window, kComboEntries, static_cast<int>(item.itemID));
    const auto option = static_cast<uint32_t>(item.itemData);
    // A marked entry is drawn with grey text and the mark picture whatever its selection state,
    // while its background still shows the selection.
    if (const uint16_t marked = UiMarkedEntryPicture(context, control, option)) {
      UiDrawEntryWithPicture(context, page, control, item, text, COLOR_GRAYTEXT, marked);
    } else {
      const int colour = UiEntryTextColour(control, selected);
      // Otherwise the combo box's own picture is looked up by the low 16 bits of the option.
      // Without one, the text alone starts at the entry's left edge.
      if (const uint16_t picture = UisGetComboPictureId(control, static_cast<uint16_t>(option))) {
        UiDrawEntryWithPicture(context, page, control, item, text, colour, picture);
      } else {
        SetTextColor(item.hDC, GetSysColor(colour));
        UiDrawEntryText(item.hDC, item.rcItem, item.rcItem.left, text);
      }
    }
    // Leaves the entry DC with the menu text colour and the saved background colour.
    SetTextColor(item.hDC, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(item.hDC, savedBack);
  });
}
