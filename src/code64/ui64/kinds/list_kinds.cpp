// The list kinds: the plain list box (0x2a) and the owner-drawn picture list
// (0x2f); the switch list (0x31) shares their fill and command.
#include "ui64/kinds/list_kinds.hpp"

#include "core/settings_context.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace {

// Each entry drawn as the picture whose id is its option id.
constexpr uint32_t kEntriesArePictures = 0x08000000;

// An entry's text, or the picture-list note's picture beside a marked one.
void DrawTextEntry(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                   const DRAWITEMSTRUCT &item, bool selected) {
  // item.itemID is the entry's index in the list and item.itemData holds its option id, so the
  // text is looked up by position while the option drives the marked-picture check.
  const std::u16string text = UiEntryText(control->window, kListEntries, static_cast<int>(item.itemID));
  const auto option = static_cast<uint32_t>(item.itemData);
  // A nonzero answer is the id of the note's picture for this option; such an entry is drawn
  // beside that picture in grey text, and any other entry gets the colour chosen by its selection
  // state.
  if (const uint16_t marked = UiMarkedEntryPicture(context, control, option)) {
    UiDrawEntryWithPicture(context, page, control, item, text, COLOR_GRAYTEXT, marked);
  } else {
    SetTextColor(item.hDC, GetSysColor(UiEntryTextColour(control, selected)));
    UiDrawEntryText(item.hDC, item.rcItem, item.rcItem.left, text);
  }
  // The DC's text colour goes back to the menu text colour whichever branch ran.
  SetTextColor(item.hDC, GetSysColor(COLOR_MENUTEXT));
}

}  // namespace

// Entries get their strings from UiLoadEntryString. Unlike the owner-drawn fill, nothing is
// selected here, and the answer is 0 in every case.
intptr_t UiFillListFromOptions(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return 0;
  UiFillEntries(context, control, kListEntries, UiLoadEntryString);
  return 0;
}

// No entry loader is passed, because the picture or text appears only when UiDrawPictureListItem
// draws each entry. The item's current value is then selected.
intptr_t UiFillOwnerDrawList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return 0;
  UiFillEntries(context, control, kListEntries, nullptr);
  UiSelectListByValue(context, page, control);
  return 0;
}

// The entry whose item data equals the item's current option becomes the selection.
void UiSelectListByValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!UiHasItemAndWindow(control)) return;
  UiSelectEntryByData(control->window, kListEntries, UisGetControlItemOption(context, control), true);
}

intptr_t UiOnListCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first,
                         intptr_t) {
  // The high word of the first argument is the list notification code; only a selection change
  // acts, and anything else answers 0.
  if (!UiHasItemAndWindow(control) || ((first >> 16) & 0xFFFF) != LBN_SELCHANGE) return 0;
  uint32_t chosen = 0;
  if (!UiSelectedEntryData(control->window, kListEntries, &chosen)) return 0;
  const uint32_t current = UisGetControlItemOption(context, control);
  // Picking the entry that already holds the item's value changes nothing and answers 0.
  if (chosen == current) return 0;
  // When the marked note is shown, the selection is moved back to the current option and the value
  // stays as it was. Both paths answer 1 because the command was handled.
  if (UiShowMarkedNote(context, page, control, chosen)) {
    UiSelectEntryByData(control->window, kListEntries, current, true);
    return 1;
  }
  UiSetControlValue(context, page, control, chosen);
  return 1;
}

intptr_t UiDrawPictureListItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t, intptr_t second) {
  if (!UiHasItemAndWindow(control)) return 0;
  // The list's colour request is answered separately. Every other message goes to
  // UiDrawOwnerEntry, which calls the lambda once per entry with its DRAWITEMSTRUCT.
  if (message == WM_CTLCOLORLISTBOX) return UiAnswerListColour(context, page, control, second);
  return UiDrawOwnerEntry(control, message, second, true, [&](const DRAWITEMSTRUCT &item, bool selected) {
    const COLORREF colour = GetSysColor(UiEntryBackgroundColour(control, selected));
    // A solid brush in the selection-dependent background is created for this one entry and
    // deleted right after the fill.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
    // With this flag, the low 16 bits of the entry's item data are the picture's resource id. The
    // shared picture back colour is switched to the entry's background for this single draw and
    // restored afterwards.
    if (control->flags & kEntriesArePictures) {
      uint32_t &back = context->work->pictures.backColor;
      const uint32_t saved = back;
      back = colour;
      const PicturePlace place{item.hDC, control->window, item.rcItem, item.rcItem.left, item.rcItem.top};
      UiDrawThemedPicture(context, page, place, MAKEINTRESOURCEW(static_cast<uint16_t>(item.itemData)),
                          kPictureTransparent, 0);
      back = saved;
    } else {
      // SetBkColor returns the previous colour, which is put back once the text entry is drawn.
      const COLORREF savedBack = SetBkColor(item.hDC, colour);
      DrawTextEntry(context, page, control, item, selected);
      SetBkColor(item.hDC, savedBack);
    }
  });
}
