// Feature module 3 of melvui: the print-quality commands, the controls of
// the quality pages and dialogs, and the colour-profile list's dialogs.
#include "ui64/features/quality/quality_module.hpp"

#include <string>

#include "core/color_matching.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/text.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/quality/quality_bindings.hpp"
#include "ui64/features/quality/quality_user_list.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/runner/file_dialog_results.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

// Profile n of the list is the choice of option id 565 + n.
constexpr uint32_t kFirstProfileOption = 565;
// The message shown in place of an add when the list already holds RulGetCmmMax profiles.
constexpr uint16_t kProfileListFull = 10079;
// Pending-update bit: the next profile dialog starts with empty texts.
constexpr uint32_t kClearProfileTexts = 0x10000000;
// The file-reference page's own kind; it adds the colour-profile kind
// while the reference button runs it.
constexpr uint16_t kReferenceKind = 0x400;
// Reuses the kUiChangeRefused message value; PgQualityOnControl answers it on the user quality and
// save dialogs by focusing their name edit.
constexpr uint16_t kFocusRequest = kUiChangeRefused;

// Sends a command through this module's own dispatcher, so both its local commands and the
// settings library's fallback can be reached; no private block is passed.
uint32_t Run(SettingsContext *context, uint16_t command) { return PgQualityOnCommand(context, command, nullptr); }

ControlDescriptor *ControlOn(SettingsContext *context, PageId page, ControlId id) {
  PageDescriptor *on = CfgFindPage(context, page);
  return on ? CfgFindControlById(context, on, id) : nullptr;
}

