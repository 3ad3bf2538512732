// Preparing and running a file dialog of the page table, and the last
// folders of its kinds.
#include "ui64/runner/file_dialog_request.hpp"

#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/shell.h"
#include "plat/version.h"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/dialogs/file_names.hpp"
#include "ui64/dialogs/typed_names.hpp"
#include "ui64/features/quality/colour_profile_hook.hpp"
#include "ui64/runner/file_dialog_hook.hpp"
#include "ui64/runner/file_dialog_results.hpp"
#include "ui64/services/settings/printer_data_records.hpp"

namespace item = melv::item;

namespace {

// Given only to the settings-open page (MVX_FILEOPEN). Without OFN_EXPLORER the old-style dialog
// returns several chosen names as one blank-separated string "folder name1 name2 ...", which is
// why the run splits the folder off at the name offset.
constexpr DWORD kSeveralNamesFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT |
                                     OFN_NOLONGNAMES;  // 0x40264
// Every other page gets these flags: the hook and the template, the read-only box hidden, and one
// name.
constexpr DWORD kPlainFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;  // 0x64
// The value is looked up twice in PrepareSpoolFolder: first as the driver's registry value (it
// sets the "all printers" option), then as the printer's data.
constexpr const char16_t *kSpoolFolderValue = u"SpoolDirectory";
// "SpoolDirectory" is read in bytes, as much as the registry may hold.
constexpr uint32_t kSpoolValueBytes = 2050;

// One filter pair: the string id of its description and its pattern. A null pattern ends the row's
// list, and BuildFilter stops there.
struct FilterEntry {
  uint16_t descriptionId;
  const char16_t *pattern;
};

// Where the initial name comes from: a control's bound text, an item's
// text, or nothing (the pattern).
struct KindRow {
  // The kind bit that RowOf tests against the page's kind.
  uint16_t kind;
  // Chooses GetSaveFileNameW over GetOpenFileNameW.
  bool save;
  // Title string id. It is 0 only for the spool-folder kind, whose preparation clears the title
  // anyway.
  uint16_t titleId;
  FilterEntry filters[2];
  // Control whose bound item gives the initial name and receives the chosen one. nameItem, when
  // set, wins over it.
  uint16_t nameControl;
  uint16_t nameItem;
  // Section key in the per-printer ini for the remembered folder. Null means the kind remembers
  // none.
  const char16_t *lastFolderKey;
};

// Order matters: RowOf returns the first row whose bit the page's kind carries. A colour-profile
// page also carries the picture bit, so its kind 0x4400 must meet the 0x4000 row before the 0x400
// one.
constexpr KindRow kKinds[] = {
    {kFileDialogColourProfile, false, 917, {{918, u"*.ncm"}, {920, u"*.*"}}, 2825, 0, u"RefFile2Path"},
    {kFileDialogSettingsOpen, false, 5002, {{376, u"*.nst"}, {}}, 0, 0, u"OpenFilePath"},
    {kFileDialogSettingsFiles, true, 5003, {{376, u"*.nst"}, {}}, 0, 0, u"SaveFilePath"},
    {kFileDialogPicture, false, 5004, {{377, u"*.bmp"}, {}}, 2341, 0, u"RefFilePath"},
    {kFileDialogOverlaySave, false, 5008, {{433, u"*.npo"}, {}}, 0, item::wdmOvlPath, nullptr},
    {kFileDialogOverlayLoad, false, 5009, {{433, u"*.npo"}, {}}, 2586, 0, u"NporefPath"},
    {kFileDialogSettingsSave, true, 5010, {{376, u"*.nst"}, {}}, 0, 0, u"NstSavePath"},
    {kFileDialogSpoolFolder, false, 0, {{}, {}}, 0, 0, nullptr},
};

// A null page, or a kind with none of the table's bits, gives null; UiFileDialogKind turns that
// into 0.
const KindRow *RowOf(const PageDescriptor *page) {
  if (!page) return nullptr;
  for (const KindRow &row : kKinds)
    if (page->kind & row.kind) return &row;
  return nullptr;
}

// Copies as much of the text as fits, always terminated.
void CopyText(char16_t *buffer, int capacity, std::u16string_view text) {
  // n = min(size, capacity - 1), so capacity must be at least 1. A 2000-character text into 1025
  // slots copies 1024 and puts the terminator at [1024].
  const size_t n = text.size() < static_cast<size_t>(capacity - 1) ? text.size() : static_cast<size_t>(capacity - 1);
  text.copy(buffer, n);
  buffer[n] = 0;
}

// "description\0pattern\0...\0", cut short rather than overrun.
void BuildFilter(SettingsContext *context, const KindRow &row, char16_t *filter) {
  // The +2 keeps room for this piece's terminator and the list's closing one. At at = 1000, a
  // 23-character piece gives 1025 >= 1025 and stops before it. For the colour profile the list is
  // "<918 text>\0*.ncm\0<920 text>\0*.*\0\0".
  size_t at = 0;
  for (const FilterEntry &entry : row.filters) {
    if (!entry.pattern) break;
    char16_t description[256] = {};
    CfgLoadString(context, entry.descriptionId, description, 256, 0);
    const std::u16string_view texts[2] = {description, entry.pattern};
    for (std::u16string_view text : texts) {
      if (at + text.size() + 2 >= static_cast<size_t>(kFileDialogTextChars)) return;
      text.copy(filter + at, text.size());
      at += text.size();
      filter[at++] = 0;
    }
  }
  filter[at] = 0;
}

// The item is found by id first. Otherwise the control is looked up by id and its bound item is
// used, falling back to a lookup by the control's name index.
ItemDescriptor *NameSource(SettingsContext *context, const KindRow &row) {
  if (row.nameItem) return CfgFindDescriptor(context, row.nameItem);
  if (!row.nameControl) return nullptr;
  const ControlDescriptor *control = CfgFindControlById(context, nullptr, static_cast<ControlId>(row.nameControl));
  if (!control) return nullptr;
  // Bound by the page initialisation; a dialog run before it finds the
  // item the same way.
  return control->item ? control->item : CfgFindDescriptorByNameIndex(context, control->nameIndex);
}

// The user's documents folder on Vista and later, the system directory
// before.
void DefaultFolder(char16_t *folder) {
  // When SHGetFolderPathW fails, the path is emptied, so the initial folder is empty rather than
  // left with partial text.
  char16_t path[MAX_PATH] = {};
  if (CfgIsVistaOrLater()) {
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) path[0] = 0;
  } else {
    GetSystemDirectoryW(path, MAX_PATH);
  }
  CopyText(folder, kFileDialogTextChars, path);
}

