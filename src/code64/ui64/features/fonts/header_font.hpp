// The font-name combos of the stamp, margin and anti-copy-pattern dialogs,
// and the two handlers of the stamps module for the margin dialog (header
// and footer) and the anti-copy-pattern dialog.
//
// A font combo lists the installed TrueType families; its item holds the
// position of the chosen entry and a text item the family's name, which is
// what the printed job uses.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

// The position item and the name item of a font combo; null for a control
// that is no font combo.
struct FontComboItems {
  uint16_t combo;
  uint16_t positionItem;
  uint16_t nameItem;
};
const FontComboItems *PgFindFontCombo(uint16_t comboId);

// Empties and fills the combo with the installed TrueType families and
// selects the text item's font; a font not listed gives way to the default
// stamp font, else to the first family, whose name the text item then
// takes. → 1 (the combo is the module's).
intptr_t PgFillFontCombo(SettingsContext *context, PageDescriptor *page, ControlDescriptor *combo,
                         uint16_t textItem);
// The user's choice: its position into the combo's item, its name into
// the text item.
void PgSelectFontByName(SettingsContext *context, PageDescriptor *page, ControlDescriptor *combo,
                        uint16_t textItem);
// After a default button: the font named by the text item while the
// defaults are locked (margin and anti-copy dialogs), else the default
// stamp font, found among the entries (the first when absent).
void PgResetFontCombo(SettingsContext *context, PageDescriptor *page, uint16_t comboId, uint16_t textItem);

// Both corners of a screen rectangle in the window's client coordinates.
void PgScreenRectToClient(HWND window, RECT *rect);
// The margin dialog without the edge, crop-mark and creep controls: they
// shrink to a point, the buttons move up and the dialog gets shorter,
// keeping its top-left corner.
void PgCollapseMarginDialog(HWND dialog);

// Page 1024: the header/footer font, the margin edits and the defaults;
// the page-level WM_INITDIALOG runs the layout above (not claimed).
intptr_t PgStampOnControlA(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first);
// Page 4017: the anti-copy pattern's font and the defaults.
intptr_t PgStampOnControlB(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first);
// The font combos' messages for any page: fill on WM_INITDIALOG, the
// choice on a selection change, and the reset after the page's default
// button → non-zero when handled.
intptr_t PgHandleFontControls(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                              uint32_t message, uintptr_t first);
