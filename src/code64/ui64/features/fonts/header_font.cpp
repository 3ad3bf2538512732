// Font combos over the installed TrueType families, the margin dialog's
// layout without the edge and creep controls, and the handlers of the
// margin and anti-copy-pattern dialogs.
#include "ui64/features/fonts/header_font.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/fonts/font_family_enum.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace item = melv::item;

namespace {

// ItemText reads an item's text into a buffer of this many char16_t, the terminator included, then
// cuts the string at its first terminator.
constexpr int kNameChars = 1025;
// While this build feature is off, the margin dialog's page-level WM_INITDIALOG runs
// PgCollapseMarginDialog.
constexpr uint32_t kMarginCornerFeature = 6;

// Each font combo with its position item and its name item, searched by PgFindFontCombo; a control
// missing here is not handled as a font combo.
constexpr std::array<FontComboItems, 3> kFontCombos{{
    {ControlId::MVX_IDC_STAMP_CHAR_CHOICE_FONT, item::wdmWmFont, item::wdmWmFontName},
    {ControlId::MVX_IDC_HF_CHOICE_FONT, item::wdmHFFont, item::kdmHFFontName},
    {ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_CHOICE_FONT, item::wdmCopyProtectFont, item::kdmCopyProtectFontName},
}};

// A default button counts only on its own page; after its command has run, the named combo is
// reset from the name item.
struct DefaultButtonReset {
  ControlId button;
  PageId page;
  ControlId combo;
  uint16_t nameItem;
};
constexpr std::array<DefaultButtonReset, 3> kDefaultResets{{
    {ControlId::MVX_IDC_STAMP_CHAR_BUTTON_DEFAULT, PageId::MVX_IDD_DIALOG_STAMP_CHAR, ControlId::MVX_IDC_STAMP_CHAR_CHOICE_FONT, item::wdmWmFontName},
    {ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT, PageId::MVX_IDD_DIALOG_MARGIN, ControlId::MVX_IDC_HF_CHOICE_FONT, item::kdmHFFontName},
    {ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT, PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT, ControlId::MVX_IDC_ILLEGALCOPY_PROTECT_CHOICE_FONT, item::kdmCopyProtectFontName},
}};

// The edge/corner, crop-mark and creep controls of the margin dialog.
constexpr ControlId kCollapsedControls[] = {
    ControlId::MVX_IDC_MARGIN_STATIC_3181, ControlId::MVX_IDC_MARGIN_STATIC_3182, ControlId::MVX_IDC_MARGIN_STATIC_3183,
    ControlId::MVX_IDC_MARGIN_STATIC_3184, ControlId::MVX_IDC_MARGIN_STATIC_3185, ControlId::MVX_IDC_MARGIN_STATIC_3186,
    ControlId::MVX_IDC_MARGIN_STATIC_3187, ControlId::MVX_IDC_MARGIN_STATIC_3188, ControlId::MVX_IDC_MARGIN_STATIC_3189,
    ControlId::MVX_IDC_MARGIN_STATIC_3190, ControlId::MVX_IDC_MARGIN_STATIC_3191, ControlId::MVX_IDC_MARGIN_STATIC_3192,
    ControlId::MVX_IDC_MARGIN_STATIC_3193, ControlId::MVX_IDC_MARGIN_STATIC_3194, ControlId::MVX_IDC_MARGIN_STATIC_3195,
    ControlId::MVX_IDC_MARGIN_STATIC_3198, ControlId::MVX_IDC_MARGIN_STATIC_3209};
// The anchor of the collapse: the collapsed controls shrink to 1×1 at its top-left corner, and the
// moved buttons take its top.
constexpr ControlId kMarginPointStatic = ControlId::MVX_IDC_MARGIN_STATIC_POINT;
// These buttons keep their horizontal position and move up to the anchor's top.
constexpr uint16_t kMovedButtons[] = {IDOK, IDCANCEL, 9, ControlId::MVX_IDC_MARGIN_BUTTON_DEFAULT};
// An EN_CHANGE or EN_KILLFOCUS from any of these edits runs the edit's command and then refreshes
// the whole page.
constexpr ControlId kMarginEdits[] = {ControlId::MVX_IDC_MARGIN_EDIT_FACE_MM, ControlId::MVX_IDC_MARGIN_EDIT_BACK_MM,
                                      ControlId::MVX_IDC_MARGIN_EDIT_MARGIN, ControlId::MVX_IDC_MARGIN_EDIT_MARGIN_TB};

std::u16string ItemText(SettingsContext *context, uint16_t id) {
  std::u16string text(kNameChars, u'\0');
  CfgReadItemText(context, CfgFindDescriptor(context, id), text.data());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// CB_GETLBTEXTLEN gives a negative value (CB_ERR) for a bad index, which yields an empty string;
// otherwise one extra character holds the terminator that CB_GETLBTEXT writes.
std::u16string EntryText(HWND combo, LRESULT index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The entry whose text equals the name, -1 when none does.
LRESULT FindEntry(HWND combo, const std::u16string &name) {
  // An empty name returns -1 without scanning. Among entries with the same text, the lowest index
  // wins.
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && !name.empty(); ++i)
    if (EntryText(combo, i) == name) return i;
  return -1;
}

std::u16string DefaultStampFont(SettingsContext *context) {
  // The buffer is zero-filled, so the result is still terminated when the call writes nothing.
  char16_t font[LF_FACESIZE] = {};
  CfgGetDefaultStampFont(context, font, LF_FACESIZE);
  return font;
}

// The entry of the name, else of the default stamp font, else the first;
// its position into the combo's item, and its name into the text item when
// another entry than the name's was taken.
void ChooseEntry(SettingsContext *context, HWND combo, uint16_t positionItem, uint16_t textItem,
                 const std::u16string &name, bool nameFirst) {
  // When nameFirst is false the name is never looked up, and the default stamp font is tried
  // first. Example: "Arial" is absent and the default font is at entry 3, so both items take entry
  // 3; if "Arial" is found at 5, only the position item becomes 5.
  LRESULT index = nameFirst ? FindEntry(combo, name) : -1;
  if (index < 0) {
    index = FindEntry(combo, DefaultStampFont(context));
    if (index < 0) index = 0;
    // The empty-combo check comes after the index is chosen, so an empty combo leaves both items
    // as they were.
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return;  // nothing installed: the name stays
    // Only a fallback entry rewrites the text item. An entry found by its name already equals that
    // text.
    CfgWriteItemText(context, CfgFindDescriptor(context, textItem), EntryText(combo, index).c_str());
  }
  CfgSetItemOption(context, positionItem, static_cast<uint32_t>(index));
}

bool IsGroupBox(HWND window) {
  // The low four style bits of a button hold its type. Group boxes are left out of
  // LowestStayingBottom and are the only controls resized.
  return (GetWindowLongW(window, GWL_STYLE) & 0xF) == BS_GROUPBOX;
}

bool IsCollapsed(HWND window) {
  const int id = GetDlgCtrlID(window);
  return std::find(std::begin(kCollapsedControls), std::end(kCollapsedControls), id) != std::end(kCollapsedControls);
}

// The lowest bottom edge of the dialog's controls that keep their size.
int LowestStayingBottom(HWND dialog) {
  // It starts at 0, so a dialog with no staying control gives 0. Rectangles are in client
  // coordinates. It runs after the buttons have moved, so their new bottoms count.
  int lowest = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsCollapsed(child) || IsGroupBox(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    PgScreenRectToClient(dialog, &r);
    lowest = std::max<int>(lowest, r.bottom);
  }
  return lowest;
}

bool IsCommandOf(const ControlDescriptor *control, uint32_t message, uintptr_t first) {
  // A WM_COMMAND carries the sender's control id in the low word of its first parameter.
  return message == WM_COMMAND && LOWORD(first) == control->id;
}

}  // namespace

const FontComboItems *PgFindFontCombo(uint16_t comboId) {
  for (const FontComboItems &entry : kFontCombos)
    if (entry.combo == comboId) return &entry;
  return nullptr;
}

intptr_t PgFillFontCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *combo,
                         uint16_t textItem) {
  const FontComboItems *items = combo ? PgFindFontCombo(combo->id) : nullptr;
  // A null combo, one that is not in kFontCombos, or one without a window returns 0 (not handled).
  if (!items || !combo->window) return 0;
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  // The request carries the context, the combo and the sheet's scratch text to
  // PgEnumFontFamilyProc through the LPARAM. The screen DC is released as soon as the enumeration
  // ends.
  FontFamilyEnumRequest request{context, combo, context->work->sheet.scratchText};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesW(screen, nullptr, PgEnumFontFamilyProc, reinterpret_cast<LPARAM>(&request));
  ReleaseDC(nullptr, screen);
  const LRESULT count = SendMessageW(combo->window, CB_GETCOUNT, 0, 0);
  // Each entry's data becomes its own index at fill time.
  for (LRESULT i = 0; i < count; ++i) SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
  ChooseEntry(context, combo->window, items->positionItem, textItem, ItemText(context, textItem), true);
  UiRefreshControl(context, page, combo);
  return 1;
}

