// melvui's feature module 10: dispatch of the common pages' commands,
// control messages and events.
#include "ui64/features/common/common_module.hpp"

#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "ui64/features/common/common_dialogs.hpp"
#include "ui64/features/common/common_input.hpp"
#include "ui64/features/common/common_page_controls.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/refresh/tray_label_painter.hpp"

namespace {

// The option group of the initial-settings page lies over these labels,
// which are painted again whenever it is.
constexpr ControlId kOptionGroup = ControlId::MVX_IDC_INIT_GROUP_OPTION;
constexpr ControlId kOptionGroupLabels[] = {
    ControlId::MVX_IDC_INIT_STATIC_TRAY_2410, ControlId::MVX_IDC_INIT_STATIC_TRAY_2411,
    ControlId::MVX_IDC_INIT_STATIC_TRAY_2412, ControlId::MVX_IDC_INIT_STATIC_TRAY_2413,
    ControlId::MVX_IDC_INIT_STATIC_TRAY_2538, ControlId::MVX_IDC_INIT_STATIC_TRAY_2566,
    ControlId::MVX_IDC_INIT_STATIC_TRAY_2770, ControlId::MVX_IDC_INIT_STATIC_TRAY_2539,
    ControlId::MVX_IDC_INIT_STATIC_TRAY_2540};

// The caller has already checked that page is non-null. When the option group is painted, each
// listed label is found by a scan of the page's controls and painted with the group's message, and
// 0 is returned. Any other control returns its own label-pair painting result.
intptr_t PaintTrayLabels(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uint32_t message) {
  if (page->id == PageId::MVX_IDD_DIALOG_INIT && control && control->id == kOptionGroup) {
    for (const ControlId id : kOptionGroupLabels)
      for (int16_t n = 0; n < page->controlCount; ++n)
        if (page->controls[n].id == id) UiPaintLabelPairs(context, page, &page->controls[n], message);
    return 0;
  }
  return UiPaintLabelPairs(context, page, control, message);
}

}  // namespace

// A nonzero result from PgCommonRunCommand ends the dispatch; otherwise the rule layer decides.
uint32_t PgCommonOnCommand(SettingsContext *context, uint16_t command, void *privateBlock) {
  if (const uint32_t claimed = PgCommonRunCommand(context, command)) return claimed;
  return RulCommonPagesOnCommand(context, command, privateBlock);
}

intptr_t PgCommonOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second, void *privateBlock) {
  // A null page returns 0 before any handler runs.
  if (!page) return 0;
  // A refused setting goes straight to the focus handler, without passing through the input
  // filter.
  if (message == kUiChangeRefused) return PgCommonFocusRefused(context, page, first);
  // The order matters, and each handler signals "not mine" in its own way. The filter and the
  // hidden-function handler use a negative value. Confirmation claims the message only with a
  // positive value. The page controls and the dialogs claim it with any nonzero value.
  const intptr_t filtered = PgCommonFilterInput(page, control, message, first);
  if (filtered >= 0) return filtered;
  const intptr_t confirmed = PgCommonConfirmEntries(context, page, control, message, first, second);
  // A confirmed entry (0) still leaves OK to the dialogs' own checks.
  if (confirmed > 0) return confirmed;
  // The hidden-function handler answers only OK on its dialog. It returns 1 only when the
  // disk-limit dialog is cancelled.
  const intptr_t hidden = PgCommonHiddenFunctionOnControl(context, page, control, message, first);
  if (hidden >= 0) return hidden;
  if (PgCommonPageControlOnCommand(context, page, control, message, first, second)) return 1;
  if (PgCommonDialogOnControl(context, page, control, message, first, second, privateBlock)) return 1;
  // Whatever falls through to this point ends in tray-label painting, and that result is returned.
  return PaintTrayLabels(context, page, control, message);
}

// The hidden-function event is always answered here, because PgCommonRunHiddenFunction returns 1
// even when it opens nothing; the dialogs and then the rule layer get every other event.
uint32_t PgCommonOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock) {
  if (event == kEventHiddenFunction) return PgCommonRunHiddenFunction(context, argument);
  if (PgCommonDialogOnEvent(context, event, argument, privateBlock)) return 1;
  return RulCommonPagesOnEvent(context, event, argument, privateBlock);
}