// A choice left without a value: its item's option -1, nothing selected.
void ClearChoice(SettingsContext *context, PageId page, ControlId id) {
  // The item and the window are cleared independently, so a control without a window still has its
  // item set to option UINT32_MAX.
  ControlDescriptor *control = ControlOn(context, page, id);
  if (!control) return;
  if (control->item) CfgWriteItemOption(context, control->item, UINT32_MAX);
  if (control->window) SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Refreshes the page whose id context->pageId holds; when no such page is found, nothing happens.
void RefreshCurrentPage(SettingsContext *context) {
  if (PageDescriptor *page = CfgFindPage(context, static_cast<PageId>(context->pageId)))
    UiRefreshPage(context, page, 0);
}

// The profile the list's selected entry stands for (its option id 565 + n),
// else the one its item holds; -1 for none.
int SelectedProfile(SettingsContext *context, const ControlDescriptor *list) {
  // CB_ERR stands for no list, no window, or no selected entry; each of these falls through to the
  // item's profile.
  const LRESULT entry = list && list->window ? SendMessageW(list->window, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (entry != CB_ERR) {
    const auto option =
        static_cast<uint32_t>(SendMessageW(list->window, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    // Entry data outside 565..565+kCmmMaxProfiles-1, such as a non-profile choice, falls back as
    // well; e.g. data 567 gives profile 2.
    if (option >= kFirstProfileOption && option < kFirstProfileOption + kCmmMaxProfiles)
      return static_cast<int>(option - kFirstProfileOption);
  }
  return RulCmmIndexOfListControl(context);
}

// Adds only while the count is below the library's maximum; at the maximum the user gets the
// full-list message and nothing is added.
void AddProfile(SettingsContext *context) {
  if (RulGetCmmCount(context) < RulGetCmmMax(context)) RulQualityOnCommand(context, kCommandAddCmmProfile, nullptr);
  else UiMessageBoxOk(context, nullptr, kProfileListFull);
}

void DeleteProfile(SettingsContext *context) {
  const int n = SelectedProfile(context, RulFindCmmListControl(context));
  RulDeleteCmmProfile(context, n);
  // When the deleted entry was the last one, n now points past the end, e.g. with 3 profiles,
  // deleting n=2 leaves 2, and -1 moves the list to its first entry's option.
  if (n >= RulGetCmmCount(context)) PgSelectCmmListProfile(context, -1);
  // The choice is saved before the event is broadcast, so modules that react to
  // kEventFixColorMatchingChoices see the list after the deletion.
  RulSaveColorMatchingChoice(context);
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  RefreshCurrentPage(context);
}

// The user quality set of kdmUserPrintMacro (32-39 for sets 0-7), or -1.
int SetInForce(SettingsContext *context) {
  // e.g. value 34 gives set 2; any value outside 32..32+kUserQualitySets-1 gives -1.
  const uint64_t value = CfgGetItemValue(context, item::kdmUserPrintMacro);
  return value >= 32 && value < 32 + kUserQualitySets ? static_cast<int>(value - 32) : -1;
}

// Only a value of exactly 1 counts as on.
bool UserSetOn(SettingsContext *context) { return CfgGetItemValue(context, item::kdmUseUserMacro) == 1; }

// With no set in force, or no print-quality page, the list and settings are left alone and no
// refresh is made.
void SelectSetInForce(SettingsContext *context) {
  const int set = SetInForce(context);
  PageDescriptor *page = CfgFindPage(context, PageId::MVX_IDD_PRINTQUALITY);
  if (set < 0 || !page) return;
  ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE);
  // The selection is changed only when it differs from the set in force.
  if (list && list->window && SendMessageW(list->window, LB_GETCURSEL, 0, 0) != set)
    SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(set), 0);
  // The set's settings are applied only while user sets are on, but the page is refreshed in
  // either case.
  if (UserSetOn(context)) CfgApplyQualityEntry(context, set);
  UiRefreshPage(context, page, 0);
}

// Nothing is saved unless user sets are on and kdmUserPrintMacro names a valid set.
void SaveSetInForce(SettingsContext *context) {
  const int set = SetInForce(context);
  if (!UserSetOn(context) || set < 0) return;
  char16_t key[kListKeyChars] = {};
  CfgFormatQualityKey(key, set, 0);
  UisSaveQualitySlot(context, key);
}

// Maps each show command to its bind command; any other command, including
// kCommandShowCommonQuality, gets the common binding.
uint32_t ShowBindingCommand(uint16_t command) {
  switch (command) {
    case kCommandShowTextQuality: return kCommandBindTextQuality;
    case kCommandShowLineQuality: return kCommandBindLineQuality;
    case kCommandShowImageQuality: return kCommandBindImageQuality;
    default: return kCommandBindCommonQuality;
  }
}

// The profile choice of the colour-matching dialog: the node's choices the
// rules allow and the profiles the list holds, each shown by its name.
intptr_t FillProfileChoice(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  // Without an item the choice is left unfilled, but the message still counts as handled.
  if (!control->item) return 1;
  HWND window = control->window;
  // Emptied first, so a second WM_INITDIALOG does not add duplicate entries.
  if (window) SendMessageW(window, CB_RESETCONTENT, 0, 0);
  const int count = RulGetCmmCount(context);
  // One past the last profile option the library allows, e.g. a maximum of 8 gives 573.
  const auto last = kFirstProfileOption + static_cast<uint32_t>(RulGetCmmMax(context));
  DescriptionNode *node = control->node;
  for (const void *choice = UiFirstNodeChoice(node); choice; choice = UiNextNodeChoice(node, choice)) {
    uint32_t option = 0;
    const bool allowed = UiIsChoiceAllowed(context, node, choice, &option);
    // A choice with option 0 ends the walk.
    if (option == 0) break;
    const bool profile = option >= kFirstProfileOption && option < last;
    // Profile options are listed even when the rules refuse them; other refused choices are
    // skipped.
    if (!allowed && !profile) continue;
    std::u16string text;
    if (profile) {
      const auto n = static_cast<int>(option - kFirstProfileOption);
      // The first profile option past the list's count ends the walk, so later choices are not
      // added either; e.g. with count 2, options 565 and 566 are added and 567 stops the walk.
      if (n >= count) break;
      // RulGetCmmProfileName takes only the context, so loading profile n is what makes it return
      // n's name; the profile texts are left holding the last profile loaded.
      RulLoadCmmProfileToControls(context, n);
      const char16_t *name = RulGetCmmProfileName(context);
      text = name ? name : u"";
    } else {
      text = UiLoadEntryString(context, option);
    }
    // Without a window the walk still runs and loads profiles, but adds no entries.
    if (!window) continue;
    const LRESULT index = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The option id becomes the entry's data, which SelectedProfile reads back to find the
    // profile.
    if (index >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(index), option);
  }
  // Broadcast, mark and refresh run after the list is filled, so the selection is set against the
  // final entries.
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  CfgMarkItemChanged(context, control->item);
  UiRefreshControl(context, page, control);
  return 1;
}

intptr_t ColorMatchControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second) {
  // On this page only the colour-matching mode choice is handled; every other control gets 0.
  if (!control || control->id != ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE) return 0;
  if (message == WM_INITDIALOG) return FillProfileChoice(context, page, control);
  // Only the choice itself: claiming the focus, drop-down and close-up
  // notifications refreshed the page in between, which put the selection
  // back to the item's value before the choice arrived.
  if (message != WM_COMMAND || UiGetCommandNotifyCode(first) != CBN_SELCHANGE) return 0;
  // The control command runs first, so the item holds the new choice before that profile's texts
  // are loaded.
  UiRunControlCommand(context, page, control, first, second);
  RulLoadCmmProfileToControls(context, SelectedProfile(context, control));
  return 1;
}

// The name and file edits of the add and modify dialogs show the profile
// texts the settings library keeps (they have no item of their own): set
// when attached, taken back as the user edits them.
char16_t *ProfileText(SettingsContext *context, uint16_t id) {
  // Controls other than the two edits get null, which ProfileDialogControl uses to tell the edits
  // apart from other controls.
  if (id == ControlId::MVX_IDC_CMM_EDIT_NAME) return RulGetCmmProfileName(context);
  return id == ControlId::MVX_IDC_CMM_EDIT_FILE ? RulGetCmmProfilePath(context) : nullptr;
}

// The edit is left as it is when it has no window or the library has no text.
void ShowProfileText(SettingsContext *context, const ControlDescriptor *edit) {
  const char16_t *text = ProfileText(context, edit->id);
  if (edit->window && text) SetWindowTextW(edit->window, text);
}

// The reference button runs the picture dialog as the colour-profile file
// dialog; the file it accepted becomes the profile's path.
void PickProfileFile(SettingsContext *context, PageDescriptor *page, ControlDescriptor *button, uintptr_t first,
                     intptr_t second) {
  // The colour-profile flag is set only while the button's command runs, and is taken off again
  // afterwards, so other uses of the reference page keep its plain kind.
  PageDescriptor *reference = CfgFindPage(context, PageId::MVX_FILEREFER);
  if (reference) reference->kind = kReferenceKind | kFileDialogColourProfile;
  // Cleared first, so only a file the colour-profile hook accepted can set it during this run.
  context->work->sheet.applied = 0;
  UiRunControlCommand(context, page, button, first, second);
  if (reference) reference->kind = kReferenceKind;
  char16_t *path = RulGetCmmProfilePath(context);
  if (!context->work->sheet.applied || !path) return;
  // Copies the dialog's accepted path into the library's buffer, cut to kCmmTextChars including
  // the terminator.
  lstrcpynW(path, PgGetWorkPathBuffer(context), kCmmTextChars);
  if (const ControlDescriptor *edit = CfgFindControlById(context, page, ControlId::MVX_IDC_CMM_EDIT_FILE))
    ShowProfileText(context, edit);
}

intptr_t ProfileDialogControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                              uint32_t message, uintptr_t first, intptr_t second) {
  // A null control means a message for the dialog itself: a raised kClearProfileTexts bit empties
  // both texts once and is then cleared.
  if (!control) {
    if (CfgGetPendingUpdates(context) & kClearProfileTexts) {
      if (char16_t *name = RulGetCmmProfileName(context)) name[0] = 0;
      if (char16_t *path = RulGetCmmProfilePath(context)) path[0] = 0;
      CfgClearPendingUpdates(context, kClearProfileTexts);
    }
    return 0;
  }
  // The edits return 0 in every case, so the default handling continues after the texts are shown
  // or read back.
  if (char16_t *text = ProfileText(context, control->id)) {
    if (message == WM_INITDIALOG) ShowProfileText(context, control);
    // Each edit is copied back into the library's buffer as the user types, up to kCmmTextChars
    // including the terminator.
    if (message == WM_COMMAND && HIWORD(first) == EN_CHANGE && control->window)
      GetWindowTextW(control->window, text, kCmmTextChars);
    return 0;
  }
  // Only a WM_COMMAND from the reference button picks a file.
  if (control->id != ControlId::MVX_IDC_CMM_BUTTON_REFERENCE || message != WM_COMMAND) return 0;
  PickProfileFile(context, page, control, first, second);
  return 1;
}

