// The file dialogs' hook: the dialog's start, its OK by kind, Cancel, the
// file-type combo box and the job-spool dialog's controls.
#include "ui64/runner/file_dialog_hook.hpp"

#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/dialogs/file_names.hpp"
#include "ui64/dialogs/typed_names.hpp"
#include "ui64/page/page_internal.hpp"
#include "ui64/runner/file_dialog_hook_parts.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/printer_data_records.hpp"

namespace item = melv::item;

namespace {

// The preset list holds 16 entries.
constexpr int kPresetLimit = 16;
// Settings-open checks only the preset set; read and delete checks add the driver name to it.
constexpr uint32_t kCheckPresetFile = kFilePresetSet;                     // 4
constexpr uint32_t kCheckSettingsFile = kFileDriverName | kFilePresetSet;  // 0x20004
// The value name used for the spool folder in both the driver and the printer store.
constexpr const char16_t *kSpoolFolderValue = u"SpoolDirectory";

// The applied flag is set to 1 when an OK is accepted as a real choice and to 0 on cancel or a
// default reset.
void SetApplied(const FileDialogCall &call, uint8_t applied) { call.context->work->sheet.applied = applied; }

std::u16string Extension(const FileDialogCall &call) { return std::u16string(UiPageExtension(call.page)); }

// lstrcmpiW compares without regard to case, so "C:\\Spool" and "c:\\spool" match.
bool SameTextIgnoringCase(const std::u16string &a, const std::u16string &b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Several names of the settings-open dialog: room in the preset list, then
// every name a readable preset file.
UINT_PTR CheckSeveralNames(const FileDialogCall &call, const std::u16string &field) {
  // Every space adds one name to the presets already listed; 13 presets and "a b c" reach 15 and
  // pass, while 14 presets reach 16 and are refused, so the total stays at most 16.
  int count = CfgGetPresetCount(call.context);
  for (char16_t c : field)
    if (c == u' ' && ++count >= kPresetLimit) {
      UiWarnInDialog(call, kMessageTooManyFiles);
      return 1;
    }
  std::u16string shown;
  const std::vector<std::u16string> names = UiSplitSeveralNames(field);
  for (const std::u16string &name : names) {
    // A wildcard anywhere hands the whole OK to the dialog as a filter; a hook result of 0 lets
    // the dialog process the command.
    if (UiNameHasWildcard(name)) return 0;
    const std::u16string completed = UiCompleteFileName(name, Extension(call));
    // The completed names are gathered with single spaces and written back at the end, so the
    // dialog ends with full names.
    shown += (shown.empty() ? u"" : u" ") + completed;
    std::u16string path;
    if (!UiDialogFullPath(call, completed, &path)) return 1;
    // Any nonzero transfer status keeps the dialog open; the returned 1 stops the OK.
    if (UiTryReadSettingsFile(call, path, kCheckPresetFile, false) != 0) return 1;
  }
  UiWriteNameField(call, shown);
  SetApplied(call, 1);
  return 0;
}

// The current folder without its last "\" (a drive's root keeps it).
std::u16string CurrentFolder(const FileDialogCall &call) {
  std::u16string root, folder;
  UiDialogFolder(call, &root, &folder);
  return UiFolderOfPath(folder);
}

// The job-spool dialog: a name moves into that folder; none (or "*.*")
// stores the current folder for all printers or for this one.
UINT_PTR ChooseSpoolFolder(const FileDialogCall &call) {
  std::u16string name = UiReadNameField(call);
  // "*.*" counts as no name and is cleared from the field as well.
  if (name == u"*.*") {
    name.clear();
    UiWriteNameField(call, name);
  }
  // A typed name returns 0, and the dialog handles the OK itself.
  if (!name.empty()) return 0;
  std::u16string folder = CurrentFolder(call);
  char16_t standard[MAX_PATH] = {};
  UiGetDefaultSpoolFolder(standard, MAX_PATH);
  // A folder equal to the default is stored as empty text.
  if (SameTextIgnoringCase(folder, standard)) folder.clear();
  // The size counts bytes with the terminator, so an empty folder stores 2 bytes.
  const auto bytes = static_cast<uint32_t>((folder.size() + 1) * sizeof(char16_t));
  // The all-printers option chooses the driver-wide value; otherwise the folder goes to this
  // printer's data.
  if (CfgGetItemOption(call.context, item::wdmSpoolDirectoryAll) == 1)
    UisWriteDriverRegValue(kSpoolFolderValue, folder.c_str(), bytes);
  else
    PerSetPrinterData(call.context->printer, folder.c_str(), bytes, REG_SZ, kSpoolFolderValue);
  // The dialog is ended by cancel once the folder is stored, and the OK itself is swallowed.
  UiSendDialogCommand(call, IDCANCEL);
  return 1;
}

// An overlay to save: an empty name is refused, a wrong extension
// corrected when the user agrees, an existing file overwritten when the
// user agrees.
UINT_PTR CheckOverlaySave(const FileDialogCall &call, std::u16string name) {
  // The extension is checked on the typed name before the full path is built, and the corrected
  // name is shown in the field.
  if (!UiNameMatchesPage(call.page, name)) {
    if (!UiAskInDialog(call, kMessageOverlayExtension)) return 1;
    name = UiReplaceFileExtension(name, Extension(call));
    UiWriteNameField(call, name);
  }
  std::u16string path;
  if (!UiDialogFullPath(call, name, &path)) return 1;
  if (UiFileExists(path.c_str()) && !UiAskInDialog(call, kMessageOverwrite)) return 1;
  SetApplied(call, 1);
  return 0;
}

UINT_PTR CheckSettingsSave(const FileDialogCall &call, std::u16string name) {
  std::u16string path;
  if (!UiDialogFullPath(call, name, &path)) return 1;
  // An existing file is never renamed; only a new name has its extension checked.
  if (UiFileExists(path.c_str())) {
    if (!UiAskInDialog(call, kMessageOverwrite)) return 1;
  } else if (!UiNameMatchesPage(call.page, path)) {
    if (!UiAskInDialog(call, kMessageCorrectExtension)) return 1;
    name = UiReplaceFileExtension(name, Extension(call));
    UiWriteNameField(call, name);
  }
  // Records NEW so the runner writes the file once OK has ended the dialog.
  call.context->work->fileDialogs.pendingAction = ControlId::MVX_IDC_BUTTON_NEW;
  return 0;
}

// A settings file to read (or to act on after READ or DEL): it must read
// as one; the settings-open dialog of a renamed printer writes it back
// under this printer's name.
UINT_PTR CheckSettingsRead(const FileDialogCall &call, const std::u16string &name) {
  std::u16string path;
  if (!UiDialogFullPath(call, name, &path)) return 1;
  // Only the settings-open page writes a renamed printer's file back.
  if (UiTryReadSettingsFile(call, path, kCheckSettingsFile, call.page->id == PageId::MVX_FILEOPEN) != 0) return 1;
  SetApplied(call, 1);
  return 0;
}

UINT_PTR CheckExistingFile(const FileDialogCall &call, const std::u16string &name, bool bitmap) {
  std::u16string path;
  if (!UiDialogFullPath(call, name, &path)) return 1;
  if (bitmap) {
    HANDLE file = INVALID_HANDLE_VALUE;
    // The file is opened only to test that it can be used; the handle is closed at once.
    if (!CfgOpenBitmapFile(path.c_str(), &file)) {
      UiWarnInDialog(call, kMessageNotUsable);
      return 1;
    }
    CloseHandle(file);
  } else {
    if (!UiFileExists(path.c_str())) {
      UiWarnInDialog(call, kMessageNotUsable);
      return 1;
    }
    if (!UiNameMatchesPage(call.page, path)) {
      UiWarnInDialog(call, kMessageInvalidName);
      return 1;
    }
  }
  SetApplied(call, 1);
  return 0;
}

UINT_PTR RunOk(const FileDialogCall &call) {
  // Called on both OK and Cancel before anything else is done.
  UiIsDialogEndCommand(call.context, 0, 0, 0, 1);
  const std::u16string field = UiReadNameField(call);
  // On the settings-open page a space means several names, tested before the spool and wildcard
  // cases.
  if (call.page->id == PageId::MVX_FILEOPEN && field.find(u' ') != std::u16string::npos)
    return CheckSeveralNames(call, field);
  if (call.kind == kFileDialogSpoolFolder) return ChooseSpoolFolder(call);
  if (UiNameHasWildcard(field)) return 0;
  if (field.empty()) {
    // Other kinds return 0 and let the dialog handle the empty OK.
    if (call.kind != kFileDialogOverlaySave) return 0;  // the dialog waits for a name
    UiWarnInDialog(call, kMessageInvalidName);
    return 1;
  }
  // The completed name goes into the field, so the dialog ends with it.
  const std::u16string name = UiCompleteFileName(field, Extension(call));
  UiWriteNameField(call, name);
  // Zero means OK was pressed directly; the NEW, READ and DEL buttons set it before they send
  // their own OK.
  const uint16_t pending = call.context->work->fileDialogs.pendingAction;
  switch (call.kind) {
    case kFileDialogPicture: return CheckExistingFile(call, name, true);
    case kFileDialogOverlaySave: return CheckOverlaySave(call, name);
    case kFileDialogOverlayLoad: return CheckExistingFile(call, name, false);
    case kFileDialogSettingsSave: return CheckSettingsSave(call, name);
    case kFileDialogSettingsFiles:
      if (pending == 0) {
        // OK acts as NEW, whose checks decide whether the dialog ends.
        UiSendDialogCommand(call, ControlId::MVX_IDC_BUTTON_NEW);
        return 1;
      }
      if (pending == ControlId::MVX_IDC_BUTTON_NEW) {
        SetApplied(call, 1);
        return 0;
      }
      // READ and DEL must still read as a settings file before the dialog ends.
      return CheckSettingsRead(call, name);
    case kFileDialogSettingsOpen: return CheckSettingsRead(call, name);
    default: return 0;
  }
}

UINT_PTR RunInit(HWND window, LPARAM lParam) {
  const auto *record = reinterpret_cast<const OPENFILENAMEW *>(lParam);
  // The custom data sent at start goes into the window's user data, where UiFileDialogCallOf reads
  // the context on every later message.
  if (record) SetWindowLongPtrW(window, GWLP_USERDATA, record->lCustData);
  const FileDialogCall call = UiFileDialogCallOf(window);
  // On Vista or later the context-help style is removed from the dialog.
  if (CfgIsVistaOrLater()) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  }
  // Without a context only the style change is made.
  if (!call.context) return 1;
  UisResetChildProcsForCorel(call.context, window);
  if (call.kind == kFileDialogSpoolFolder)
    CheckDlgButton(window, ControlId::MVX_IDC_CREATE_MIDFILES_CHOICE_ALL_PRINTERS,
                   CfgGetItemOption(call.context, item::wdmSpoolDirectoryAll) == 1 ? BST_CHECKED : BST_UNCHECKED);
  return 1;
}

UINT_PTR RunCommand(const FileDialogCall &call, WPARAM wParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    case IDOK: return RunOk(call);
    case IDCANCEL:
      // Cancel clears applied and returns 0, so the dialog closes as cancelled.
      UiIsDialogEndCommand(call.context, 0, 0, 0, 1);
      SetApplied(call, 0);
      return 0;
    case kFileTypeCombo:
      if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
      // The pattern through OK makes the dialog apply the new filter.
      UiWriteNameField(call, UiGetFileDialogFilter(call.page) ? UiGetFileDialogFilter(call.page) : u"*.*");
      UiSendDialogCommand(call, IDOK);
      return 1;
    case ControlId::MVX_IDC_CREATE_MIDFILES_CHOICE_ALL_PRINTERS:
      if (call.kind != kFileDialogSpoolFolder) return 0;
      // The option follows the check box at once; ChooseSpoolFolder reads it to choose where the
      // folder goes.
      CfgSetItemOption(call.context, item::wdmSpoolDirectoryAll,
                       IsDlgButtonChecked(call.window, ControlId::MVX_IDC_CREATE_MIDFILES_CHOICE_ALL_PRINTERS) == BST_CHECKED ? 1 : 0);
      return 0;
    case ControlId::MVX_IDC_CREATE_MIDFILES_BUTTON_DEFAULT: {
      if (call.kind != kFileDialogSpoolFolder) return 0;
      char16_t folder[MAX_PATH] = {};
      // The default folder is written as a name, so the OK that follows opens it; a later OK with
      // an empty field stores it as empty text.
      UiGetDefaultSpoolFolder(folder, MAX_PATH);
      UiWriteNameField(call, folder);
      SetApplied(call, 0);
      UiSendDialogCommand(call, IDOK);
      return 1;
    }
    case ControlId::MVX_IDC_BUTTON_NEW:
    case ControlId::MVX_IDC_BUTTON_READ:
    case ControlId::MVX_IDC_BUTTON_DEL: return UiRunSettingsFileButton(call, id);
    default: return 0;
  }
}

}  // namespace

