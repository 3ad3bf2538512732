// melvui's common pages, dialog side: the checks that run when a print-type,
// disk-limit, advanced, authentication or user-code page is confirmed, the
// version dialogs' stand-in version and status list, and the buttons and
// notes of the initial-settings page.
#include "ui64/features/common/common_dialogs.hpp"

#include <string>
#include <string_view>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/paper_decisions.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/registry.h"
#include "plat/version.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/dialogs/file_names.hpp"
#include "ui64/features/common/common_input.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace item = melv::item;

namespace {

// String ids shown by UiMessageBoxOk when a confirm check refuses: 10050 when the job-merge file
// already exists, 10051 when the name holds a refused character, 12014 and 12013 when a second
// entry differs.
constexpr uint16_t kMergeFileExists = 10050;
constexpr uint16_t kMergeNameRefused = 10051;
constexpr uint16_t kNetworkKeysDiffer = 12014;
constexpr uint16_t kAuthPasswordsDiffer = 12013;
// ShowFitNote loads one of these two strings, picked by CfgIsLetterRegion.
constexpr uint16_t kFitA4Text = 10100;
constexpr uint16_t kFitLetterText = 10101;
// Codes handed to UisRequestJobControlCode512; SendAuthentication makes the password request
// whether or not the password entry is filled.
constexpr uint32_t kJobControlUserName = 2048;  // request of the user name
constexpr uint32_t kJobControlPassword = 4096;  // request of the password
constexpr uint32_t kJobControlNoUserName = 9;   // the library's step without a user name

// The kdmPrnMethod value for which ConfirmPrintType checks the job-merge name before it marks the
// charset.
constexpr uint32_t kPrintTypeJobMerge = 5;
// AdvancedMessage sets this bit when the key field gets the focus; it is cleared on PSN_RESET or
// by an apply that passes, and ApplyAdvanced does nothing while it is clear.
constexpr uint32_t kNetworkKeyEntered = 0x400000;  // pending bit: the key field was entered
constexpr uint32_t kNoDiskLimit = 0xFFFFFFFFu;     // -1: no limit chosen yet
constexpr LONG_PTR kApplyRefused = 2;              // PSNRET_INVALID_NOCHANGEPAGE
// The folder, extension and field-text buffers here all have this size, terminator included;
// GetDlgItemTextW cuts a longer field text to fit.
constexpr int kFolderChars = MAX_PATH;
// ShowStandInVersion copies at most this many characters into savedDriverVersion, then a
// terminator.
constexpr int kStandInVersionChars = 8;

// Null while the page has no window; Focus, FieldText and IsCurrentSheetPage check for that.
HWND Window(const PageDescriptor *page) { return UiGetPageRuntime(page).window; }

void Focus(const PageDescriptor *page, uint16_t id) {
  if (HWND window = Window(page))
    if (HWND field = GetDlgItem(window, id)) SetFocus(field);
}

// The buffer is sized from the descriptor's size word plus a terminator and filled by
// CfgReadItemText. Returning through c_str keeps only the text up to the first zero, so the
// padding is dropped. An unknown id gives an empty text.
std::u16string ItemText(SettingsContext *context, uint16_t id) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor) return {};
  std::u16string text(SizeOfWord(descriptor->sizeWord) + 1, u'\0');
  CfgReadItemText(context, descriptor, text.data());
  return text.c_str();
}

// An unknown id writes nothing.
void SetItemText(SettingsContext *context, uint16_t id, const char16_t *text) {
  if (ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) CfgWriteItemText(context, descriptor, text);
}

// Reads the dialog field itself, not its bound item, so it sees what is typed before the page
// commits it; empty when the page has no window.
std::u16string FieldText(const PageDescriptor *page, uint16_t id) {
  char16_t text[kFolderChars] = {};
  if (HWND window = Window(page)) GetDlgItemTextW(window, id, text, kFolderChars);
  return text;
}

// Only OK counts, so Cancel and every other command reach the dispatcher's 0.
bool IsOk(uint32_t message, uintptr_t first) { return message == WM_COMMAND && LOWORD(first) == IDOK; }

