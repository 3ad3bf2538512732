// Stand-ins of the hints until they land: nothing done.
#include "ui64/page/page_neighbours.hpp"

void UiUpdateHint(SettingsContext *, ControlDescriptor *, HWND, int, int, int) {}
void UiPaintHint(SettingsContext *) {}
