// Static texts filled from their node's format strings.
#include "ui64/kinds/static_text.hpp"

void UiShowStaticText(SettingsContext *, PageDescriptor *, ControlDescriptor *) {}
