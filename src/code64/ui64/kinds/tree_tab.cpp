// The tab control and the tree of pages.
#include "ui64/kinds/tree_tab.hpp"

intptr_t UiFillTabControl(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
intptr_t UiOnTabChange(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}
void UiShowTabPage(PageDescriptor *, ControlDescriptor *, int) {}
intptr_t UiFillTreeOfPages(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
intptr_t UiIgnoreTreeMessage(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                             intptr_t) {
  return 0;
}
