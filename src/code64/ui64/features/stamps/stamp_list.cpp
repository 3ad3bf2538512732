// The stamp list of the EDIT page and the stamp dialogs' opening steps.
#include "ui64/features/stamps/stamp_list.hpp"

#include <algorithm>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "ui64/changes/node_actions.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/fonts/header_font.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

// Size in UTF-16 units of the buffers for stamp names and dialog titles; StampName allocates this
// many zeros and then trims the string at its first null.
constexpr int kTextChars = 1025;

// Pending-update requests a stamp dialog serves as it opens: the low 16
// bits name the default button to run, or the title string.
constexpr uint32_t kRunDefaultsRequest = 0x20000000;
constexpr uint32_t kTitleRequest = 0x02000000;
// Both request flags carry their id in the same low 16 bits, e.g. kTitleRequest | 5005 is
// 0x0200138D and masking gives back 5005, so only one request at a time can name an id.
constexpr uint32_t kRequestedIdMask = 0xFFFF;

// Values of kdmWmKind; StampName answers "read error" for any kind outside 1 to 3, and EditStamp
// opens no dialog for it.
constexpr int kCharStamp = 1, kImageStamp = 2, kOverlayStamp = 3;

// The edits whose texts a new stamp starts without.
constexpr ControlId kClearedEdits[] = {
    ControlId::MVX_IDC_STAMP_CHAR_EDIT_NAME,  ControlId::MVX_IDC_STAMP_IMAGE_EDIT_NAME,
    ControlId::MVX_IDC_OVERLAY_EDIT_NAME,     ControlId::MVX_IDC_STAMP_CHAR_EDIT_CHAR,
    ControlId::MVX_IDC_STAMP_IMAGE_EDIT_FILE, ControlId::MVX_IDC_OVERLAY_EDIT_FILE};

// What each new-stamp button opens and asks the dialog to do first.
struct NewStampButton {
  // button is the EDIT page control that matches; defaultButton is run inside the opened dialog
  // before it shows; kind is written to kdmWmKind once the dialog ends with OK.
  ControlId button;
  PageId page;
  ControlId defaultButton;
  int kind;
};
// Searched in order by EditPageControl after its switch, so these ids must not also appear as
// switch cases.
constexpr NewStampButton kNewStampButtons[] = {
    {ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP, PageId::MVX_IDD_DIALOG_STAMP_CHAR,
     ControlId::MVX_IDC_STAMP_CHAR_BUTTON_DEFAULT, kCharStamp},
    {ControlId::MVX_IDC_EDIT_BUTTON_IMAGESTAMP, PageId::MVX_IDD_DIALOG_STAMP_IMAGE,
     ControlId::MVX_IDC_STAMP_IMAGE_BUTTON_DEFAULT, kImageStamp},
    {ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY, PageId::MVX_IDD_DIALOG_OVERLAY, ControlId::MVX_IDC_OVERLAY_BUTTON_DEFAULT,
     kOverlayStamp},
};
// The dialog and its title string by the kind of the stamp edited.
struct StampDialog {
  // title is a string id sent to the dialog with kTitleRequest, so an edited stamp's dialog gets
  // its own caption.
  int kind;
  PageId page;
  uint16_t title;
};
constexpr StampDialog kStampDialogs[] = {
    {kCharStamp, PageId::MVX_IDD_DIALOG_STAMP_CHAR, 5005}, {kImageStamp, PageId::MVX_IDD_DIALOG_STAMP_IMAGE, 5006}, {kOverlayStamp, PageId::MVX_IDD_DIALOG_OVERLAY, 5007}};

// Null when the page has no stamp combo or it has no window; the helpers below take that null,
// with a count of 0 and a selection of -1.
HWND ComboOf(PageDescriptor *page) {
  const ControlDescriptor *combo = CfgFindControlById(nullptr, page, ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE);
  return combo ? combo->window : nullptr;
}

int EntryCount(HWND combo) { return combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0; }
int Selection(HWND combo) { return combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1; }