// The job-merge folder of the per-printer ini: "<OS>" stands for the
// Windows folder, "<OSDRIVE>" for its drive.
std::u16string JobMergeFolder(SettingsContext *context) {
  char16_t value[kFolderChars] = {};
  // The default "<OS>\\Temp\\Nmp" is used when the ini names no folder.
  CfgIniReadString(context->work->context.printerName, u"DrvDefJobMergePath", u"<OS>\\Temp\\Nmp", value,
                   kFolderChars, CfgGetPrinterIniPath(context));
  char16_t windows[kFolderChars] = {};
  GetWindowsDirectoryW(windows, kFolderChars);
  const std::u16string_view folder(value);
  // With the Windows folder "C:\Windows", "<OS>\Temp\Nmp" gives "C:\Windows\Temp\Nmp". "<OSDRIVE>"
  // does not begin with "<OS>" (its fourth character is 'D'), so the order of the two tests does
  // not matter.
  if (folder.starts_with(u"<OS>")) return windows + std::u16string(folder.substr(4));
  // The drive is the Windows folder's first two characters: "<OSDRIVE>\Jobs" gives "C:\Jobs".
  if (folder.starts_with(u"<OSDRIVE>")) return std::u16string(windows).substr(0, 2) + std::u16string(folder.substr(9));
  // Any other value is taken as the folder as it stands.
  return value;
}

uint16_t JobMergeRefusal(SettingsContext *context, const std::u16string &name) {
  // An empty name is accepted and no file is looked for.
  if (name.empty()) return 0;
  // Path separators, ':', ';', ',' and the wildcard and quote characters are refused before the
  // disk is asked.
  if (name.find_first_of(u"\\/:;,*?\"<>|") != std::u16string::npos) return kMergeNameRefused;
  char16_t extension[kFolderChars] = {};
  CfgIniReadString(context->work->context.printerName, u"DrvDefJobMergeFileExt", u"nmp", extension, kFolderChars,
                   CfgGetPrinterIniPath(context));
  // With the default extension, the name "job1" is looked for as "<folder>\job1.nmp"; an existing
  // file refuses the name with 10050.
  const std::u16string path = JobMergeFolder(context) + u"\\" + name + u"." + extension;
  return UiFileExists(path.c_str()) ? kMergeFileExists : 0;
}

// The texts each print type sends with its job; a filled one marks the job's
// charset as the ANSI code page's.
bool PrintTypeHasText(const PageDescriptor *page, uint32_t printType) {
  // Type 3 is filled when either of its two fields holds text; a type without a case never marks
  // the charset.
  switch (printType) {
    case 3: return !FieldText(page, 2423).empty() || !FieldText(page, 2532).empty();
    case 5: return !FieldText(page, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME).empty();
    case 8: return !FieldText(page, 3058).empty();
    case 9: return !FieldText(page, 3059).empty();
    case 10: return !FieldText(page, 3107).empty();
    default: return false;
  }
}

intptr_t ConfirmPrintType(SettingsContext *context, PageDescriptor *page) {
  const auto printType = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmPrnMethod));
  // On a refusal the message is shown, the name field takes the focus, and 1 claims OK so the
  // dialog stays open.
  if (printType == kPrintTypeJobMerge) {
    if (const uint16_t refusal = JobMergeRefusal(context, FieldText(page, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME))) {
      UiMessageBoxOk(context, Window(page), refusal);
      Focus(page, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME);
      return 1;
    }
  }
  // Reached only after the merge check has passed, so a refused name never changes the charset.
  if (PrintTypeHasText(page, printType)) CfgSetItemToAcpCharset(context, item::kdmCharSet);
  return 0;
}

intptr_t ConfirmDiskLimit(SettingsContext *context, PageDescriptor *page) {
  const auto limit = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmDiskSpace));
  // No limit chosen: OK is claimed and the field takes the focus, with no message.
  if (limit == kNoDiskLimit) {
    Focus(page, ControlId::MVX_IDC_DISKLIMIT_EDIT_LIMIT);
    return 1;
  }
  // The limit goes to printer data as the REG_DWORD "DiskLimit" before the dialog closes.
  PerSetPrinterData(context->printer, &limit, sizeof limit, REG_DWORD, u"DiskLimit");
  return 0;
}

