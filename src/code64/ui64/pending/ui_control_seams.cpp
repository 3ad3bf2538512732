// The stand-ins of the control kinds' operations: nothing done, 0 answered.
#include "ui64/pending/ui_control_seams.hpp"

void UiRefreshSourceTrayControls(SettingsContext *) {}
void UiRefreshPaperSizeControls(SettingsContext *) {}
void UiRefreshOutputTrayControls(SettingsContext *) {}
void UiRefreshLayoutTypeControls(SettingsContext *) {}
void UiRefreshPresetControls(SettingsContext *) {}
void UiRefreshStampTypeControls(SettingsContext *) {}

int UiIsFileDialogPage(const PageDescriptor *) { return 0; }

intptr_t UiApplyStepButton(SettingsContext *, PageDescriptor *, ControlDescriptor *) { return 0; }
void UiDrawThemedScrollBar(SettingsContext *, PageDescriptor *, ControlDescriptor *, int) {}
int UiGetScrollArrowWidth() { return 0; }
void UiDrawPictureControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, HDC, const RECT *) {}

int UiFileExists(const char16_t *) { return 0; }
int UiMatchFileExtension(const PageDescriptor *, const char16_t *) { return 0; }