// Called after UiPrepareFileDialog's common fields, so clearing the title, filter, default
// extension and filter index here overrides what was set there. A value that cannot be read is
// created empty (2 bytes, the terminator alone) in the same store it was read from.
void PrepareSpoolFolder(SettingsContext *context, FileDialogRequest *request) {
  // The option is reset first; only a non-empty driver-wide value sets it back to 1.
  CfgSetItemOption(context, item::wdmSpoolDirectoryAll, 0);
  // 2050 bytes are 1025 characters; the one extra slot takes the terminator that a read filling
  // every byte would lack.
  char16_t value[kSpoolValueBytes / 2 + 1] = {};
  if (!PerReadDriverRegValue(kSpoolFolderValue, value, kSpoolValueBytes)) {
    value[0] = 0;
    UisWriteDriverRegValue(kSpoolFolderValue, u"", sizeof(char16_t));
  }
  value[kSpoolValueBytes / 2] = 0;
  if (value[0]) {
    CfgSetItemOption(context, item::wdmSpoolDirectoryAll, 1);
  } else if (!PerGetPrinterData(context->printer, value, kSpoolValueBytes, kSpoolFolderValue)) {
    value[0] = 0;
    PerSetPrinterData(context->printer, u"", sizeof(char16_t), REG_SZ, kSpoolFolderValue);
  }
  value[kSpoolValueBytes / 2] = 0;
  if (value[0]) CopyText(request->folder, kFileDialogTextChars, value);
  else UiGetDefaultSpoolFolder(request->folder, kFileDialogTextChars);
  request->file[0] = 0;
  request->record.lpstrDefExt = nullptr;
  request->record.lpstrFilter = nullptr;
  request->record.lpstrTitle = nullptr;
  request->record.nFilterIndex = 0;
}

