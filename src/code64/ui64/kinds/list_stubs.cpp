// Placeholders of the list and combo kinds' procedures, answering 0.
#include "ui64/kinds/list_kinds.hpp"

// Each combo procedure here ignores its arguments. Fills and commands answer 0, and the select and
// show procedures return without touching the control.
intptr_t UiFillComboFromOptions(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
void UiSelectComboByValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
void UiShowComboValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
intptr_t UiOnComboCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 0; }
intptr_t UiDrawComboItem(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}
// The list procedures do the same: the control is left as it is, and a selection change answers 0,
// the answer otherwise given for a control without an item.
intptr_t UiFillListFromOptions(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
intptr_t UiFillOwnerDrawList(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
void UiSelectListByValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
intptr_t UiOnListCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 0; }
intptr_t UiDrawPictureListItem(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                               intptr_t) {
  return 0;
}
// The switch list's drawing answers 0 for every message, owner-draw requests included.
intptr_t UiDrawTextListItem(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                            intptr_t) {
  return 0;
}
// The preset icon list's fill, command and drawing likewise answer 0 whatever they are given.
intptr_t UiFillPresetIconList(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
intptr_t UiOnPresetIconListCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) {
  return 0;
}
intptr_t UiDrawPresetIconListItem(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                                  intptr_t) {
  return 0;
}
