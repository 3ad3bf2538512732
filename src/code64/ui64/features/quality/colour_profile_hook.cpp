// OK of the colour-profile file dialog: the typed name made a path in the
// folder the dialog shows, and that file's header tested.
#include "ui64/features/quality/colour_profile_hook.hpp"

#include <string>

#include "ui64/controls/shared_ops.hpp"
#include "ui64/dialogs/typed_names.hpp"
#include "ui64/features/quality/colour_profile_header.hpp"
#include "ui64/runner/file_dialog_hook.hpp"
#include "ui64/runner/file_dialog_hook_parts.hpp"

namespace {

constexpr uint16_t kProfileRefused = 10077;

// A name with a drive, or a network path, stands as it is; one beginning
// with "\" is on the folder list's drive; any other is in the folder the
// list shows, never the process's own.
std::u16string ProfilePath(const FileDialogCall &call, const std::u16string &name) {
  if ((name.size() > 1 && name[1] == u':') || name.starts_with(u"\\\\")) return name;
  std::u16string root, folder;
  UiDialogFolder(call, &root, &folder);
  if (!name.empty() && name[0] == u'\\') return root.substr(0, root.size() >= 2 && root[1] == u':' ? 2 : 0) + name;
  if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
  return folder + name;
}

UINT_PTR CheckProfile(const FileDialogCall &call) {
  UiIsDialogEndCommand(call.context, 0, 0, 0, 1);
  const std::u16string name = UiReadNameField(call);
  // A pattern is the dialog's to apply; an empty name leaves it waiting.
  if (name.empty() || UiNameHasWildcard(name)) return 0;
  if (!PgCheckColorProfileHeader(ProfilePath(call, name).c_str())) {
    UiWarnInDialog(call, kProfileRefused);
    return 1;
  }
  call.context->work->sheet.applied = 1;
  return 0;
}

}  // namespace

UINT_PTR CALLBACK PgColorProfileFileHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    const FileDialogCall call = UiFileDialogCallOf(window);
    if (call.context) return CheckProfile(call);
  }
  return UiFileDialogHook(window, message, wParam, lParam);
}