// The default extension is the first pattern past "*.", so "*.nst" + 2 gives "nst". Without a
// stored name, the file box gets the pattern itself, so the dialog opens listing matching files.
void PrepareFileKind(SettingsContext *context, PageDescriptor *page, const KindRow &row, FileDialogRequest *request) {
  const char16_t *pattern = row.filters[0].pattern;
  if (row.titleId) CfgLoadString(context, row.titleId, request->title, kFileDialogTextChars, 0);
  BuildFilter(context, row, request->filter);
  request->record.lpstrTitle = request->title;
  request->record.lpstrFilter = request->filter;
  request->record.lpstrDefExt = pattern + 2;

  char16_t name[kFileDialogTextChars] = {};
  if (ItemDescriptor *source = NameSource(context, row)) CfgReadItemText(context, source, name);
  const bool given = name[0] != 0;
  CopyText(request->file, kFileDialogTextChars, given ? std::u16string_view(name) : pattern);

  char16_t last[kLastFolderChars] = {};
  // Folder choice: no stored name uses the remembered folder or the default. A stored name uses
  // its own folder when the file exists, or always for overlay save. A stored but missing file
  // falls back to the default.
  if (!given) {
    if (UiReadLastFileFolder(context, page, last)) CopyText(request->folder, kFileDialogTextChars, last);
    else DefaultFolder(request->folder);
  } else if (row.kind == kFileDialogOverlaySave || UiFileExists(name)) {
    CopyText(request->folder, kFileDialogTextChars, UiFolderOfPath(name));
  } else {
    DefaultFolder(request->folder);
  }
}

// Where the kind keeps the chosen name.
void WriteBackName(SettingsContext *context, const KindRow &row, const char16_t *name) {
  // The settings kinds store no name; their chosen file is used by the runner's pending action
  // instead. This also keeps the several-names buffer of the settings-open dialog from being
  // written as one name.
  if (row.kind == kFileDialogSettingsOpen || row.kind == kFileDialogSettingsFiles ||
      row.kind == kFileDialogSettingsSave)
    return;
  if (ItemDescriptor *target = NameSource(context, row)) CfgWriteItemText(context, target, name);
}

}  // namespace

uint16_t UiFileDialogKind(const PageDescriptor *page) {
  const KindRow *row = RowOf(page);
  return row ? row->kind : 0;
}

// A null context or request, or a page outside the table, leaves the record untouched. The context
// pointer travels as lCustData, and the colour-profile kind gets its own hook rather than
// UiFileDialogHook.
void UiPrepareFileDialog(SettingsContext *context, PageDescriptor *page, FileDialogRequest *request, HWND owner) {
  const KindRow *row = RowOf(page);
  if (!context || !request || !row) return;
  OPENFILENAMEW &record = request->record;
  record.lStructSize = sizeof record;
  record.hwndOwner = owner;
  record.hInstance = CfgLoadResourceLibrary(context);
  record.lpTemplateName = MAKEINTRESOURCEW(page->id);
  record.lpfnHook = row->kind == kFileDialogColourProfile ? PgColorProfileFileHook : UiFileDialogHook;
  record.lCustData = reinterpret_cast<LPARAM>(context);
  record.nFilterIndex = 1;
  record.lpstrFile = request->file;
  record.nMaxFile = kFileDialogTextChars;
  record.lpstrInitialDir = request->folder;
  record.Flags = page->id == PageId::MVX_FILEOPEN ? kSeveralNamesFlags : kPlainFlags;
  // The kind's preparation must follow the common fields, since the spool kind overwrites some of
  // them.
  if (row->kind == kFileDialogSpoolFolder) PrepareSpoolFolder(context, request);
  else PrepareFileKind(context, page, *row, request);
}