FileDialogCall UiFileDialogCallOf(HWND window) {
  FileDialogCall call{window, nullptr, nullptr, 0};
  call.context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A context without work data counts as none, so the hook ignores the command.
  if (call.context && call.context->work) {
    call.page = CfgFindPage(call.context, static_cast<PageId>(call.context->pageId));
    call.kind = UiFileDialogKind(call.page);
  } else {
    call.context = nullptr;
  }
  return call;
}

UINT_PTR CALLBACK UiFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return RunInit(window, lParam);
  // Help requests are swallowed, so the dialog shows no help.
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  const FileDialogCall call = UiFileDialogCallOf(window);
  if (!call.context || !call.page) return 0;
  return RunCommand(call, wParam);
}

std::u16string UiReadNameField(const FileDialogCall &call) {
  // The text goes through the context's shared scratch buffer and is returned as a copy, so each
  // read overwrites the last.
  char16_t *text = call.context->work->sheet.scratchText;
  text[0] = 0;
  GetDlgItemTextW(call.window, kNameField, text, kSheetScratchChars);
  // Forced termination covers text cut off at the buffer size.
  text[kSheetScratchChars - 1] = 0;
  return text;
}

void UiWriteNameField(const FileDialogCall &call, const std::u16string &text) {
  SetDlgItemTextW(call.window, kNameField, text.c_str());
}

