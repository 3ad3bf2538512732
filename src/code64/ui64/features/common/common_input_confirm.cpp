// The print-type password confirmed by typing it twice: an edited password
// marks the sheet, and OK then asks for it again in the password dialog;
// a cancelled or different second entry clears it and keeps the page open.
#include <memory>
#include <new>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/window.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/features/common/common_input.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace item = melv::item;

namespace {

constexpr ControlId kPasswordEdits[] = {
    ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE,
    ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_SAVE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_STORED};
constexpr uint32_t kPasswordEdited = 0x8000000;
constexpr uint16_t kPasswordsDiffer = 10034;
constexpr size_t kPasswordChars = 8;

// While the password dialog runs over the print-type page, its OK copies
// the second entry here (the dialog's field is bound to no item).
thread_local std::u16string *secondEntry = nullptr;

bool IsPasswordEdit(uint16_t id) {
  for (const ControlId each : kPasswordEdits)
    if (each == id) return true;
  return false;
}

// The password of the print type in hand, at most 8 characters; false when
// no buffer could be had for it.
bool ReadPassword(SettingsContext *context, PageDescriptor *page, ControlId id, std::u16string *password) {
  const ControlDescriptor *edit = CfgFindControlById(context, page, id);
  const size_t bytes = edit && edit->item ? SizeOfWord(edit->item->sizeWord) : 0;
  std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[bytes / 2 + 1]());
  if (!buffer) return false;
  UisGetControlItemText(context, id, buffer.get());
  *password = std::u16string(buffer.get()).substr(0, kPasswordChars);
  return true;
}

// OK of the print-type page with an edited password → 1 to keep the page.
intptr_t ConfirmPassword(SettingsContext *context, PageDescriptor *page) {
  if (ControlDescriptor *ok = CfgFindControlById(context, page, static_cast<ControlId>(IDOK)); ok && UiCommitControlValue(context, page, ok, 0, 0))
    return 1;
  const ControlId id = PgPrintTypePasswordEdit(context);
  std::u16string password;
  // Without a buffer the password cannot be checked: keep the page rather
  // than let an unconfirmed password through.
  if (!ReadPassword(context, page, id, &password)) return 1;
  if (!password.empty()) {
    std::u16string second;
    secondEntry = &second;
    const int end = UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_PASSWORD_INPUT, UiPageWindowOf(page));
    secondEntry = nullptr;
    if (end != IDOK) {
      PgClearAndFocus(context, page, id);
      return 1;
    }
    if (second.substr(0, kPasswordChars) != password) {
      UiMessageBoxOk(context, UiPageWindowOf(page), kPasswordsDiffer);
      PgClearAndFocus(context, page, id);
      return 1;
    }
  }
  CfgClearPendingUpdates(context, kPasswordEdited);
  return 0;
}

}  // namespace

intptr_t PgCommonConfirmEntries(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second) {
  if (!page || message != WM_COMMAND) return -1;
  const uint16_t id = LOWORD(first);
  if (page->id == PageId::MVX_IDD_DIALOG_PASSWORD_INPUT) {
    if (id == IDOK && secondEntry) {
      char16_t text[kPasswordChars + 2] = {};
      if (ControlDescriptor *edit = CfgFindControlById(context, page, ControlId::MVX_IDC_PASSWORD_INPUT_EDIT_PASSWORD); edit && edit->window)
        GetWindowTextW(edit->window, text, static_cast<int>(kPasswordChars + 1));
      *secondEntry = text;
    }
    return -1;
  }
  if (page->id != PageId::MVX_IDD_DIALOG_PRINTTYPE) return -1;
  const uint16_t code = HIWORD(first);
  if (IsPasswordEdit(id) && (code == EN_CHANGE || code == EN_UPDATE)) {
    ControlDescriptor *edit = control ? control : CfgFindControlById(context, page, static_cast<ControlId>(id));
    if (!edit) return -1;
    UiRunControlCommand(context, page, edit, first, second);
    const bool enabled = ((edit->state >> 2) & 3) == 0;
    if (edit->item && (edit->item->state & kStateChangeMask) == 1 && enabled)
      CfgRequestUpdate(context, kPasswordEdited);
    return 1;
  }
  if (control) return -1;
  if (id == IDCANCEL) {
    CfgClearPendingUpdates(context, kPasswordEdited);
    return -1;
  }
  if (id == IDOK && (CfgGetPendingUpdates(context) & kPasswordEdited)) return ConfirmPassword(context, page);
  return -1;
}