// Returns 0 for cancel, failure, a null argument or an unknown page. The spool-folder kind returns
// right after the dialog: it writes no name back, remembers no folder and sets no results.
int UiRunFileDialog(SettingsContext *context, PageDescriptor *page, FileDialogRequest *request) {
  const KindRow *row = RowOf(page);
  if (!context || !request || !row) return 0;
  OPENFILENAMEW &record = request->record;
  const BOOL chosen = row->save ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record);
  if (!chosen) {
    // A nonzero extended error tells a failure apart from a plain cancel; only a failure is passed
    // to UiIsDialogEndCommand.
    if (CommDlgExtendedError() != 0) UiIsDialogEndCommand(context, 0, 0, 0, 1);
    return chosen;
  }
  if (row->kind == kFileDialogSpoolFolder) return chosen;
  WriteBackName(context, *row, request->file);
  // The folder ends before the first name (its backslash, or the blank of
  // several names "folder name1 name2 ...").
  std::u16string chosenFolder(request->file, record.nFileOffset > 0 ? record.nFileOffset - 1u : 0u);
  chosenFolder.push_back(u'\\');
  UiSaveLastFileFolder(context, page, chosenFolder.c_str());
  char16_t *work = PgGetWorkPathBuffer(context);
  // Copies the whole 1025-character buffer, not just up to the first terminator, so several names
  // separated by terminators reach the presets module intact.
  std::char_traits<char16_t>::copy(work, request->file, kFileDialogTextChars);
  work[kFileDialogTextChars - 1] = 0;
  PgSetLastFileDialogSlot(record.nFileOffset);
  return chosen;
}

const char16_t *UiGetLastPathKey(const PageDescriptor *page) {
  const KindRow *row = RowOf(page);
  return row ? row->lastFolderKey : nullptr;
}

// The buffer is emptied first, so a kind without a key, or a null context, reads back as empty and
// returns 0. An absent value also reads as the empty default and returns 0.
int UiReadLastFileFolder(SettingsContext *context, const PageDescriptor *page, char16_t *buffer) {
  buffer[0] = 0;
  const char16_t *key = UiGetLastPathKey(page);
  if (!context || !key) return 0;
  CfgIniReadString(CfgGetPrinterName(context), key, u"", buffer, kLastFolderChars, CfgGetPrinterIniPath(context));
  return buffer[0] != 0;
}

void UiSaveLastFileFolder(SettingsContext *context, const PageDescriptor *page, const char16_t *path) {
  const char16_t *key = UiGetLastPathKey(page);
  if (!context || !key || !path) return;
  const std::u16string folder = UiFolderOfPath(path);
  // A folder that would not fit the kLastFolderChars buffer used when reading back is not stored
  // at all.
  if (folder.size() >= static_cast<size_t>(kLastFolderChars)) return;  // never stored cut
  CfgIniWriteString(CfgGetPrinterName(context), key, folder.c_str(), CfgGetPrinterIniPath(context));
}

void UiGetDefaultSpoolFolder(char16_t *buffer, int capacity) {
  char16_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::u16string temp(windows);
  temp += u"\\temp";
  const DWORD attributes = GetFileAttributesW(temp.c_str());
  // "temp" is used only when it exists and is a directory. A missing entry or a plain file named
  // temp selects the Windows directory.
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  CopyText(buffer, capacity, folder ? std::u16string_view(temp) : std::u16string_view(windows));
}