bool UiDialogFolder(const FileDialogCall &call, std::u16string *root, std::u16string *folder) {
  root->clear();
  folder->clear();
  std::vector<std::u16string> entries;
  HWND list = GetDlgItem(call.window, kFolderList);
  // Without a folder list the count is 0 and the selection -1, so no entries are read.
  const auto count = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  const auto selected = list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
  // Reads the entries from the first one down to the selected one, which UiFolderListPath joins
  // into the folder.
  for (int i = 0; i < count && i <= selected; ++i) {
    char16_t text[kFileDialogTextChars] = {};
    const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // An entry too long for the buffer fails the lookup, and UiDialogFullPath then warns of an
    // invalid name.
    if (length < 0 || length >= kFileDialogTextChars) return false;
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text);
  }
  if (!entries.empty()) *root = entries[0];
  *folder = UiFolderListPath(entries, selected);
  return true;
}

bool UiDialogFullPath(const FileDialogCall &call, const std::u16string &name, std::u16string *path) {
  std::u16string root, folder;
  if (UiDialogFolder(call, &root, &folder) && UiTypedNameFullPath(root, folder, name, Extension(call), path))
    return true;
  // Every failure clears the path and warns, so callers only return 1.
  path->clear();
  UiWarnInDialog(call, kMessageInvalidName);
  return false;
}