// Sets each entry's item data to its position after an insert or delete, e.g. after deleting entry
// 6 of 8 the old entry 7 carries 6, so item data keeps matching the stamp's index in the list.
void NumberEntries(HWND combo) {
  for (int i = 0, n = EntryCount(combo); i < n; ++i) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

// The name of the stamp the settings hold, by its kind.
std::u16string StampName(SettingsContext *context) {
  const uint64_t kind = CfgGetItemValue(context, item::kdmWmKind);
  if (kind < kCharStamp || kind > kOverlayStamp) return u"read error";
  std::u16string text(kTextChars, u'\0');
  // Overlay stamps (kind 3) read the same name item as image stamps.
  const uint16_t id = kind == kCharStamp ? item::wdmWmCharName : item::wdmWmImageName;
  CfgReadItemText(context, CfgFindDescriptor(context, id), text.data());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// Loads stamp n into the settings first, then records n in kdmWmID as the stamp in force.
void LoadStampInForce(SettingsContext *context, int n) {
  CfgLoadStamp(context, n);
  CfgSetItemOption(context, item::kdmWmID, static_cast<uint32_t>(n));
}

// The combo's stamp at the selection (its item data), -1 without one.
int SelectedStamp(HWND combo) {
  const int s = Selection(combo);
  return s < 0 ? -1 : static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(s), 0));
}

// Lists every stamp by loading each in turn; the settings are as before
// afterwards.
intptr_t FillStampCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  HWND combo = control->window;
  // A combo that already has entries is left as it is, so the stamps are listed only once.
  if (!combo || EntryCount(combo) > 0) return 1;
  CfgPushHistory(context);
  // A damaged count in the ini cannot make the list longer than it may be.
  const int count = std::min(CfgGetStampCount(context), kStampListMax);
  // Each stamp is loaded to read its name; the item data is set at the index the combo returns,
  // and a failed add (negative) leaves that stamp out.
  for (int i = 0; i < count; ++i) {
    LoadStampInForce(context, i);
    const std::u16string name = StampName(context);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
  }
  CfgPopHistory(context, 1);
  // Refreshed after the history is popped, so the control shows the restored settings.
  UiRefreshControl(context, page, control);
  return 1;
}

// PgStampButtonState derives these buttons' state from the combo's count and selection, which the
// edit, new and delete steps change; invalidating makes them repaint.
void RepaintStampButtons(PageDescriptor *page) {
  for (uint16_t id : {ControlId::MVX_IDC_EDIT_BUTTON_STAMP, ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP, ControlId::MVX_IDC_EDIT_BUTTON_IMAGESTAMP, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY})
    if (const ControlDescriptor *button = CfgFindControlById(nullptr, page, static_cast<ControlId>(id)))
      if (button->window) InvalidateRect(button->window, nullptr, TRUE);
}

// Runs a stamp dialog over the page → 1 when it ended with OK. What it was
// asked to do as it opened is never left for a later dialog.
bool RunStampDialog(SettingsContext *context, PageDescriptor *page, PageId dialog) {
  UiRunSubDialog(context, kSubDialogSingle, dialog, UiGetPageRuntime(page).window);
  // Both flags are cleared whether or not OpenStampDialog used them; applied tells OK from cancel.
  CfgClearPendingUpdates(context, kRunDefaultsRequest | kTitleRequest);
  return context->work->sheet.applied != 0;
}

// The stamp at the position becomes the one in force and is stored.
void StoreAcceptedStamp(SettingsContext *context, HWND combo, int position) {
  // kdmWmID is set and the entry selected before the save; NumberEntries comes last so an inserted
  // or added entry also gets its position as item data.
  CfgSetItemOption(context, item::kdmWmID, static_cast<uint32_t>(position));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  CfgSaveStamp(context, position);
  NumberEntries(combo);
}

intptr_t EditStamp(SettingsContext *context, PageDescriptor *page) {
  HWND combo = ComboOf(page);
  const int s = Selection(combo);
  // With an empty list or no selection nothing opens; the buttons are still repainted.
  if (EntryCount(combo) > 0 && s >= 0) {
    CfgSetItemValue(context, item::wdmWorkFuncValidDefaultStamp, 1);
    // The dialog is picked by the kind of the stamp in force, which selection changes load.
    const auto kind = static_cast<int>(CfgGetItemValue(context, item::kdmWmKind));
    for (const StampDialog &dialog : kStampDialogs) {
      if (dialog.kind != kind) continue;
      CfgRequestUpdate(context, kTitleRequest | dialog.title);
      if (!RunStampDialog(context, page, dialog.page)) break;
      const std::u16string name = StampName(context);
      // Inserting at s pushes the old entry to s + 1, which is then deleted: with s = 6 the new
      // name lands at 6 and the old one, moved to 7, goes. Cancel leaves the combo as it was.
      SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(s), reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(s + 1), 0);
      StoreAcceptedStamp(context, combo, s);
      break;
    }
  }
  RepaintStampButtons(page);
  return 1;
}