void PgSelectFontByName(SettingsContext *context, PageDescriptor *, ControlDescriptor *combo, uint16_t textItem) {
  const FontComboItems *items = combo ? PgFindFontCombo(combo->id) : nullptr;
  if (!items || !combo->window) return;
  // With no selection (CB_ERR), neither item is written.
  const LRESULT index = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  CfgSetItemOption(context, items->positionItem, static_cast<uint32_t>(index));
  CfgWriteItemText(context, CfgFindDescriptor(context, textItem), EntryText(combo->window, index).c_str());
}

void PgResetFontCombo(SettingsContext *context, PageDescriptor *page, uint16_t comboId, uint16_t textItem) {
  ControlDescriptor *combo = CfgFindControlById(nullptr, page, static_cast<ControlId>(comboId));
  const FontComboItems *items = PgFindFontCombo(comboId);
  if (!combo || !combo->window || !items) return;
  // The name item's own font is used only while the defaults are locked and the page is the margin
  // or anti-copy dialog. The stamp dialog always falls back to the default stamp font.
  const bool lockedName = CfgIsDefaultLocked(context) && (page->id == PageId::MVX_IDD_DIALOG_MARGIN || page->id == PageId::MVX_IDD_DIALOG_ILLEGALCOPY_PROTECT);
  const std::u16string name = lockedName ? ItemText(context, textItem) : DefaultStampFont(context);
  LRESULT index = FindEntry(combo->window, name);
  if (index < 0) index = 0;
  // An empty combo changes nothing. Otherwise a missing name selects entry 0, whose text then goes
  // into the name item.
  if (SendMessageW(combo->window, CB_GETCOUNT, 0, 0) <= 0) return;
  CfgSetItemOption(context, items->positionItem, static_cast<uint32_t>(index));
  CfgWriteItemText(context, CfgFindDescriptor(context, textItem), EntryText(combo->window, index).c_str());
  UiRefreshControl(context, page, combo);
}

