// What the file-dialog hook's parts share: the dialog in hand, its name
// field and folder list, its warning boxes and the checks of a typed name.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings_context.hpp"
#include "plat/window.h"

// Controls of the old-form dialog and the driver's templates.
inline constexpr int kNameField = 1152;
inline constexpr int kFolderList = 1121;
inline constexpr int kFileTypeCombo = 1136;

// Messages of the hook.
inline constexpr uint16_t kMessageReadMissing = 10023;
inline constexpr uint16_t kMessageInvalidName = 10024;
inline constexpr uint16_t kMessageCorrectExtension = 10025;
inline constexpr uint16_t kMessageOverwrite = 10026;
inline constexpr uint16_t kMessageDeleteMissing = 10027;
inline constexpr uint16_t kMessageConfirmDelete = 10028;
inline constexpr uint16_t kMessageNotUsable = 10043;
inline constexpr uint16_t kMessageTooManyFiles = 10049;
inline constexpr uint16_t kMessageOverlayExtension = 10060;
inline constexpr uint16_t kMessageReadOnly = 374;
inline constexpr uint16_t kMessageInUse = 375;

struct FileDialogCall {
  HWND window;
  SettingsContext *context;
  PageDescriptor *page;
  uint16_t kind;  // UiFileDialogKind of the page
};

// The dialog in hand: the context its start kept, the file-dialog page of
// the context's current page id and its kind; a null context without one.
FileDialogCall UiFileDialogCallOf(HWND window);
// The name field's text (read through the scratch text, at most 1024
// characters), and a new text for it.
std::u16string UiReadNameField(const FileDialogCall &call);
void UiWriteNameField(const FileDialogCall &call, const std::u16string &text);
// The folder list's root (entry 0) and current folder (entries 0 to the
// selected one) → false when an entry is too long to read.
bool UiDialogFolder(const FileDialogCall &call, std::u16string *root, std::u16string *folder);
// The full path of a typed name in the dialog's current folder, completed
// with the kind's extension → false (path empty) when it is too long,
// which the user is told (10024).
bool UiDialogFullPath(const FileDialogCall &call, const std::u16string &name, std::u16string *path);
// The page's string in a warning box over the dialog → its answer; the ask
// form has OK and Cancel and answers whether OK was chosen.
void UiWarnInDialog(const FileDialogCall &call, uint16_t stringId);
bool UiAskInDialog(const FileDialogCall &call, uint16_t stringId);
// Sends the dialog WM_COMMAND id.
void UiSendDialogCommand(const FileDialogCall &call, int id);
// Reads the file into a pushed history that is popped with restore, the
// transfer status cleared first → the transfer status (0: readable). With
// writeBackRenamed, a readable file is written back with the same flags
// when the printer's name is not the driver's.
uint32_t UiTryReadSettingsFile(const FileDialogCall &call, const std::u16string &path, uint32_t flags,
                               bool writeBackRenamed);

// The settings-file buttons 5001-5003 → the hook's answer.
UINT_PTR UiRunSettingsFileButton(const FileDialogCall &call, int button);
