// Helpers shared by the list and combo kinds.
#include "ui64/kinds/list_common.hpp"

#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "core/work/sheet_state.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_services.hpp"

// Both tables list their messages in the EntryMessages field order (reset, add, setData, count,
// getData, getSelection, setSelection, getText, getTextLength), so the same entry code drives
// combo and list boxes.
const EntryMessages kComboEntries{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETCOUNT,    CB_GETITEMDATA,
                                  CB_GETCURSEL,    CB_SETCURSEL, CB_GETLBTEXT,   CB_GETLBTEXTLEN};
const EntryMessages kListEntries{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETCOUNT,  LB_GETITEMDATA,
                                 LB_GETCURSEL,    LB_SETCURSEL, LB_GETTEXT,     LB_GETTEXTLEN};

const void *UiFirstNodeChoice(const DescriptionNode *node) {
  // Only a node with a list value shape yields choices; null ends the iteration before any choice
  // is visited.
  if (!node || !RulIsListShape(RulNodeValueShape(node->kind))) return nullptr;
  return node->values;
}

const void *UiNextNodeChoice(const DescriptionNode *node, const void *choice) {
  return CfgNextNodeChoice(node, static_cast<const DescriptionChoice *>(choice));
}

// The option id is written even for a refused choice, which lets UiForEachAllowedChoice stop at 0.
// A choice without conditions is allowed whenever its id is non-zero; one with conditions is
// allowed unless RulIsChoiceExcluded says otherwise.
bool UiIsChoiceAllowed(SettingsContext *context, DescriptionNode *node, const void *choice, uint32_t *option) {
  const ItemRuleEntry *conditions = nullptr;
  *option = UisGetNodeChoiceValue(node, choice, &conditions);
  return *option != 0 && (!conditions || !RulIsChoiceExcluded(node, *option, context));
}

