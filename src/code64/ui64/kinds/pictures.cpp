// The picture controls.
#include "ui64/kinds/pictures.hpp"

void UiInvalidateControl(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
void UiShowPictureValue(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
void UiDrawPictureControl(SettingsContext *, PageDescriptor *, ControlDescriptor *, HDC, const RECT *) {}
