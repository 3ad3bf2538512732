// Commands 250 and 324 of the common pages, and where the focus goes when a
// rule refused a setting on the print-type or authentication page.
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/job_control.hpp"
#include "plat/window.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/features/common/common_input.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace item = melv::item;

namespace {

// Messages about the user id rather than the password.
constexpr uint16_t kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};

// A null context gives a null page, so every caller must cope with a missing page. Otherwise the
// page looked up is the one whose id the context holds at this moment.
PageDescriptor *CurrentPage(SettingsContext *context) {
  return context ? CfgFindPage(context, static_cast<PageId>(context->pageId)) : nullptr;
}

// Focus moves only when the control is found and already has a window; in any other case nothing
// happens and nothing is reported.
void Focus(SettingsContext *context, PageDescriptor *page, ControlId id) {
  if (ControlDescriptor *control = CfgFindControlById(context, page, id); control && control->window)
    SetFocus(control->window);
}

}  // namespace

// Each of print methods 1, 3 and 9 has its own password edit; every other value, 0 included, falls
// to the stored-job edit.
ControlId PgPrintTypePasswordEdit(SettingsContext *context) {
  switch (CfgGetItemValue(context, item::kdmPrnMethod)) {
    case 1:
      return ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD;
    case 3:
      return ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE;
    case 9:
      return ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_SAVE;
    default:
      return ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_STORED;
  }
}

// The item's text is emptied before the window is looked up, so the setting is cleared even when
// there is no window to blank or focus.
void PgClearAndFocus(SettingsContext *context, PageDescriptor *page, ControlId id) {
  UisSetControlItemText(context, id, u"");
  if (ControlDescriptor *control = CfgFindControlById(context, page, id); control && control->window) {
    SetWindowTextW(control->window, u"");
    SetFocus(control->window);
  }
}

// Returns 1 for the two commands handled here and 0 for any other, so the caller can hand the
// command on.
uint32_t PgCommonRunCommand(SettingsContext *context, uint16_t command) {
  if (command == kCommonQueryVersions) {
    PageDescriptor *page = CurrentPage(context);
    // The page window, or null without a current page, owns the version query; the job-control
    // items are then read again.
    UisQueryDeviceVersions(context, page ? UiPageWindowOf(page) : nullptr);
    PerReadJobControlItems(context, 1);
    return 1;
  }
  if (command == kCommonShowConflict) {
    PageDescriptor *page = CurrentPage(context);
    if (!page || !context->work) return 1;
    // Nothing is prompted unless the last command's control is found and has a node.
    ControlDescriptor *control = CfgFindControlById(context, page, static_cast<ControlId>(context->work->pages.lastCommandId));
    if (control && control->node) UiPromptConstraintConflict(context, page, control->node);
    return 1;
  }
  return 0;
}

intptr_t PgCommonFocusRefused(SettingsContext *context, PageDescriptor *page, uintptr_t nameIndex) {
  // Every path of this function returns 0, which PgCommonOnControl passes straight back.
  if (!page || (page->id != PageId::MVX_IDD_DIALOG_PRINTTYPE && page->id != PageId::MVX_IDD_DIALOG_AUTHENTICATION)) return 0;
  const ConstraintMessage *message = CfgFindConstraintMessage(context, static_cast<int16_t>(nameIndex));
  // An unknown name index gives text 0, which matches none of the numbers below; on the print-type
  // page it therefore clears the password edit.
  const uint16_t text = message ? message->text : 0;
  if (page->id == PageId::MVX_IDD_DIALOG_AUTHENTICATION) {
    // On the authentication page, focus moves only with feature 0 enabled, and only for texts
    // 12015 and 12016.
    if (!CfgIsFeatureEnabled(0)) return 0;
    if (text == 12015) Focus(context, page, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME);
    if (text == 12016) Focus(context, page, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD);
    return 0;
  }
  // These messages only move the focus; the user id is not cleared.
  for (const uint16_t id : kUserIdMessages)
    if (text == id) {
      Focus(context, page, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID);
      return 0;
    }
  // Any other refusal on the print-type page clears and focuses the current method's password
  // edit; with method 3, for example, that is the print-and-save edit.
  PgClearAndFocus(context, page, PgPrintTypePasswordEdit(context));
  return 0;
}
