// The save-preset dialog: a proposed name when it opens, and the checks of
// the name before the page engine saves the settings as a preset.
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/dialog.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/features/presets/preset_module.hpp"
#include "ui64/features/presets/preset_pages.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kCopyPrefix = 564;
constexpr uint16_t kNameOfAnotherPreset = 10052;
constexpr uint16_t kListFull = 10049;
constexpr uint16_t kSlotReadOnly = 10024;
constexpr uint16_t kReplacePreset = 10032;

// The dialog's name and comment edits and the preset's text items they
// stand for where the model binds them to none.
struct TextEdit {
  ControlId control;
  uint16_t item;
};
constexpr TextEdit kTextEdits[] = {{ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, item::wdmPresetName},
                                   {ControlId::MVX_IDC_SAVE_PRESET_EDIT_COMMENT, item::wdmPresetComment}};

// The window of an edit the model binds to no item; null for a bound edit
// or one without a window.
HWND UnboundEditWindow(const PresetCall &call, HWND page, const TextEdit &edit) {
  ControlDescriptor *control = CfgFindControlById(call.context, call.page, edit.control);
  if (control && control->item) return nullptr;
  return control && control->window ? control->window : page ? GetDlgItem(page, edit.control) : nullptr;
}

// What was typed into unbound edits reaches the preset's text items.
void TakeTypedTexts(const PresetCall &call) {
  HWND page = UiGetPageRuntime(call.page).window;
  for (const TextEdit &edit : kTextEdits) {
    HWND window = UnboundEditWindow(call, page, edit);
    if (!window) continue;
    char16_t *text = call.context->work->sheet.scratchText;
    GetWindowTextW(window, text, kPresetTextLength);
    CfgWriteItemText(call.context, CfgFindDescriptor(call.context, edit.item), text);
  }
}

intptr_t Refuse(const PresetCall &call, uint16_t message) {
  HWND window = UiGetPageRuntime(call.page).window;
  UiMessageBoxStyled(call.context, window, message, MB_ICONWARNING, MB_OK);
  if (HWND edit = window ? GetDlgItem(window, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME) : nullptr) SetFocus(edit);
  return 1;
}

// OK: the slot the name is saved into, in item 37 (118 for a new entry),
// or a refusal that keeps the dialog open.
intptr_t CheckName(const PresetCall &call) {
  SettingsContext *context = call.context;
  TakeTypedTexts(call);
  const auto c = static_cast<int>(CfgGetItemOption(context, item::kdmPresetNo));
  const int inForce = c - static_cast<int>(kPresetOptionFirst);
  char16_t *name = context->work->sheet.scratchText;
  name[0] = 0;
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmPresetName), name);
  int s = PgFindPresetSlotByName(context, name, inForce);
  if (inForce >= 0) {
    if (s < 0) s = inForce;
    else if (s != inForce) return Refuse(call, kNameOfAnotherPreset);
  }
  if (s < 0 && CfgGetPresetCount(context) >= kPresetSlotCount) return Refuse(call, kListFull);
  if (s >= 0 && !UisIsPresetSlotWritable(context, s)) return Refuse(call, kSlotReadOnly);
  if (s >= 1 && c == static_cast<int>(kPresetOptionNone)) {
    HWND window = UiGetPageRuntime(call.page).window;
    if (UiMessageBoxStyled(context, window, kReplacePreset, MB_ICONWARNING, MB_YESNO) != IDYES) {
      if (HWND edit = window ? GetDlgItem(window, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME) : nullptr) SetFocus(edit);
      return 1;
    }
  }
  CfgSetItemOption(context, item::kdmPresetNo, s < 0 ? kPresetOptionNone : kPresetOptionFirst + static_cast<uint32_t>(s));
  return 0;
}

// The name proposed into the scratch: string 564 and the loaded preset's
// name, written into the dialog's name item when that name is a slot's
// already → whether it was.
bool ProposeName(SettingsContext *context) {
  if (!context || !context->work) return false;
  char16_t *text = context->work->sheet.scratchText;
  text[0] = 0;
  CfgLoadString(context, kCopyPrefix, text, kPresetTextLength, 1);
  size_t prefix = 0;
  while (text[prefix]) ++prefix;
  CfgReadItemText(context, CfgFindDescriptor(context, item::wdmPresetName), text + prefix);
  const int inForce = static_cast<int>(CfgGetItemOption(context, item::kdmPresetNo)) -
                      static_cast<int>(kPresetOptionFirst);
  if (PgFindPresetSlotByName(context, text + prefix, inForce) < 0) return false;
  UisSetControlItemText(context, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, text);
  return true;
}

// Unbound edits show the texts of the items that stand for them (the
// name edit the proposal, when one was made).
void ShowTextsInUnboundEdits(const PresetCall &call, bool proposed) {
  HWND page = UiGetPageRuntime(call.page).window;
  for (const TextEdit &edit : kTextEdits) {
    HWND window = UnboundEditWindow(call, page, edit);
    if (!window) continue;
    char16_t *text = call.context->work->sheet.scratchText;
    if (!(proposed && edit.control == ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME))
      CfgReadItemText(call.context, CfgFindDescriptor(call.context, edit.item), text);
    SetWindowTextW(window, text);
  }
}

}  // namespace

void PgProposePresetName(SettingsContext *context) { ProposeName(context); }

intptr_t PgOnSavePresetDialog(const PresetCall &call) {
  if (call.control) return 0;
  SettingsContext *context = call.context;
  if (CfgGetPendingUpdates(context) & kUiSaveAsNewUnderWay) {
    CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionNone);
    CfgClearPendingUpdates(context, kUiSaveAsNewUnderWay);
  }
  if (call.message == WM_INITDIALOG) {
    ShowTextsInUnboundEdits(call, ProposeName(context));
    return 0;
  }
  if (call.message == WM_COMMAND && LOWORD(call.first) == IDOK) return CheckName(call);
  return 0;
}
