// The clickable areas of the two printer pictures: the source trays, then
// the output trays of the model, each offered only while its choice
// (2007, 2066) is on the page and not disabled.
#pragma once

#include "core/dialog_ids.hpp"
#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

struct PrinterAreaHit {
  const PictureAreaEntry *area;  // null when none was hit
  RECT rect;                     // the area as hit, relative to the picture
  ControlId choiceId;            // the choice the area selects in
};

// The area of one set (choiceId MVX_IDC_PRESET_CHOICE_SOURCETRAY or MVX_IDC_BASIC_CHOICE_OUTPUTTRAY)
// under point (the picture window's client coordinates) of a printer
// picture control; none while the choice is missing or disabled.
PrinterAreaHit UiHitPrinterArea(SettingsContext *context, PageDescriptor *page, const ControlDescriptor *control,
                                POINT point, ControlId choiceId);
// Whether the tray lock forbids the area's tray: the lock is on and the
// tray differs from the locked one.
bool UiIsTrayLockedAway(SettingsContext *context, const PrinterAreaHit &hit);