intptr_t NewStamp(SettingsContext *context, PageDescriptor *page, const NewStampButton &button) {
  HWND combo = ComboOf(page);
  // A full list takes no more (the buttons are disabled then).
  if (combo && EntryCount(combo) < kStampListMax) {
    // Only a new character stamp sets this item to 0; EditStamp sets it to 1, and image and
    // overlay stamps leave it as it is.
    if (button.kind == kCharStamp) CfgSetItemValue(context, item::wdmWorkFuncValidDefaultStamp, 0);
    CfgRequestUpdate(context, kRunDefaultsRequest | button.defaultButton);
    if (RunStampDialog(context, page, button.page)) {
      // The stamp is stored at the index CB_ADDSTRING returns; when the add fails nothing is
      // stored.
      CfgSetItemValue(context, item::kdmWmKind, static_cast<uint64_t>(button.kind));
      const std::u16string name = StampName(context);
      const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (at >= 0) StoreAcceptedStamp(context, combo, static_cast<int>(at));
    }
  }
  RepaintStampButtons(page);
  return 1;
}

bool IsHidden(const ControlDescriptor *control) {
  // A control counts as hidden when missing, hidden by its state bits, without a window, or
  // without WS_VISIBLE.
  return !control || (control->state & kControlHideMask) != 0 || !control->window ||
         !(GetWindowLongW(control->window, GWL_STYLE) & WS_VISIBLE);
}

intptr_t DeleteStamp(SettingsContext *context, PageDescriptor *page) {
  HWND owner = UiGetPageRuntime(page).window;
  HWND combo = ComboOf(page);
  const int s = Selection(combo);
  // A missing selection (-1) also falls below kFixedStamps and gets the fixed-stamp message.
  if (s < kFixedStamps) {
    UiMessageBoxOk(context, owner, kStampFixedMessage);
    return 1;
  }
  const bool overlayHidden = IsHidden(CfgFindControlById(nullptr, page, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY));
  // The question without the overlay is used when the overlay button is not shown.
  if (UiMessageBoxOkCancel(context, owner, overlayHidden ? kStampDeleteQuestionNoOverlay : kStampDeleteQuestion) !=
      IDOK)
    return 1;
  SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(s), 0);
  UisDeleteStamp(context, s);
  NumberEntries(combo);
  // After the delete the index in force is kept unless it is out of the new count: with 10 stamps
  // and 9 in force, deleting leaves 9 stamps, so 9 becomes 0.
  int inForce = static_cast<int>(CfgGetItemValue(context, item::kdmWmID));
  if (inForce < 0 || inForce >= CfgGetStampCount(context)) inForce = 0;
  LoadStampInForce(context, inForce);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(inForce), 0);
  InvalidateRect(combo, nullptr, TRUE);
  // The stamp option is switched off after a deletion.
  CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
  return 1;
}

intptr_t StampCheckBox(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t first) {
  const bool checked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // Returns 0 when the box already agrees with kdmFuncSelectWaterMark, leaving the message
  // unhandled.
  if (checked == (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) != 0)) return 0;
  // On checking, the selected stamp is loaded before the control's command runs, so the option
  // starts with that stamp in force.
  if (checked) {
    const int n = SelectedStamp(ComboOf(page));
    if (n >= 0) LoadStampInForce(context, n);
  }
  UiRunControlCommand(context, page, control, first, 0);
  return 1;
}