void PgScreenRectToClient(HWND window, RECT *rect) {
  if (!rect) return;
  // Only the two corners are converted, so width and height are kept under a plain offset.
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void PgCollapseMarginDialog(HWND dialog) {
  HWND point = GetDlgItem(dialog, kMarginPointStatic);
  HWND ok = GetDlgItem(dialog, IDOK);
  // Without the anchor static or the OK button, the layout is left untouched.
  if (!point || !ok) return;
  RECT anchor{};
  GetWindowRect(point, &anchor);
  PgScreenRectToClient(dialog, &anchor);
  for (ControlId id : kCollapsedControls)
    if (HWND control = GetDlgItem(dialog, id))
      SetWindowPos(control, nullptr, anchor.left, anchor.top, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT okRect{};
  // The OK rectangle is taken before the buttons move, so the shortening below measures the
  // original gap.
  GetWindowRect(ok, &okRect);
  PgScreenRectToClient(dialog, &okRect);
  const auto moveTo = [dialog](HWND control, int top) {
    RECT r{};
    GetWindowRect(control, &r);
    PgScreenRectToClient(dialog, &r);
    SetWindowPos(control, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (uint16_t id : kMovedButtons)
    if (HWND button = GetDlgItem(dialog, id)) moveTo(button, anchor.top);
  HWND unit = GetDlgItem(dialog, ControlId::MVX_IDC_MARGIN_BUTTON_UNIT);
  HWND label = GetDlgItem(dialog, ControlId::MVX_IDC_MARGIN_STATIC_HF_FORM);
  if (unit && label) {
    RECT labelRect{};
    GetWindowRect(label, &labelRect);
    PgScreenRectToClient(dialog, &labelRect);
    // The unit button moves to the top of the header/footer form label; it needs both controls.
    moveTo(unit, labelRect.top);
  }
  // The gap above the buttons is taken away, the top-left corner staying;
  // a control that stays below the static (a template of another shape)
  // keeps the room the OK button had below it.
  int shorten = std::min<int>(okRect.top - anchor.bottom, okRect.bottom - LowestStayingBottom(dialog));
  if (shorten <= 0) return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsGroupBox(child)) continue;
    RECT box{};
    GetWindowRect(child, &box);
    PgScreenRectToClient(dialog, &box);
    // Only group boxes reaching below the anchor shrink, each to at least 1 pixel of height.
    if (box.bottom > anchor.bottom)
      SetWindowPos(child, nullptr, 0, 0, box.right - box.left, std::max<int>(1, box.bottom - box.top - shorten),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // SWP_NOMOVE keeps the top-left corner while the frame height drops by the same amount.
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - shorten,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

intptr_t PgHandleFontControls(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                              uint32_t message, uintptr_t first) {
  if (const FontComboItems *items = PgFindFontCombo(control->id)) {
    // The WM_INITDIALOG fill returns 1. Any other message to a font combo, apart from a
    // CBN_SELCHANGE, returns 0 without trying the default buttons.
    if (message == WM_INITDIALOG) return PgFillFontCombo(context, page, control, items->nameItem);
    if (IsCommandOf(control, message, first) && UiGetCommandNotifyCode(first) == CBN_SELCHANGE) {
      PgSelectFontByName(context, page, control, items->nameItem);
      return 1;
    }
    return 0;
  }
  for (const DefaultButtonReset &reset : kDefaultResets) {
    if (reset.button != control->id || reset.page != page->id || !IsCommandOf(control, message, first)) continue;
    // The button's own command runs first, so the reset reads the name item after that command.
    UiRunControlCommand(context, page, control, first, 0);
    PgResetFontCombo(context, page, reset.combo, reset.nameItem);
    return 1;
  }
  return 0;
}

intptr_t PgStampOnControlA(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first) {
  // A null control is a page-level message. It is never claimed, even when the layout is
  // collapsed.
  if (!control) {
    if (message == WM_INITDIALOG && !CfgIsBuildFeatureOn(kMarginCornerFeature))
      PgCollapseMarginDialog(UiGetPageRuntime(page).window);
    return 0;
  }
  for (ControlId id : kMarginEdits) {
    if (control->id != id || !IsCommandOf(control, message, first)) continue;
    const uint16_t code = UiGetCommandNotifyCode(first);
    // Other notifications of a margin edit return 0 without reaching the font handler.
    if (code != EN_KILLFOCUS && code != EN_CHANGE) return 0;
    UiRunControlCommand(context, page, control, first, 0);
    UiRefreshPage(context, page, 1);
    return 1;
  }
  return PgHandleFontControls(context, page, control, message, first);
}

intptr_t PgStampOnControlB(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first) {
  // Page-level messages are ignored on this page.
  if (!control) return 0;
  return PgHandleFontControls(context, page, control, message, first);
}
