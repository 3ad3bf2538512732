// The settings-file dialog's NEW, READ and DEL buttons (DEL also on the
// overlay-save dialog): the name checked and completed, the questions
// asked, then the action left pending for the runner, which carries it out
// once the dialog has ended through its OK.
#include <string>

#include "core/dialog_ids.hpp"
#include "plat/files.h"

#include "ui64/dialogs/file_names.hpp"
#include "ui64/dialogs/typed_names.hpp"
#include "ui64/dialogs/used_settings_files.hpp"
#include "ui64/runner/file_dialog_hook_parts.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

// The extension corrected when the user agrees → false when refused.
bool CorrectExtension(const FileDialogCall &call, std::u16string *name, std::u16string *path) {
  if (UiNameMatchesPage(call.page, *path)) return true;
  if (!UiAskInDialog(call, kMessageCorrectExtension)) return false;
  *name = UiReplaceFileExtension(*name, UiPageExtension(call.page));
  return UiDialogFullPath(call, *name, path);
}

// The checks of an existing file → false when the button stops.
bool CheckPresentFile(const FileDialogCall &call, int button, const std::u16string &path) {
  if (call.kind == kFileDialogOverlaySave) return true;
  if (!UisIsSettingsFileWritable(call.context, path.c_str())) {
    UiWarnInDialog(call, kMessageReadOnly);
    return false;
  }
  if (button == ControlId::MVX_IDC_BUTTON_NEW && !UiAskInDialog(call, kMessageOverwrite)) return false;
  if (button == ControlId::MVX_IDC_BUTTON_DEL && UiMarkUsedSettingsFiles(call.context, path.c_str())) {
    UiWarnInDialog(call, kMessageInUse);
    return false;
  }
  return true;
}

}  // namespace

UINT_PTR UiRunSettingsFileButton(const FileDialogCall &call, int button) {
  if (call.kind != kFileDialogSettingsFiles && !(call.kind == kFileDialogOverlaySave && button == ControlId::MVX_IDC_BUTTON_DEL))
    return 0;
  std::u16string name = UiReadNameField(call);
  if (UiNameHasWildcard(name)) {
    UiSendDialogCommand(call, IDOK);  // the dialog takes it as its filter
    return 0;
  }
  if (UiIsRefusedButtonName(name)) {
    if (button == ControlId::MVX_IDC_BUTTON_NEW) UiWarnInDialog(call, kMessageInvalidName);
    return 1;
  }
  std::u16string path;
  if (!UiDialogFullPath(call, name, &path)) return 1;
  name = UiCompleteFileName(name, UiPageExtension(call.page));
  if (!UiFileExists(path.c_str())) {
    if (button != ControlId::MVX_IDC_BUTTON_NEW) {
      UiWarnInDialog(call, button == ControlId::MVX_IDC_BUTTON_READ ? kMessageReadMissing : kMessageDeleteMissing);
      return 1;
    }
    if (!CorrectExtension(call, &name, &path)) return 1;
  } else if (!CorrectExtension(call, &name, &path) || !CheckPresentFile(call, button, path)) {
    return 1;
  }
  if (button == ControlId::MVX_IDC_BUTTON_DEL) {
    if (!UiAskInDialog(call, kMessageConfirmDelete)) return 1;
    if (call.kind == kFileDialogOverlaySave) {
      DeleteFileW(path.c_str());
      UiWriteNameField(call, UiGetFileDialogFilter(call.page));
      UiSendDialogCommand(call, IDOK);  // the file list without it
      return 1;
    }
  }
  UiWriteNameField(call, name);
  call.context->work->fileDialogs.pendingAction = static_cast<uint16_t>(button);
  UiSendDialogCommand(call, IDOK);
  return 1;
}
