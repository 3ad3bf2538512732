// Check boxes and radio buttons: the button's check state follows the item,
// and a user's change (the button itself, or a click on a picture linked to
// it) goes through the commit path with its rule check.
#include "ui64/kinds/check_radio.hpp"

#include "core/items.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"

namespace {

uint32_t ItemValue(SettingsContext *context, const ControlDescriptor *control) {
  return CfgReadItemOption(context, control->item);
}

UINT CheckState(HWND window) { return static_cast<UINT>(SendMessageW(window, BM_GETCHECK, 0, 0)); }

}  // namespace

intptr_t UiToggleCheck(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t,
                       uintptr_t, intptr_t) {
  if (!control || !control->item) return 0;
  UiSetControlValue(context, page, control, ItemValue(context, control) == 0 ? 1 : 0);
  return 1;
}

void UiShowCheckValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  // The item's value is the check state itself, whatever it holds.
  SendMessageW(control->window, BM_SETCHECK, ItemValue(context, control), 0);
}

intptr_t UiOnCheckCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t,
                          intptr_t) {
  if (!control || !control->item || !control->window) return 0;
  const uint32_t value = ItemValue(context, control);
  const UINT state = CheckState(control->window);
  // Only a state that contradicts 0 or 1 is a change; any other value stays.
  if ((state == BST_UNCHECKED && value == 1) || (state == BST_CHECKED && value == 0)) {
    UiSetControlValue(context, page, control, value == 0 ? 1 : 0);
    return 1;
  }
  return 0;
}

intptr_t UiSelectRadio(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t, uintptr_t,
                       intptr_t) {
  if (!control || !control->item) return 0;
  UiSetControlValue(context, page, control, control->id);
  return 1;
}

void UiShowRadioValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  const bool chosen = (ItemValue(context, control) & 0xFFFF) == control->id;
  SendMessageW(control->window, BM_SETCHECK, chosen ? BST_CHECKED : BST_UNCHECKED, 0);
}

intptr_t UiOnRadioCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t,
                          intptr_t) {
  if (!control || !control->item || !control->window) return 0;
  const uint32_t value = ItemValue(context, control);
  const UINT state = CheckState(control->window);
  if ((state == BST_UNCHECKED && value == control->id) || (state == BST_CHECKED && value != control->id)) {
    UiSetControlValue(context, page, control, control->id);
    return 1;
  }
  return 0;
}
