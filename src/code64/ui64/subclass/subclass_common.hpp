// What the control subclass, the hint popup and the indicators share: the
// control kinds and ids they tell apart, the control's hidden and disabled
// state, the page of a window, control rectangles in page coordinates and
// the cell size of the preset icon lists.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"
#include "ui64/controls/control_kinds.hpp"

inline bool UiIsComboKind(uint16_t kind) { return kind == kKindCombo || kind == kKindDrawnCombo; }
inline bool UiIsPrinterPicture(uint16_t id) { return id == ControlId::MVX_IDC_BASIC_BMP_PRINTER || id == ControlId::MVX_IDC_BASIC_BMP_EXTENSIONS; }
// Visibility state (bits 0-1) and enable state (bits 2-3) of a control.
inline bool UiIsControlHidden(const ControlDescriptor *control) { return (control->state & 0x3) != 0; }
inline bool UiIsControlDisabled(const ControlDescriptor *control) { return (control->state & 0xC) != 0; }
inline bool UiIsControlHiddenOrDisabled(const ControlDescriptor *control) {
  return UiIsControlHidden(control) || UiIsControlDisabled(control);
}
// A step button: kind 0x15 whose extra data is the step list.
bool UiIsStepButton(const ControlDescriptor *control);

// The window a page is shown in, null when none.
HWND UiPageWindowOf(const PageDescriptor *page);
// The control's window rectangle in the page window's client coordinates.
RECT UiControlRectInPage(HWND control, HWND pageWindow);

// The icon cell of a preset icon list, from the owner-draw size table;
// zero for a control the table lacks.
struct UiCellSize {
  int width;
  int height;
};
UiCellSize UiPresetListCell(const ControlDescriptor *control);
// The comment of preset entry n into the buffer (empty when there is none),
// read while the settings are pushed on the history and restored after.
void UiReadPresetComment(SettingsContext *context, int entry, char16_t *buffer, int capacity);
