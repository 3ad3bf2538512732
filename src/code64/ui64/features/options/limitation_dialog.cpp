// The LIMITATION dialog (the locks and the values they hold) and the
// LIMITATION_STATUS dialog (the locked state as a settings summary).
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "core/work/sheet_state.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/features/options/limitation_dialog.hpp"
#include "ui64/features/options/lock_module.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace item = melv::item;

namespace {

// Drives the LIMITATION and LIMITATION_STATUS pages: PgLimitationOnControl routes by page id,
// sending LIMITATION messages to LimitationControl and painting the status list through
// PgBuildSettingsSummary. On a page-level WM_INITDIALOG the static texts of the locked tray,
// media, print type and colour values and the N-up text are filled, and the preset name and
// comment items are loaded from the per-printer ini. Commands for the resolution and N-up check
// boxes and the default button update lock items and then refresh the N-up text and the page. The
// page-level OK asks for confirmation before it copies the resolution lock and sets
// limitationChanged.
constexpr uint32_t kFirstPresetOption = 119;
// Sizes passed to CfgIniReadString for the name and the comment; the comment size is also the
// length of the one buffer both reads share, so both fit.
constexpr uint32_t kPresetNameBytes = 37;
constexpr uint32_t kPresetCommentBytes = 513;

// A locked value's text: the string of its option in the guarded item's list.
struct LockedText {
  // Static control that shows the text.
  ControlId control;
  // Item whose value is the locked value.
  uint16_t locked;
  // Item whose option list turns that value into an option and its entry string.
  uint16_t guarded;
};
// Drives ShowLockedTexts: four statics, each filled from its lock item's value through the
// matching guarded item's options.
constexpr LockedText kLockedTexts[] = {{ControlId::MVX_IDC_LIMITATION_STATIC_SOURCETRAY, item::wdmLock1Info, item::dmDefaultSource},
                                       {ControlId::MVX_IDC_LIMITATION_STATIC_MEDIATYPE, item::wdmLock2Info, item::kdmMediaType},
                                       {ControlId::MVX_IDC_LIMITATION_STATIC_PRINT_TYPE, item::wdmLock6Info, item::kdmPrnMethod},
                                       {ControlId::MVX_IDC_LIMITATION_STATIC_COLOR, item::wdmLock8Info, item::dmColor}};

// Turns a raw value of the guarded item into its option through the item's descriptor and loads
// that option's entry string. The 64-bit value is narrowed to 32 bits first. An unknown item or a
// value with no option (option 0) gives an empty string, which blanks the static.
std::u16string OptionText(SettingsContext *context, uint16_t guarded, uint64_t value) {
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, guarded);
  if (!descriptor) return {};
  const uint32_t option = CfgValueToOption(context, descriptor, static_cast<uint32_t>(value));
  return option ? UiLoadEntryString(context, option) : std::u16string();
}

// Prefers the window held in the control descriptor. When there is no descriptor, or it has no
// window yet, it falls back to GetDlgItem on the page's runtime window. It returns null when
// neither exists, and callers then skip the control.
HWND ControlWindow(SettingsContext *context, PageDescriptor *page, ControlId id) {
  if (ControlDescriptor *control = CfgFindControlById(context, page, id); control && control->window)
    return control->window;
  HWND dialog = UiGetPageRuntime(page).window;
  return dialog ? GetDlgItem(dialog, id) : nullptr;
}

void ShowLockedTexts(SettingsContext *context, PageDescriptor *page) {
  for (const LockedText &text : kLockedTexts) {
    if (HWND window = ControlWindow(context, page, text.control))
      SetWindowTextW(window, OptionText(context, text.guarded, CfgGetItemValue(context, text.locked)).c_str());
  }
}

// Preset name and comment of the preset in force, when it is a user slot.
void LoadPresetNameAndComment(SettingsContext *context) {
  // Both stay empty unless the preset in force is a user slot, so the items are cleared rather
  // than kept with another preset's text.
  std::u16string name, comment;
  const uint32_t option = CfgReadItemOption(context, CfgFindDescriptor(context, item::kdmPresetNo));
  // Only options in [kFirstPresetOption, kFirstPresetOption + kPresetSlotCount) are user slots;
  // for example, option kFirstPresetOption + 2 gives slot 2.
  if (option >= kFirstPresetOption && option < kFirstPresetOption + kPresetSlotCount) {
    const int slot = static_cast<int>(option - kFirstPresetOption);
    char16_t key[32];
    // Zero-filled, and reused for the comment once the name has been copied out into name.
    char16_t text[kPresetCommentBytes] = {};
    // Key field 1 is read as the slot's name and field 2 as its comment.
    CfgFormatPresetKey(key, slot, 1);
    CfgIniReadString(CfgGetPrinterSection(context), key, u"", text, kPresetNameBytes, CfgGetPrinterIniPath(context));
    name = text;
    CfgFormatPresetKey(key, slot, 2);
    CfgIniReadString(CfgGetPrinterSection(context), key, u"", text, kPresetCommentBytes,
                     CfgGetPrinterIniPath(context));
    comment = text;
  }
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmPresetName), name.c_str());
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmPresetComment), comment.c_str());
}

