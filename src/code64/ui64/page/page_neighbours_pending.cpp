// Stand-ins of the neighbours in page_neighbours.hpp: nothing done, 0.
#include "ui64/page/page_neighbours.hpp"

intptr_t UiAttachControl(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
intptr_t UiRouteControlCommand(SettingsContext *, PageDescriptor *, ControlDescriptor *, uintptr_t, intptr_t) { return 0; }
intptr_t UiRouteControlMessage(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t, intptr_t) {
  return 0;
}
ControlDescriptor *UiFindControlAtPoint(PageDescriptor *, int, int) { return nullptr; }
const UiMeasureEntry *UiFindMeasureEntry(uint16_t) { return nullptr; }
void UiIsDialogEndCommand(SettingsContext *, uint32_t, uintptr_t, intptr_t, int) {}
void UiShowContextHelp(HWND, HWND, uint32_t) {}
int UiIsFileDialogPage(const PageDescriptor *page) { return page && (page->kind & 0xbf00) ? 1 : 0; }
int UiMatchFileExtension(const PageDescriptor *, const char16_t *) { return 0; }
int UiFileExists(const char16_t *) { return 0; }
void UiRefreshSourceTrays(SettingsContext *) {}
void UiRefreshOutputTrays(SettingsContext *) {}
void UiRefreshPaperSizes(SettingsContext *) {}
void UiRefreshPresetControls(SettingsContext *) {}
void UiUpdateHint(SettingsContext *, ControlDescriptor *, HWND, int, int, int) {}
void UiPaintHint(SettingsContext *) {}
int UiCommitControlValue(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, int) { return 0; }
int UiRunNodeAction(SettingsContext *, PageDescriptor *, const DescriptionNode *, int) { return 0; }
int UiShowConstraintMessage(SettingsContext *, const void *, HWND) { return 0; }
void UiRefreshControl(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