// The driver data ini may name a version to show instead of the driver's;
// the real one is kept aside and put back when the dialog ends.
void ShowStandInVersion(SettingsContext *context) {
  char16_t *saved = context->work->pages.savedDriverVersion;
  char16_t standIn[kStandInVersionChars + 1] = {};
  CfgIniReadString(u"common", u"DummyVersion", u"", standIn, kStandInVersionChars + 1, CfgGetDriverIniPath(context));
  saved[0] = 0;
  if (!standIn[0]) return;
  const std::u16string real = ItemText(context, item::wdmDriverVersion);
  // copy returns how many characters it copied (at most 8), which is where the terminator goes; a
  // longer real version is kept only by its first 8 characters.
  saved[real.copy(saved, kStandInVersionChars)] = 0;
  SetItemText(context, item::wdmDriverVersion, standIn);
}

void RestoreVersion(SettingsContext *context) {
  char16_t *saved = context->work->pages.savedDriverVersion;
  if (!saved[0]) return;
  SetItemText(context, item::wdmDriverVersion, saved);
  saved[0] = 0;
}

intptr_t VersionMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                        uintptr_t first) {
  if (control) {
    // Only the second version dialog's status list gets the summary, and it is rebuilt on each
    // paint. Control messages never reach the dialog-level steps below.
    if (message == WM_PAINT && page->id == PageId::MVX_IDD_DIALOG_VERSION2 && control->id == ControlId::MVX_IDC_VERSION2_STATUS_LIST)
      PgBuildSettingsSummary(context, page, control);
    return 0;
  }
  if (message == WM_INITDIALOG) ShowStandInVersion(context);
  // Cancel puts the real version back too: the stand-in is never kept.
  if (message == WM_COMMAND && (LOWORD(first) == IDOK || LOWORD(first) == IDCANCEL)) RestoreVersion(context);
  return 0;
}

// The network key typed again in its own dialog → true when it agrees.
bool NetworkKeyConfirmed(SettingsContext *context, PageDescriptor *page) {
  // The check item is emptied first, so an earlier confirmation cannot match. A cancelled
  // sub-dialog gives false without a message.
  SetItemText(context, item::wdmChkAuthenticationNetworkKey, u"");
  if (UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_NETWORK_KEY_INPUT, Window(page)) != IDOK) return false;
  if (ItemText(context, item::wdmChkAuthenticationNetworkKey) == ItemText(context, item::wdmAuthenticationNetworkKey))
    return true;
  UiMessageBoxOk(context, Window(page), kNetworkKeysDiffer);
  return false;
}

// ApplyAdvanced uses this so that a refusal applied while another tab is showing does not move the
// focus into a hidden page.
bool IsCurrentSheetPage(const PageDescriptor *page) {
  HWND window = Window(page);
  HWND sheet = window ? GetParent(window) : nullptr;
  return sheet && reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == window;
}

intptr_t RefuseApply(SettingsContext *context, PageDescriptor *page) {
  // Tells the property sheet that the apply is refused and the sheet stays on this page. The
  // refresh shows the emptied key, and 1 marks the message as handled.
  SetWindowLongPtrW(Window(page), DWLP_MSGRESULT, kApplyRefused);
  UiRefreshPage(context, page, 0);
  return 1;
}

intptr_t ApplyAdvanced(SettingsContext *context, PageDescriptor *page) {
  if (!(CfgGetPendingUpdates(context) & kNetworkKeyEntered)) return 0;
  // Zero is stored first, so the apply passes unless the key check refuses it below.
  SetWindowLongPtrW(Window(page), DWLP_MSGRESULT, 0);
  // The key is asked for again only when both authentication modes are on and a key is typed;
  // otherwise the mark is cleared and the apply goes on.
  const bool keyAsked = CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode) &&
                        CfgGetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode) &&
                        !ItemText(context, item::wdmAuthenticationNetworkKey).empty();
  // On a refusal the key is emptied and the mark stays set, so the next apply checks again.
  if (keyAsked && !NetworkKeyConfirmed(context, page)) {
    SetItemText(context, item::wdmAuthenticationNetworkKey, u"");
    if (IsCurrentSheetPage(page)) Focus(page, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY);
    return RefuseApply(context, page);
  }
  CfgClearPendingUpdates(context, kNetworkKeyEntered);
  return 0;
}

