// Stand-ins for the control kinds' own operations and the cross-page
// refreshes that the page, subclass and change procedures call directly,
// until the kinds are built: each does nothing or answers 0, but for the
// file-dialog test, which answers in full.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

// Cross-page refreshes: the listed controls of every open page re-attached.
void UiRefreshSourceTrayControls(SettingsContext *context);
void UiRefreshPaperSizeControls(SettingsContext *context);
void UiRefreshOutputTrayControls(SettingsContext *context);
void UiRefreshLayoutTypeControls(SettingsContext *context);
void UiRefreshPresetControls(SettingsContext *context);
void UiRefreshStampTypeControls(SettingsContext *context);

// 1 when the page is one of the file dialogs.
int UiIsFileDialogPage(const PageDescriptor *page);