// The user quality dialog uses its own name edit, and any other page the save dialog's; 1 is
// returned even when the page has no window.
intptr_t FocusNameEdit(PageDescriptor *page) {
  const uint16_t edit = page->id == PageId::MVX_IDD_DIALOG_USER_PQC ? ControlId::MVX_IDC_USER_QUALITY_EDIT_NAME : ControlId::MVX_IDC_SAVE_USER_EDIT_NAME;
  HWND window = UiGetPageRuntime(page).window;
  if (HWND field = window ? GetDlgItem(window, edit) : nullptr) SetFocus(field);
  return 1;
}

// Mode 0 shows the common items; mode 1 shows the adjusted object's, with text, line and image
// show commands consecutive from kCommandShowTextQuality. Other modes, or objects above 2, show
// nothing.
void InitUserQualityDialog(SettingsContext *context) {
  const uint64_t mode = CfgGetItemValue(context, item::kdmAdjustMode);
  if (mode == 0) {
    Run(context, kCommandShowCommonQuality);
  } else if (mode == 1) {
    const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
    if (object <= 2) Run(context, static_cast<uint16_t>(kCommandShowTextQuality + object));
  }
}

}  // namespace

// Does nothing when the list or its item is missing.
void PgSelectCmmListProfile(SettingsContext *context, int n) {
  ControlDescriptor *list = RulFindCmmListControl(context);
  if (!list || !list->item) return;
  // A valid n is written as a value, not an option, e.g. n=1 gives kCmmFirstProfileValue + 1.
  if (n >= 0 && n < RulGetCmmCount(context)) {
    CfgWriteItemValue(context, list->item, kCmmFirstProfileValue + static_cast<uint32_t>(n));
    return;
  }
  // Any other n selects the first entry's option; with no window or an empty list, the item is
  // left as it is.
  if (!list->window || SendMessageW(list->window, CB_GETCOUNT, 0, 0) <= 0) return;
  CfgWriteItemOption(context, list->item, static_cast<uint32_t>(SendMessageW(list->window, CB_GETITEMDATA, 0, 0)));
}

