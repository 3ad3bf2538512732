// The stand-ins of the control kinds' operations: nothing done.
#include "ui64/pending/ui_control_seams.hpp"

void UiDrawPictureControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, HDC, const RECT *) {}
