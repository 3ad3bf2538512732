// The commit of a control's change against the rules of its node.
#include "ui64/changes/setting_changes.hpp"

#include "core/description/rule_evaluation.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/changes/node_actions.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"
#include "ui64/subclass/hint_popup.hpp"

namespace item = melv::item;

namespace {

// Print methods whose conflict messages only inform: the change stands
// whatever the answer.
struct AcceptedMessage {
  uint32_t printMethod;  // option of kdmPrnMethod
  uint16_t text;         // the message's text string
};
// A row matches only when its print method and its text both match. For example, method 56 with
// text 10011 matches, but method 13360 with text 10011 does not.
constexpr AcceptedMessage kAcceptedMessages[] = {{56, 10011}, {56, 10012}, {13360, 12061}};

// Returns false when the entry's message is not in the message table.
bool IsAcceptedWhateverTheAnswer(SettingsContext *context, const AlertEntry &entry) {
  const ConstraintMessage *message = CfgFindConstraintMessage(context, static_cast<int16_t>(entry.messageId));
  if (!message) return false;
  const uint32_t method = CfgGetItemOption(context, item::kdmPrnMethod);
  for (const AcceptedMessage &row : kAcceptedMessages)
    if (row.printMethod == method && row.text == message->text) return true;
  return false;
}

// The message id of the node's first firing alert. While a sheet applies,
// whatever the evaluation changes in the item descriptors is undone.
int16_t EvaluateConflictRules(SettingsContext *context, DescriptionNode *node) {
  if (!context->work->pages.applyInProgress) return static_cast<int16_t>(RulFindFiringAlert(node, context));
  // The snapshot is restored after the evaluation, so only the returned id survives it.
  ItemDescriptorTable *snapshot = CfgSnapshotDescriptors(context);
  const auto value = static_cast<int16_t>(RulFindFiringAlert(node, context));
  CfgRestoreDescriptors(context, snapshot);
  return value;
}

// A rule that switched kdmPresetNo brings the preset's settings along; the
// page's preset icon list shows the slot.
void PresetFollowUp(SettingsContext *context, PageDescriptor *page, uint32_t presetBefore) {
  const uint32_t option = CfgGetItemOption(context, item::kdmPresetNo);
  if (option == presetBefore) return;
  // The slot counts from kPresetOptionFirst: option kPresetOptionFirst + 3 loads slot 3 and
  // selects list row 3.
  const int slot = static_cast<int>(option) - static_cast<int>(kPresetOptionFirst);
  UisLoadPresetSlot(context, slot);
  // The option is set again after the slot's settings are loaded, so the item holds the chosen
  // option whatever the load wrote.
  CfgSetItemOption(context, item::kdmPresetNo, option);
  ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_PRESET_ICONLIST);
  // Without the icon list nothing is selected or refreshed; a list without a window is still
  // refreshed in full.
  if (!list) return;
  if (list->window) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(slot), 0);
  UiRefreshPage(context, page, 1);
}

}  // namespace

int UiSetControlValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t value) {
  return UiCommitControlValue(context, page, control, value, 1);
}

// Returns 1 only when the change is refused, else 0. With writeFirst 1 the value is written first
// and the old option kept for a refusal; otherwise the value is not read here.
int UiCommitControlValue(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t value,
                         int writeFirst) {
  if (!context || !page || !control) return 0;
  const HWND pageWindow = UiGetPageRuntime(page).window;
  UiHideHint(context, pageWindow);
  uint32_t kept = 0;
  if (writeFirst == 1) {
    kept = UisGetControlItemOption(context, control);
    UisWriteControlItemOption(context, control, value);
  }
  DescriptionNode *node = control->node;
  if (!node) return 0;
  // This is read after the control's own write, so PresetFollowUp reacts only to a preset switch
  // that the rules or actions make.
  const uint32_t presetBefore = CfgGetItemOption(context, item::kdmPresetNo);

  if (EvaluateConflictRules(context, node) <= 0) {
    UiRunNodeAction(context, page, node, static_cast<uint16_t>(control->command));
    PresetFollowUp(context, page, presetBefore);
    return 0;
  }
  const AlertEntry *entry = node->exclusive ? UisFindTrueBranch(node->exclusive->alert, context) : nullptr;
  // A firing rule without an entry whose condition holds returns 0, with the written value left in
  // place.
  if (!entry) return 0;

  int answer;
  // A numeric edit does not block in a message box, and its answer counts as IDOK. So an OK-only
  // entry with the warning icon passes only through the accepted-message table; otherwise the
  // change is refused.
  if (control->kind == kKindNumericEdit) {
    // The message waits for the page to take it after the focus change.
    PostMessageW(pageWindow, kUiShowDeferredConstraint, control->id, reinterpret_cast<LPARAM>(entry));
    answer = IDOK;
  } else {
    answer = UiShowConstraintMessage(context, entry, pageWindow);
  }
  // Here the entry's actions run but the preset follow-up does not.
  if (IsAcceptedWhateverTheAnswer(context, *entry)) {
    UisRunEntryControlActions(node, entry, static_cast<uint32_t>(answer), context);
    return 0;
  }
  if (UiAlertAnswerAccepts(entry, answer)) {
    UisRunEntryControlActions(node, entry, static_cast<uint32_t>(answer), context);
    PresetFollowUp(context, page, presetBefore);
    return 0;
  }
  // Only a value this call wrote is put back. Then the modules, the preset follow-up and the
  // control hear of the refusal, with the message id.
  if (writeFirst == 1) UisWriteControlItemOption(context, control, kept);
  CfgBroadcastModuleEvent(context, kEventPageControlChanged, nullptr);
  PresetFollowUp(context, page, presetBefore);
  UisDispatchControlEvent(context, page, control, kUiChangeRefused, entry->messageId, 0);
  return 1;
}