// A stamp dialog opening: the defaults and empty texts of a new stamp, the
// title of an edited one, and the kind the dialog makes.
void OpenStampDialog(SettingsContext *context, PageDescriptor *page) {
  HWND window = UiGetPageRuntime(page).window;
  // The word is read once; each flag is cleared before its work, and both ids come from this saved
  // copy.
  const uint32_t pending = CfgGetPendingUpdates(context);
  if (pending & kRunDefaultsRequest) {
    CfgClearPendingUpdates(context, kRunDefaultsRequest);
    const auto button = static_cast<uint16_t>(pending & kRequestedIdMask);
    // The defaults button's action runs first, then the six name and file edits are cleared, then
    // the font name is taken from the dialog's own font.
    if (ControlDescriptor *defaults = CfgFindControlById(nullptr, page, static_cast<ControlId>(button)))
      UiRunNodeAction(context, page, defaults->node, defaults->command);
    for (ControlId id : kClearedEdits) UisSetControlItemText(context, id, u"");
    LOGFONTW font{};
    auto *dialogFont = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (dialogFont && GetObjectW(dialogFont, sizeof font, &font))
      CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmWmFontName), font.lfFaceName);
  }
  if (pending & kTitleRequest) {
    CfgClearPendingUpdates(context, kTitleRequest);
    std::u16string title(kTextChars, u'\0');
    // The caption is set only when the string loads and is not empty.
    if (CfgLoadString(context, pending & kRequestedIdMask, title.data(), kTextChars, 0) > 0 && title[0] && window)
      SetWindowTextW(window, title.c_str());
  }
  // Any page other than the character or image dialog counts as the overlay dialog.
  const int kind = page->id == PageId::MVX_IDD_DIALOG_STAMP_CHAR ? kCharStamp : page->id == PageId::MVX_IDD_DIALOG_STAMP_IMAGE ? kImageStamp : kOverlayStamp;
  CfgSetItemValue(context, item::kdmWmKind, static_cast<uint64_t>(kind));
}

// The combo answers WM_INITDIALOG and CBN_SELCHANGE; every other EDIT page control answers only
// WM_COMMAND.
intptr_t EditPageControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uint32_t message, uintptr_t first) {
  if (control->id == ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE) {
    if (message == WM_INITDIALOG) return FillStampCombo(context, page, control);
    if (message != WM_COMMAND || UiGetCommandNotifyCode(first) != CBN_SELCHANGE) return 0;
    const int n = SelectedStamp(control->window);
    if (n >= 0) LoadStampInForce(context, n);
    UiRunControlCommand(context, page, control, first, 0);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (control->id) {
    case ControlId::MVX_IDC_EDIT_CHOICE_STAMP: return StampCheckBox(context, page, control, first);
    case ControlId::MVX_IDC_EDIT_BUTTON_DEFAULT:
      UiRunControlCommand(context, page, control, first, 0);
      // After the page's default command, the stamp that kdmWmID then names is loaded again from
      // the list.
      CfgLoadStamp(context, static_cast<int>(CfgGetItemValue(context, item::kdmWmID)));
      return 1;
    case ControlId::MVX_IDC_EDIT_BUTTON_STAMP: return EditStamp(context, page);
    case ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL: return DeleteStamp(context, page);
    default: break;
  }
  for (const NewStampButton &button : kNewStampButtons)
    if (button.button == control->id) return NewStamp(context, page, button);
  return 0;
}

}  // namespace

intptr_t PgStampListPage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uint32_t message, uintptr_t first) {
  // A null control is a page-level message; only the three stamp dialogs act on it, as they open.
  if (!control) {
    if (message == WM_INITDIALOG && page->id != PageId::MVX_IDD_EDIT) OpenStampDialog(context, page);
    return 0;
  }
  if (page->id == PageId::MVX_IDD_EDIT) return EditPageControl(context, page, control, message, first);
  // Controls of the three stamp dialogs go to the font handler.
  return PgHandleFontControls(context, page, control, message, first);
}

uint32_t PgStampButtonState(SettingsContext *, uint64_t *argument) {
  // argument[0] is the control and argument[1] the page; argument[2] is set to 1 when the state is
  // answered.
  auto *control = argument ? reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(argument[0])) : nullptr;
  auto *page = argument ? reinterpret_cast<PageDescriptor *>(static_cast<uintptr_t>(argument[1])) : nullptr;
  if (!control || !page || page->id != PageId::MVX_IDD_EDIT) return 0;
  bool disabled;
  switch (control->id) {
    // A selection of -1 also disables the delete button.
    case ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL: disabled = Selection(ComboOf(page)) < kFixedStamps; break;
    case ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP:
    case ControlId::MVX_IDC_EDIT_BUTTON_IMAGESTAMP:
    case ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY: disabled = EntryCount(ComboOf(page)) >= kStampListMax; break;
    default: return 0;
  }
  // The kControlDisableMask bits are cleared, and bit 2 (value 4) is set when disabled, so the
  // button is enabled again once its condition no longer holds.
  control->state = static_cast<uint16_t>((control->state & ~kControlDisableMask) | (disabled ? 1u << 2 : 0u));
  argument[2] = 1;
  return 1;
}
