// The tray labels of the printer-option, initial-settings and cover pages:
// a static control showing a tray's name (with a suffix), its paper, a
// feed-direction picture and, after a slash, its media, painted by the UI
// itself. A fixed table maps each label control to its tray; tray 29 marks
// a label that shows no picture and no media.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/gdi.h"

struct TrayLabelRow {
  uint16_t control;
  uint16_t tray;  // tray index 0-31 of the per-tray items
};

inline constexpr int kTrayLabelRows = 58;
inline constexpr uint16_t kTrayLabelWithoutPicture = 29;

// What a label shows besides its own text.
enum TrayLabelMode : int {
  kTrayLabelPaperAndMedia = 0,
  kTrayLabelPaperOnly = 1,
  kTrayLabelTextOnly = 2,
};

// The table, in its fixed order (kTrayLabelRows rows, no end row).
const TrayLabelRow *UiGetTrayLabelTable();
// The tray index of a label control, -1 when the table has no such control.
int UiFindTrayLabelTray(uint16_t controlId);

// Draws a label into dc (its client area): the label's text, then for
// modes 0 and 1 the tray's paper, and unless the tray is 29 the picture
// and (mode 0) "/" with the media.
void UiDrawTrayLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc, int tray,
                     int mode);
// Paints a label: WM_ERASEBKGND posts WM_PAINT to the control (→ 1),
// WM_PAINT paints it (→ 1), any other message → 0.
intptr_t UiPaintTrayLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, int tray, int mode);
// The three modes under the names the feature modules call them by.
intptr_t UiPaintValueLabelMode0(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray);
intptr_t UiPaintValueLabelMode1(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray);
intptr_t UiPaintValueLabelMode2(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray);

// The page-level painter of the common pages. For the page itself (no
// control) WM_ERASEBKGND paints the page's first visible label of the
// table as if it got WM_PAINT and answers 0, so the page still erases its
// own background; a visible label of the table is painted with paper and
// media for its tray (→ the painter's answer); anything else → 0.
intptr_t UiPaintLabelPairs(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message);