intptr_t AdvancedMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                         uint32_t message, intptr_t second) {
  if (control) {
    // Entering the key field sets the mark even when nothing is typed in it.
    if (message == WM_SETFOCUS && control->id == ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY) CfgRequestUpdate(context, kNetworkKeyEntered);
    return 0;
  }
  // second carries the NMHDR of WM_NOTIFY; a null one is ignored.
  if (message != WM_NOTIFY || !second) return 0;
  const auto *header = reinterpret_cast<const NMHDR *>(second);
  if (header->code == PSN_RESET) CfgClearPendingUpdates(context, kNetworkKeyEntered);
  if (header->code == PSN_APPLY) return ApplyAdvanced(context, page);
  return 0;
}

// The authentication page's password typed again → true when it agrees;
// otherwise it is emptied and takes the focus.
bool AuthPasswordConfirmed(SettingsContext *context, PageDescriptor *page) {
  SetItemText(context, item::wdmChkAuthenticationPassword, u"");
  const int end = UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_ATPASSWORD_INPUT, Window(page));
  if (end == IDOK &&
      ItemText(context, item::wdmChkAuthenticationPassword) == ItemText(context, item::wdmAuthenticationPassword))
    return true;
  // A cancelled second entry shows no message, but the field and the password item are still
  // emptied.
  if (end == IDOK) UiMessageBoxOk(context, Window(page), kAuthPasswordsDiffer);
  PgClearAndFocus(context, page, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD);
  SetItemText(context, item::wdmAuthenticationPassword, u"");
  return false;
}

// The user name and password go to the job-control library, which keeps
// them; an entry left empty is cleared there too.
void SendAuthentication(SettingsContext *context) {
  // With a user name, code 2048 is requested and charset 1 is set; without one, step 9 runs and
  // the item is emptied. The password request is made in both cases; when no password is filled,
  // the item is emptied first.
  const uint32_t filled = UisGetAuthenticationEntryMask(context, kAuthUserNameEntry | kAuthPasswordEntry);
  UisOpenJobControl(context);
  if (filled & kAuthUserNameEntry) {
    UisRequestJobControlCode512(context, kJobControlUserName);
    CfgSetAuthCharsets(context, 1);
  } else {
    UisJobControlCall(context, kJobControlNoUserName);
    SetItemText(context, item::wdmAuthenticationUserName, u"");
  }
  if (filled & kAuthPasswordEntry) {
    UisRequestJobControlCode512(context, kJobControlPassword);
    CfgSetAuthCharsets(context, 2);
  } else {
    SetItemText(context, item::wdmAuthenticationPassword, u"");
    UisRequestJobControlCode512(context, kJobControlPassword);
  }
  // Pairs with the open above; it is reached on every path.
  UisCloseJobControl(context);
}

intptr_t ConfirmAuthentication(SettingsContext *context, PageDescriptor *page) {
  // OK's own value is committed first; a nonzero answer keeps the dialog open before any password
  // check runs.
  if (ControlDescriptor *ok = CfgFindControlById(context, page, static_cast<ControlId>(IDOK)); ok && UiCommitControlValue(context, page, ok, 0, 0))
    return 1;
  // The password is asked for again only with authentication mode on and a password typed.
  if (CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode) &&
      !ItemText(context, item::wdmAuthenticationPassword).empty() && !AuthPasswordConfirmed(context, page))
    return 1;
  // Reached only after both checks have passed.
  SendAuthentication(context);
  return 0;
}

void ShowFitNote(SettingsContext *context, ControlDescriptor *control) {
  // A note control without a window, or a hidden one, is left as it is.
  if (!control->window || !IsWindowVisible(control->window)) return;
  char16_t note[256] = {};
  // The buffer holds 256 characters, terminator included.
  CfgLoadString(context, CfgIsLetterRegion(context) ? kFitLetterText : kFitA4Text, note, 256, 0);
  SetWindowTextW(control->window, note);
}