void ShowNupText(SettingsContext *context, PageDescriptor *page) {
  if (HWND window = ControlWindow(context, page, ControlId::MVX_IDC_LIMITATION_STATIC_NUP)) SetWindowTextW(window, PgLimitationNupText(context).c_str());
}

// Reads the check state straight from the box's window; a control without a window, or an
// indeterminate box, counts as unchecked.
bool Checked(const ControlDescriptor *control) {
  return control->window && SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Handles a WM_COMMAND for one of three controls and returns 1 when handled, 0 for any other
// control.
intptr_t LimitationCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uintptr_t first, intptr_t second) {
  switch (control->id) {
    case ControlId::MVX_IDC_LIMITATION_CHOICE_RESOLUTION:
      UiRunControlCommand(context, page, control, first, second);
      // The lock bit follows the box's state as read after UiRunControlCommand has run.
      CfgSetItemValue(context, item::kdmLock000InfoBitResolution, Checked(control) ? 1 : 0);
      return 1;
    case ControlId::MVX_IDC_LIMITATION_CHOICE_NUP_ALL_EFFECTIVELY: {
      // option is the item's value from before this command. If the box's check state already
      // agrees with it, nothing changed and the command is left unhandled. Otherwise the bit is
      // written as the inverse of the old option: for example, an old option of 0 with the box now
      // checked writes 1.
      const uint32_t option = UisGetControlItemOption(context, control);
      if (Checked(control) == (option != 0)) return 0;
      UiRunControlCommand(context, page, control, first, second);
      CfgSetItemValue(context, item::kdmLock000InfoBitNupKindAll, option ? 0 : 1);
      // The N-up text depends on the bit just written, so it is refreshed before the page.
      ShowNupText(context, page);
      UiRefreshPage(context, page, 0);
      return 1;
    }
    // After the generic handling of the default button, the N-up text and the page are redrawn
    // from the restored values.
    case ControlId::MVX_IDC_LIMITATION_BUTTON_DEFAULT:
      UiRunControlCommand(context, page, control, first, second);
      ShowNupText(context, page);
      UiRefreshPage(context, page, 0);
      return 1;
    default: return 0;
  }
}

// OK asks first; Cancel keeps the dialog open.
intptr_t ConfirmLimitation(SettingsContext *context, PageDescriptor *page) {
  if (UiMessageBoxOkCancel(context, UiGetPageRuntime(page).window, kLimitationConfirm) != IDOK) return 1;
  // Only on the confirmed path is the resolution lock's value copied into wdmLock7Info and
  // limitationChanged set; returning 0 lets the OK go on.
  CfgSetItemValue(context, item::wdmLock7Info, CfgGetItemValue(context, item::kdmLockDstResolutionBoth));
  context->work->pages.limitationChanged = 1;
  return 0;
}

intptr_t LimitationControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second) {
  // Without a control record the message is page-level. WM_INITDIALOG fills the texts and preset
  // items, and a WM_COMMAND with IDOK goes to the confirmation. Everything else answers 0.
  if (!control) {
    if (message == WM_INITDIALOG) {
      ShowLockedTexts(context, page);
      ShowNupText(context, page);
      LoadPresetNameAndComment(context);
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(first) == IDOK) return ConfirmLimitation(context, page);
    return 0;
  }
  // Only commands whose low word names this control reach LimitationCommand.
  if (message == WM_COMMAND && LOWORD(first) == control->id) return LimitationCommand(context, page, control, first, second);
  return 0;
}

}  // namespace

// With the NupKindAll bit clear, the text is the single locked kind: wdmLock3Info read through the
// kdmNUPPOSTKind options. Otherwise it lists every choice the EDIT page's N-up combo allows,
// joined with CR LF, so two kinds give "A\r\nB". A missing EDIT page, combo or node gives an empty
// string.
std::u16string PgLimitationNupText(SettingsContext *context) {
  if (!context || !context->work) return {};
  if (CfgGetItemValue(context, item::kdmLock000InfoBitNupKindAll) == 0)
    return OptionText(context, item::kdmNUPPOSTKind, CfgGetItemValue(context, item::wdmLock3Info));
  PageDescriptor *edit = CfgFindPage(context, PageId::MVX_IDD_EDIT);
  ControlDescriptor *combo = edit ? CfgFindControlById(context, edit, ControlId::MVX_IDC_EDIT_CHOICE_NUP_KIND) : nullptr;
  std::u16string text;
  if (!combo || !combo->node) return text;
  UiForEachAllowedChoice(context, combo->node, [&](uint32_t option) {
    // The separator goes only between entries, so the text never ends in a line break.
    if (!text.empty()) text += u"\r\n";
    text += UiLoadEntryString(context, option);
    return true;
  });
  return text;
}

intptr_t PgLimitationOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second) {
  // A null context, work block or page is left unhandled.
  if (!context || !context->work || !page) return 0;
  if (page->id == PageId::MVX_IDD_DIALOG_LIMITATION) return LimitationControl(context, page, control, message, first, second);
  // The status list is rebuilt on each of its WM_PAINT messages, and the message still answers 0.
  if (page->id == PageId::MVX_IDD_DIALOG_LIMITATION_STATUS && control && control->id == ControlId::MVX_IDC_LIMITATION_STATUS_LIST && message == WM_PAINT)
    PgBuildSettingsSummary(context, page, control);
  return 0;
}
