// The stand-ins of the control kinds' operations: nothing done, 0 answered,
// but for the file-dialog test.
#include "ui64/pending/ui_control_seams.hpp"

void UiRefreshSourceTrayControls(SettingsContext *) {}
void UiRefreshPaperSizeControls(SettingsContext *) {}
void UiRefreshOutputTrayControls(SettingsContext *) {}
void UiRefreshLayoutTypeControls(SettingsContext *) {}
void UiRefreshPresetControls(SettingsContext *) {}
void UiRefreshStampTypeControls(SettingsContext *) {}

// The one test here that costs nothing to give in full.
int UiIsFileDialogPage(const PageDescriptor *page) { return page && (page->kind & kPageFileDialogs) != 0 ? 1 : 0; }