intptr_t InitialSettingsMessage(SettingsContext *context, ControlDescriptor *control, uint32_t message,
                                uintptr_t first) {
  if (!control) return 0;
  // The note is reloaded on each paint, so it follows the region when the note is next painted.
  if (message == WM_PAINT && control->id == ControlId::MVX_IDC_INIT_CHOICE_A4_LETTER_FIT) ShowFitNote(context, control);
  // The page offers a command to each of its controls in turn: only the
  // button that sent it acts on it.
  if (message != WM_COMMAND || HIWORD(first) != BN_CLICKED || LOWORD(first) != control->id) return 0;
  // The version button's answer is command 250's answer. The user-code button opens the library,
  // runs its dialog, closes it, and always claims the click.
  if (control->id == ControlId::MVX_IDC_INIT_BUTTON_VERSION) return PgCommonRunCommand(context, kCommonQueryVersions);
  if (control->id == ControlId::MVX_IDC_INIT_BUTTON_USERCODE) {
    UisOpenJobControl(context);
    UisCallJobControlDialog(context);
    UisCloseJobControl(context);
    return 1;
  }
  return 0;
}

// The user code is shown once more for confirmation; No goes back to it.
intptr_t ConfirmUserCode(SettingsContext *context, PageDescriptor *page) {
  // Any answer other than No lets OK go on and close the input dialog.
  return UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_USERCODE_CONFIRMATION, Window(page)) == IDNO ? 1 : 0;
}

// The output-tray page names the tray whose name field has the focus (0
// none), so the page can show which tray the name is for.
intptr_t PrintPostMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, uintptr_t first, intptr_t second) {
  // Only the even offsets from TRAY1 up to TRAY9 are handled; the odd ids between them fall
  // through to 0.
  if (!control || control->id < ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY1 || control->id > ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY9 ||
      (control->id - ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY1) % 2)
    return 0;
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    // Offset 4 from TRAY1 gives tray 4/2+1 = 3; losing the focus stores 0. Returning 0 leaves the
    // focus handling itself to go on.
    const uint32_t tray = message == WM_SETFOCUS ? (control->id - ControlId::MVX_IDC_PRINTPOST_EDIT_TRAY1) / 2 + 1u : 0;
    CfgSetItemOption(context, item::wdmPrintPostTrayNo, tray);
    UiRefreshPage(context, page, 0);
    return 0;
  }
  // A change of this field runs its command, refreshes the output-tray controls and is claimed.
  if (message == WM_COMMAND && HIWORD(first) == EN_CHANGE && LOWORD(first) == control->id) {
    UiRunControlCommand(context, page, control, first, second);
    UiRefreshOutputTrayControls(context);
    return 1;
  }
  return 0;
}

}  // namespace

intptr_t PgCommonDialogOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                 uint32_t message, uintptr_t first, intptr_t second, void *) {
  // Without a context, a work block or a page, nothing is handled.
  if (!context || !context->work || !page) return 0;
  switch (page->id) {
    // These confirm pages react only to the dialog-level OK, where control is null.
    case PageId::MVX_IDD_DIALOG_PRINTTYPE: return !control && IsOk(message, first) ? ConfirmPrintType(context, page) : 0;
    case PageId::MVX_IDD_DIALOG_DISKLIMIT: return !control && IsOk(message, first) ? ConfirmDiskLimit(context, page) : 0;
    case PageId::MVX_IDD_DIALOG_VERSION:
    case PageId::MVX_IDD_DIALOG_VERSION2: return VersionMessage(context, page, control, message, first);
    // The advanced page gets second, which holds the NMHDR of WM_NOTIFY, instead of first.
    case PageId::MVX_IDD_ADVANCED: return AdvancedMessage(context, page, control, message, second);
    case PageId::MVX_IDD_DIALOG_AUTHENTICATION: return !control && IsOk(message, first) ? ConfirmAuthentication(context, page) : 0;
    case PageId::MVX_IDD_DIALOG_USERCODE_INPUT: return !control && IsOk(message, first) ? ConfirmUserCode(context, page) : 0;
    case PageId::MVX_IDD_DIALOG_INIT: return InitialSettingsMessage(context, control, message, first);
    case PageId::MVX_IDD_DIALOG_PRINTPOST: return PrintPostMessage(context, page, control, message, first, second);
    default: return 0;
  }
}

// Every event is left unclaimed.
uint32_t PgCommonDialogOnEvent(SettingsContext *, uint32_t, void *, void *) { return 0; }
