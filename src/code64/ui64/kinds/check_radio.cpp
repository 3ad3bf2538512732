// Check boxes and radio buttons.
#include "ui64/kinds/check_radio.hpp"

intptr_t UiToggleCheck(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}
void UiShowCheckValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
intptr_t UiOnCheckCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 0; }
intptr_t UiSelectRadio(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}
void UiShowRadioValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
intptr_t UiOnRadioCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 0; }
