// What the page procedure's files share: the page in hand and the steps
// one file runs for another.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/commctrl.h"
#include "plat/dialog.h"
#include "ui64/changes/setting_changes.hpp"

// Pages and controls the page procedure treats apart.
inline constexpr ControlId kUiMaintenancePresetName = ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME;
inline constexpr ControlId kUiStampImageFile = ControlId::MVX_IDC_STAMP_IMAGE_EDIT_FILE;
inline constexpr ControlId kUiOverlayFile = ControlId::MVX_IDC_OVERLAY_EDIT_FILE;

// The page a message is for: its context (null before WM_INITDIALOG) and
// page record (null when the context has none for the window).
struct UiPageCall {
  HWND window;
  SettingsContext *context;
  PageDescriptor *page;
};

SettingsContext *UiContextOfPage(HWND window);
ControlDescriptor *UiFindPageControl(PageDescriptor *page, ControlId id);
// The selected preset slot (option of kdmPresetNo − 119), −1 for none.
int UiSelectedPresetSlot(SettingsContext *context);
// The incremental (full 0) or full refresh of the page in hand.
void UiRefreshCallPage(const UiPageCall &call, int full);
// A string of the resource library in a warning box over the owner,
// captioned with the printer name → the answer.
int UiShowPageMessage(SettingsContext *context, HWND owner, uint16_t stringId, uint32_t type);

// Offers the message to the page's controls in order → its answer.
INT_PTR UiRoutePageMessage(const UiPageCall &call, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND.
INT_PTR UiRunPageCommand(const UiPageCall &call, WPARAM wParam, LPARAM lParam);
// The end logic of commands 1, 2, 6, 7 and 8.
INT_PTR UiRunPageEndLogic(const UiPageCall &call, uint16_t command);
// The final check of the page (its node's rules committed with
// sheetApplied 1) → 1 when it passes; sheetApplied comes back as it was.
int UiRunFinalPageCheck(const UiPageCall &call);
// The preset-save flow of 11111 (new) or 22222 (overwrite); `received` is
// the command id as it came, before a control's flag remapped it.
INT_PTR UiRunPresetSave(const UiPageCall &call, uint16_t command, uint16_t received);
// WM_NOTIFY of the sheet: 1 with *result when the notification ends here,
// 0 when it goes on to the routing.
int UiHandleSheetNotify(const UiPageCall &call, const NMHDR *header, INT_PTR *result);
// The hint timer.
INT_PTR UiRunHintTimer(const UiPageCall &call);
