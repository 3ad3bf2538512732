// Refreshes of fixed sets of controls on other pages: after a change that
// one page makes, the listed controls of every open page are re-attached,
// so their kinds fill them again.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"

// A control of a page; a list of them ends with an empty pair (page id 0).
struct UiPageControlPair {
  PageId page;
  ControlId control;
};

// Re-attaches each listed control whose page is open (has a window) and
// has the control.
void UiRefreshControlPairs(SettingsContext *context, const UiPageControlPair *pairs);

void UiRefreshSourceTrayControls(SettingsContext *context);
void UiRefreshPaperSizeControls(SettingsContext *context);
void UiRefreshOutputTrayControls(SettingsContext *context);
// The N-up and duplex layout-type pictures of the edit page.
void UiRefreshLayoutTypeControls(SettingsContext *context);
// The preset icon lists, choices and name edits of every page; first an
// icon list naming a slot past the stored presets falls back to slot 0.
void UiRefreshPresetControls(SettingsContext *context);
// The stamp-type combo, emptied first; only while a stamp is selected.
void UiRefreshStampTypeControls(SettingsContext *context);
