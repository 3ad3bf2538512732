// Stand-ins of the setting changes until they land: nothing
// done, 0.
#include "ui64/page/page_neighbours.hpp"

int UiCommitControlValue(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, int) { return 0; }
int UiRunNodeAction(SettingsContext *, PageDescriptor *, DescriptionNode *, uint32_t) { return 0; }
int UiShowConstraintMessage(SettingsContext *, const AlertEntry *, HWND) { return 0; }