uint32_t PgQualityOnCommand(SettingsContext *context, uint16_t command, void *privateBlock) {
  // Without a context or work area the result is 0, and the settings library is not asked either.
  if (!context || !context->work) return 0;
  switch (command) {
    case kCommandClearQualityMode: ClearChoice(context, PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_MODE); return 1;
    case kCommandClearDensityType: ClearChoice(context, PageId::MVX_IDD_DIALOG_DENSITY, ControlId::MVX_IDC_DENSITY_CHOICE_TYPE_DENSITY); return 1;
    case kCommandBindTextQuality:
    case kCommandBindLineQuality:
    case kCommandBindImageQuality:
      // The item set is the command's offset from kCommandClearQualityMode, so these three
      // commands must sit at offsets 1-3 from it to reach kText, kLine and kImage.
      PgBindQualityItems(context, static_cast<QualityItemSet>(command - kCommandClearQualityMode));
      return 1;
    case kCommandBindCommonQuality: PgBindQualityItems(context, QualityItemSet::kCommon); return 1;
    case kCommandShowTextQuality:
    case kCommandShowLineQuality:
    case kCommandShowImageQuality:
    case kCommandShowCommonQuality:
      // The order matters: items are bound first, then the mode choice is cleared, then the intent
      // is rebound, and the intent command clears the mode choice once more.
      Run(context, static_cast<uint16_t>(ShowBindingCommand(command)));
      Run(context, kCommandClearQualityMode);
      Run(context, kCommandBindIntentChoice);
      return 1;
    // An object above 2 skips the show command, but the intent is still rebound.
    case kCommandShowAdjustedQuality: {
      const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
      if (object <= 2) Run(context, static_cast<uint16_t>(kCommandShowTextQuality + object));
      Run(context, kCommandBindIntentChoice);
      return 1;
    }
    case kCommandBindIntentChoice:
      Run(context, kCommandClearQualityMode);
      PgBindIntentChoice(context);
      return 1;
    case kCommandAddCmmProfile: AddProfile(context); return 1;
    case kCommandDeleteCmmProfile: DeleteProfile(context); return 1;
    case kCommandModifyCmmProfile:
      RulStoreCmmProfileChoice(context, SelectedProfile(context, RulFindCmmListControl(context)));
      return 1;
    // The command goes through the module channel rather than being run here, and the page is
    // refreshed afterwards.
    case kCommandOfferModifyCmmProfile:
      CfgSendModuleCommand(context, kCommandModifyCmmProfile);
      RefreshCurrentPage(context);
      return 1;
    case kCommandOfferAddCmmProfile:
      CfgSendModuleCommand(context, kCommandAddCmmProfile);
      // Selects the last profile, which is the new one when the add succeeded; when the list was
      // full, the existing last profile is selected.
      PgSelectCmmListProfile(context, RulGetCmmCount(context) - 1);
      RefreshCurrentPage(context);
      return 1;
    case kCommandSelectUserQualitySet: SelectSetInForce(context); return 1;
    // The option minus kUserQualityFirstOption gives the set index of the file to load; nothing is
    // loaded while user sets are off.
    case kCommandLoadUserQualitySet:
      if (UserSetOn(context))
        CfgLoadQualityFile(context,
                           static_cast<int>(CfgGetItemOption(context, item::kdmUserPrintMacro)) -
                               static_cast<int>(kUserQualityFirstOption));
      return 1;
    case kCommandSaveUserQualitySet: SaveSetInForce(context); return 1;
    // Any command not handled here is answered by the settings library.
    default: return RulQualityOnCommand(context, command, privateBlock);
  }
}

