// What the list and combo kinds share: the allowed choices of a control's
// node, filling and selecting entries by the option id they carry (the same
// code for list and combo boxes through their message numbers), the
// "Information" note of a marked value, and the pieces of owner-drawn
// entries.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings_context.hpp"
#include "plat/gdi.h"
#include "plat/window.h"

// The messages of one control class that the entry operations send.
struct EntryMessages {
  UINT reset, add, setData, count, getData, getSelection, setSelection, getText, getTextLength;
};
extern const EntryMessages kComboEntries;
extern const EntryMessages kListEntries;

// The option ids the node offers and the rules allow, in order, up to the
// first choice whose option id is 0; visit answers false to stop.
template <class Visit>
void UiForEachAllowedChoice(SettingsContext *context, DescriptionNode *node, Visit &&visit);
bool UiIsChoiceAllowed(SettingsContext *context, DescriptionNode *node, const void *choice, uint32_t *option);
const void *UiFirstNodeChoice(const DescriptionNode *node);
const void *UiNextNodeChoice(const DescriptionNode *node, const void *choice);

template <class Visit>
void UiForEachAllowedChoice(SettingsContext *context, DescriptionNode *node, Visit &&visit) {
  for (const void *choice = UiFirstNodeChoice(node); choice; choice = UiNextNodeChoice(node, choice)) {
    uint32_t option = 0;
    const bool allowed = UiIsChoiceAllowed(context, node, choice, &option);
    if (option == 0) return;
    if (allowed && !visit(option)) return;
  }
}

// The text of an option's entry.
using EntryTextOf = std::u16string (*)(SettingsContext *context, uint32_t option);
// Empties the control and, when it has a node, adds an entry per allowed
// choice carrying its option id, with its text (null: the empty text); at
// most limit entries (negative: no limit). An entry the control refuses is
// skipped.
void UiFillEntries(SettingsContext *context, const ControlDescriptor *control, const EntryMessages &messages,
                   EntryTextOf textOf, int limit = -1);

// An option id of the control's item as the entries are compared with it:
// for signed and unsigned 16-bit items only its low 16 bits.
uint32_t UiComparableOption(const ControlDescriptor *control, uint32_t option);
// The item's option id so compared.
uint32_t UiEntryComparableOption(SettingsContext *context, const ControlDescriptor *control);
// The first entry carrying the option id, -1 for none.
int UiFindEntryByData(HWND window, const EntryMessages &messages, uint32_t option);
// Selects the first entry carrying the option id unless it is selected
// already → true when one carries it; without one the selection is cleared
// when clearWhenAbsent.
bool UiSelectEntryByData(HWND window, const EntryMessages &messages, uint32_t option, bool clearWhenAbsent);
// The selected entry's option id → false with no selection.
bool UiSelectedEntryData(HWND window, const EntryMessages &messages, uint32_t *option);
std::u16string UiEntryText(HWND window, const EntryMessages &messages, int index);

// A marked option picked in a control whose list notes ask for a note and
// that has a note string: the note shown in an "Information" box → true.
bool UiShowMarkedNote(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t option);

// The string resource of an id, post-formatted.
std::u16string UiLoadEntryString(SettingsContext *context, uint32_t id);

// Owner-drawn entries.
// The system colour behind an entry: the button face for a control that is
// not enabled, the highlight for a selected entry, else the window's.
int UiEntryBackgroundColour(const ControlDescriptor *control, bool selected);
// The text colour of an unmarked entry.
int UiEntryTextColour(const ControlDescriptor *control, bool selected);
// The text from x, centred vertically in the rectangle, clipped to it, the
// rectangle filled with the background colour.
void UiDrawEntryText(HDC dc, const RECT &rect, int x, const std::u16string &text);
// The text one entry height in from the left edge, and the picture centred
// in the square left free (transparent).
void UiDrawEntryWithPicture(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            const DRAWITEMSTRUCT &item, const std::u16string &text, int textColour, uint16_t picture);
// The picture beside a marked entry of a control whose list notes ask for a
// note → 0 when it has none.
uint16_t UiMarkedEntryPicture(SettingsContext *context, const ControlDescriptor *control, uint32_t option);
// Whole entry or its selection state asked for.
inline bool UiDrawsEntry(const DRAWITEMSTRUCT &item) { return (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0; }
// The focus rectangle, when the request concerns the focus or the entry has
// it.
void UiDrawEntryFocus(const DRAWITEMSTRUCT &item);
// WM_CTLCOLORLISTBOX for the control's window: the disabled-control brush
// or the white stock brush as the page's answer → 1; 0 for another window.
intptr_t UiAnswerListColour(SettingsContext *context, PageDescriptor *page, const ControlDescriptor *control,
                            intptr_t listWindow);
// The draw request of a WM_DRAWITEM meant for the control, else null.
const DRAWITEMSTRUCT *UiDrawRequestFor(const ControlDescriptor *control, uint32_t message, intptr_t second);

// What every owner-drawn entry does with a WM_DRAWITEM meant for it (of an
// entry with an option id when withOption): draw(item, selected) for the
// whole entry or its selection state, then the focus rectangle → 1; 0 for
// any other message.
template <class Draw>
intptr_t UiDrawOwnerEntry(const ControlDescriptor *control, uint32_t message, intptr_t second, bool withOption,
                          Draw &&draw) {
  const DRAWITEMSTRUCT *item = UiDrawRequestFor(control, message, second);
  if (!item || (withOption && item->itemData == 0)) return 0;
  if (UiDrawsEntry(*item)) draw(*item, (item->itemState & ODS_SELECTED) != 0);
  UiDrawEntryFocus(*item);
  return 1;
}

// The kinds act only on a control with an item and a window.
inline bool UiHasItemAndWindow(const ControlDescriptor *control) { return control && control->item && control->window; }