std::u16string UiLoadEntryString(SettingsContext *context, uint32_t id) {
  std::u16string text(kSheetScratchChars, u'\0');
  CfgLoadString(context, id, text.data(), kSheetScratchChars, 1);
  // The text is cut at its first null, so it never carries the unused rest of the scratch buffer.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void UiFillEntries(SettingsContext *context, const ControlDescriptor *control, const EntryMessages &messages,
                   EntryTextOf textOf, int limit) {
  HWND window = control->window;
  // The reset goes out even for a control without a node, which leaves it empty.
  SendMessageW(window, messages.reset, 0, 0);
  if (!control->node) return;
  UiForEachAllowedChoice(context, control->node, [&](uint32_t option) {
    // The count is checked before each add: with a limit of 3, a fourth allowed choice stops the
    // walk with 3 entries.
    if (limit >= 0 && SendMessageW(window, messages.count, 0, 0) >= limit) return false;
    const std::u16string text = textOf ? textOf(context, option) : std::u16string();
    const LRESULT index = SendMessageW(window, messages.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A negative add result means the control refused the entry; no data is set and the walk
    // continues.
    if (index >= 0) SendMessageW(window, messages.setData, static_cast<WPARAM>(index), option);
    return true;
  });
}

uint32_t UiComparableOption(const ControlDescriptor *control, uint32_t option) {
  // The type comes from the item's size word: a 16-bit item whose option reads 0xFFFF0003 compares
  // as 3.
  const uint32_t type = TypeOfWord(control->item->sizeWord);
  return type == kTypeS16 || type == kTypeU16 ? option & 0xFFFF : option;
}

uint32_t UiEntryComparableOption(SettingsContext *context, const ControlDescriptor *control) {
  return UiComparableOption(control, CfgReadItemOption(context, control->item));
}

int UiFindEntryByData(HWND window, const EntryMessages &messages, uint32_t option) {
  // A linear scan; with duplicate option ids the lowest index wins.
  const auto count = static_cast<int>(SendMessageW(window, messages.count, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<uint32_t>(SendMessageW(window, messages.getData, static_cast<WPARAM>(i), 0)) == option) return i;
  return -1;
}

bool UiSelectEntryByData(HWND window, const EntryMessages &messages, uint32_t option, bool clearWhenAbsent) {
  const int index = UiFindEntryByData(window, messages, option);
  if (index < 0) {
    // An index of -1 clears the selection in both control classes.
    if (clearWhenAbsent) SendMessageW(window, messages.setSelection, static_cast<WPARAM>(-1), 0);
    return false;
  }
  // The selection is sent only when it would change.
  if (SendMessageW(window, messages.getSelection, 0, 0) != index)
    SendMessageW(window, messages.setSelection, static_cast<WPARAM>(index), 0);
  return true;
}

bool UiSelectedEntryData(HWND window, const EntryMessages &messages, uint32_t *option) {
  const LRESULT index = SendMessageW(window, messages.getSelection, 0, 0);
  if (index < 0) return false;
  *option = static_cast<uint32_t>(SendMessageW(window, messages.getData, static_cast<WPARAM>(index), 0));
  return true;
}

std::u16string UiEntryText(HWND window, const EntryMessages &messages, int index) {
  // A negative length (the control's error answer, such as for an index out of range) gives the
  // empty text.
  const LRESULT length = SendMessageW(window, messages.getTextLength, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // One extra character leaves room for the terminating null the control writes.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT copied =
      SendMessageW(window, messages.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
  // The text is capped at kSheetScratchChars - 1 characters.
  if (text.size() >= kSheetScratchChars) text.resize(kSheetScratchChars - 1);
  return text;
}

namespace {

const ExtraListNotes *NotesWithFlag(const ControlDescriptor *control) {
  const ExtraListNotes *notes = UiGetControlExtra<ExtraListNotes>(control);
  // Only a notes record with a non-zero noteFlag counts.
  return notes && notes->noteFlag != 0 ? notes : nullptr;
}

}  // namespace

bool UiShowMarkedNote(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t option) {
  // The cheap checks come first, so the rule query runs only for a control that has a flagged
  // notes record and a note string.
  if (!NotesWithFlag(control) || control->note == 0) return false;
  if (!RulIsChoiceMarked(control->node, option, context)) return false;
  const std::u16string note = UiLoadEntryString(context, control->note);
  // The note box is owned by the page's window.
  MessageBoxW(UiGetPageRuntime(page).window, note.c_str(), u"Information", MB_OK | MB_ICONINFORMATION);
  return true;
}

uint16_t UiMarkedEntryPicture(SettingsContext *context, const ControlDescriptor *control, uint32_t option) {
  const ExtraListNotes *notes = NotesWithFlag(control);
  // Without flagged notes or with markPicture 0, no option gets a picture.
  if (!notes || notes->markPicture == 0) return 0;
  return RulIsChoiceMarked(control->node, option, context) ? notes->markPicture : 0;
}

int UiEntryBackgroundColour(const ControlDescriptor *control, bool selected) {
  // A control not in enable state 0 gets the button face whether or not the entry is selected.
  if (!UiIsEnableState0(control)) return COLOR_BTNFACE;
  return selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
}

int UiEntryTextColour(const ControlDescriptor *control, bool selected) {
  if (!UiIsEnableState0(control)) return COLOR_GRAYTEXT;
  return selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
}

void UiDrawEntryText(HDC dc, const RECT &rect, int x, const std::u16string &text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The text is centred vertically: an entry 20 high with text 14 high starts 3 below the top.
  const int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

void UiDrawEntryWithPicture(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            const DRAWITEMSTRUCT &item, const std::u16string &text, int textColour, uint16_t picture) {
  const RECT &rect = item.rcItem;
  // The picture square's side is the entry height: an entry 16 high at left 0 puts the picture in
  // x 0..16 and the text from x 16.
  const int side = rect.bottom - rect.top;
  SetTextColor(item.hDC, GetSysColor(textColour));
  UiDrawEntryText(item.hDC, rect, rect.left + side, text);
  const RECT square{rect.left, rect.top, rect.left + side, rect.bottom};
  // The picture goes on the entry's own context (a drop-down list's, not
  // the combo box's).
  HANDLE &lent = context->work->pictures.paintDC;
  // The handle lent before is put back after the picture, so the rest of the picture drawing gets
  // its own context again.
  const HANDLE saved = lent;
  lent = item.hDC;
  UiDrawPicture(context, page, control, nullptr, &square, MAKEINTRESOURCEW(picture), kPictureTransparent, 0);
  lent = saved;
}

void UiDrawEntryFocus(const DRAWITEMSTRUCT &item) {
  if ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) DrawFocusRect(item.hDC, &item.rcItem);
}

intptr_t UiAnswerListColour(SettingsContext *context, PageDescriptor *page, const ControlDescriptor *control,
                            intptr_t listWindow) {
  // Only a colour request for the control's own window is answered.
  if (reinterpret_cast<HWND>(listWindow) != control->window) return 0;
  HANDLE brush = GetStockObject(WHITE_BRUSH);
  if (!UiIsEnableState0(control)) {
    const HANDLE face = context->work->pages.faceBrush;
    // The work's face brush is used when one exists, else the system button-face brush.
    brush = face ? face : GetSysColorBrush(COLOR_BTNFACE);
  }
  if (HWND pageWindow = UiGetPageRuntime(page).window)
    SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
  return 1;
}

const DRAWITEMSTRUCT *UiDrawRequestFor(const ControlDescriptor *control, uint32_t message, intptr_t second) {
  // Only WM_DRAWITEM with a request pointer qualifies, and the request must name this control's id
  // and carry a DC.
  if (message != WM_DRAWITEM || second == 0) return nullptr;
  const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(second);
  return item->CtlID == control->id && item->hDC ? item : nullptr;
}