intptr_t PgQualityOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                            uint32_t message, uintptr_t first, intptr_t second, void *) {
  // Handled before the context checks, and only for the user set list, whose entries are made
  // twice as tall.
  if (message == WM_MEASUREITEM) {
    auto *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(second);
    if (!measure || measure->CtlID != ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE) return 0;
    measure->itemHeight *= 2;
    return 1;
  }
  if (!context || !context->work || !page) return 0;
  // The focus request is answered only on the user quality and save dialogs.
  if (message == kFocusRequest && (page->id == PageId::MVX_IDD_DIALOG_USER_PQC || page->id == PageId::MVX_IDD_DIALOG_SAVE_USER))
    return FocusNameEdit(page);
  // A WM_COMMAND whose id is not this control's is left alone, so each control handles only its
  // own notifications.
  if (control && message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  switch (page->id) {
    case PageId::MVX_IDD_PRINTQUALITY: return PgUserQualityList(context, page, control, message, first, second);
    case PageId::MVX_IDD_DIALOG_USER_PQC:
      // Only the dialog-level WM_INITDIALOG is used here; this dialog's controls are handled
      // elsewhere.
      if (!control && message == WM_INITDIALOG) InitUserQualityDialog(context);
      return 0;
    case PageId::MVX_IDD_DIALOG_USER_ICMMODE: return ColorMatchControl(context, page, control, message, first, second);
    case PageId::MVX_IDD_CMMADDPROFILE:
    case PageId::MVX_IDD_CMMMODPROFILE: return ProfileDialogControl(context, page, control, message, first, second);
    case PageId::MVX_IDD_DIALOG_DENSITY:
      // Each time the density dialog opens, its type choice starts empty.
      if (!control && message == WM_INITDIALOG) Run(context, kCommandClearDensityType);
      return 0;
    default: return 0;
  }
}
