// The toolbar UI component: an outside library that adds one page to the
// printer-properties sheet when the printer lists its plug-in id and its
// registration gives an install path. The device sheet names its
// property-sheet host first, loads the component while it builds its pages
// and unloads it when the sheet goes away.
//
// The component's answers are outside data: a missing export, a failing
// result or a null table or page unloads it and leaves the sheet without
// the page; nothing is reported to the user.
#pragma once

#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"
#include "plat/compstui.h"
#include "plat/toolbar_ui.h"

// The host the component's page is added to (service function 0).
void UisSetSheetHost(SettingsContext *context, PFNCOMPROPSHEET service, HANDLE sheet);

// The 40-byte request the component's page is made from.
void UisFillToolbarRequest(SettingsContext *context, const ModelFlagsRow *row, ToolbarUiRequest *request);

// → 1 when the page was added, else 0 (and the component is unloaded).
int UisLoadToolbarUi(SettingsContext *context);
// Only with both presence flags and the module: destroys the instance,
// disposes the table, frees the library, clearing each slot.
void UisUnloadToolbarUi(SettingsContext *context);