void UiWarnInDialog(const FileDialogCall &call, uint16_t stringId) {
  UiShowPageMessage(call.context, call.window, stringId, MB_ICONWARNING | MB_OK);
}

bool UiAskInDialog(const FileDialogCall &call, uint16_t stringId) {
  // True only for OK; Cancel or closing the message gives false.
  return UiShowPageMessage(call.context, call.window, stringId, MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

void UiSendDialogCommand(const FileDialogCall &call, int id) {
  SendMessageW(call.window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

namespace {

// The preset name and comment the file carries, put into their items
// before the file is written back, so the write-back keeps them rather than
// writing the names of the settings in force over them; a file without
// them gets empty ones.
void TakeFilePresetTexts(SettingsContext *context, const std::u16string &path) {
  struct Text {
    uint16_t id;
    const char16_t *key;
  };
  // The preset name and the preset comment are each read from the file and written into their own
  // item.
  for (const Text text : {Text{item::wdmPresetName, u"wdmPresetName"}, Text{item::wdmPresetComment, u"wdmPresetComment"}}) {
    char16_t value[kFileDialogTextChars] = {};
    for (const char16_t *section : {CfgGetPrinterSection(context), CfgGetDriverName(context)}) {
      // The default "\x1" tells a missing key from an empty value; the printer section is tried
      // first, then the driver-name section.
      if (section && CfgIniReadString(section, text.key, u"\x1", value, kFileDialogTextChars, path.c_str()) &&
          value[0] != u'\x1')
        break;
      // Reset before the next section, so a failed read leaves an empty text.
      value[0] = 0;
    }
    if (ItemDescriptor *descriptor = CfgFindDescriptor(context, text.id)) CfgWriteItemText(context, descriptor, value);
  }
}

}  // namespace

uint32_t UiTryReadSettingsFile(const FileDialogCall &call, const std::u16string &path, uint32_t flags,
                               bool writeBackRenamed) {
  SettingsContext *context = call.context;
  // The history pushed here is popped at the end, the same on every path through this function.
  CfgPushHistory(context);
  // The status is cleared first so that only this import can set it; callers stop on any nonzero
  // value.
  CfgSetTransferStatus(context, 0);
  PerImportSettings(context->printer, path.c_str(), flags, context);
  const uint32_t status = CfgGetTransferStatus(context);
  if (writeBackRenamed && status == 0) {
    // A file of a printer named apart from its driver is written back
    // under this printer's name, so the preset list finds its settings.
    const char16_t *printer = CfgGetPrinterName(context);
    const char16_t *driver = CfgGetDriverName(context);
    // Names are compared exactly, case included; equal names skip the write-back.
    if (printer && driver && std::u16string_view(printer) != driver) {
      TakeFilePresetTexts(context, path);
      PerExportSettings(context->printer, path.c_str(), flags, context);
    }
  }
  CfgPopHistory(context, 1);
  return status;
}
