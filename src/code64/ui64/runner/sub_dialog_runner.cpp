// The sub-dialog runner: single dialogs, tab-sheet groups and file dialogs
// with the settings-file actions their buttons leave pending.
#include "ui64/runner/sub_dialog_runner.hpp"

#include <memory>
#include <new>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "plat/commctrl.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/file_dialog_kind.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/services/settings/settings_packages.hpp"
#include "ui64/services/controls/ui_tables.hpp"

namespace {

// Mask bits 0x10-0xF0 ask for a tab sheet. kTabGroup is also a page-kind bit that makes a page's
// sheet a tab group whatever the mask.
constexpr uint16_t kGroupBits = 0xF0;
constexpr uint16_t kTabGroup = 0x20;
// Loaded as the sheet caption only for the tab group; other sheets show the printer name.
constexpr uint16_t kGroupCaption = 5001;  // a string id
constexpr ControlId kActionNew = ControlId::MVX_IDC_BUTTON_NEW, kActionRead = ControlId::MVX_IDC_BUTTON_READ,
                    kActionDelete = ControlId::MVX_IDC_BUTTON_DEL;

// The page travels as one 64-bit argument. It is null when the page the dialog ended on is not
// found.
void Broadcast(SettingsContext *context, uint32_t event, PageDescriptor *page) {
  uint64_t argument[1] = {reinterpret_cast<uintptr_t>(page)};
  CfgBroadcastModuleEvent(context, event, argument);
}

// NEW (and every save of the settings-save dialog): the package, then the
// file itself → the write's result.
int SaveSettingsFile(SettingsContext *context, PageDescriptor *page, const char16_t *path, HWND owner) {
  // The change marks are cleared whether or not the write succeeds. The system error box, built
  // from the transfer status, appears only on the MVX_FILESAVE page.
  const int written = UisSaveSettingsFileWithPackage(context->printer, path, context);
  CfgClearChangeMarks(context);
  if (!written && page->id == PageId::MVX_FILESAVE) UiShowSystemErrorBox(context, CfgGetTransferStatus(context), owner);
  return written;
}

// READ: the file into the settings, then the choices that depend on lists
// the file may name.
void ReadSettingsFile(SettingsContext *context, const char16_t *path) {
  // The import's result is not checked. The refreshes run after it in this order whether or not it
  // succeeded.
  PerImportSettings(context->printer, path, 0, context);
  UiRefreshStampTypeControls(context);
  UiRefreshLayoutTypeControls(context);
  UiRefreshSourceTrayControls(context);
  UiRefreshPresetControls(context);
  UiRefreshOutputTrayControls(context);
  UiRefreshPaperSizeControls(context);
}

// Returns 0 when the request cannot be allocated, as for a cancelled dialog. The pending action is
// cleared before the run, so only a NEW, READ or DEL press during this dialog selects what happens
// to the chosen file. The settings-save kind always saves.
int RunFileDialog(SettingsContext *context, PageDescriptor *page, HWND parent) {
  // Large (four path buffers): from the heap, and skipped when it cannot
  // be had.
  std::unique_ptr<FileDialogRequest> request(new (std::nothrow) FileDialogRequest{});
  if (!request) return 0;
  FileDialogState &state = context->work->fileDialogs;
  state.pendingAction = 0;
  UiPrepareFileDialog(context, page, request.get(), parent);
  int result = UiRunFileDialog(context, page, request.get());
  if (!result) return result;
  const uint16_t action =
      UiFileDialogKind(page) == kFileDialogSettingsSave ? uint16_t{kActionNew} : state.pendingAction;
  switch (action) {
    // After NEW the caller gets the write's result instead of the dialog's.
    case kActionNew: result = SaveSettingsFile(context, page, request->file, parent); break;
    case kActionRead: ReadSettingsFile(context, request->file); break;
    case kActionDelete: UisDeleteSettingsFileWithPackage(request->file, context); break;
    default: break;
  }
  return result;
}

// With groupBit 0x20, a page of kind 0x30 whose nameIndex is 5 and whose condition 5 holds is left
// out. With nameIndex 0 it is shown.
bool ShowsInGroup(SettingsContext *context, const PageDescriptor &page, uint16_t groupBit) {
  if (!(page.kind & groupBit)) return false;
  // A tab page whose own condition holds is not offered.
  return !((page.kind & kTabGroup) && page.nameIndex > 0 &&
           CfgEvalNodeCondition(context, static_cast<uint32_t>(page.nameIndex)));
}

int RunGroup(SettingsContext *context, PageDescriptor *page, uint16_t kindMask, HWND parent) {
  // A tab-group page always gathers the 0x20 pages, whatever bit the mask names.
  const uint16_t groupBit = (page->kind & kTabGroup) ? kTabGroup : kindMask;
  HMODULE library = CfgLoadResourceLibrary(context);
  std::vector<PROPSHEETPAGEW> records;
  UINT start = 0;
  for (int16_t n = 0; n < context->pages->count; ++n) {
    PageDescriptor &member = context->pages->rows[n];
    if (!ShowsInGroup(context, member, groupBit)) continue;
    // Each gathered page's window is cleared before the sheet creates it again.
    UiSetPageWindow(&member, nullptr);
    // The start index counts only shown pages. If the requested page is itself hidden, the sheet
    // opens on its first page.
    if (&member == page) start = static_cast<UINT>(records.size());
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.dwFlags = PSP_HASHELP;
    record.hInstance = library;
    record.pszTemplate = MAKEINTRESOURCEW(member.id);
    record.pfnDlgProc = UiPageOuterProc;
    record.lParam = reinterpret_cast<LPARAM>(context);
    records.push_back(record);
  }
  // No page carries the bit: no sheet is shown and 0 is returned.
  if (records.empty()) return 0;
  char16_t caption[256] = {};
  if (groupBit == kTabGroup) CfgLoadString(context, kGroupCaption, caption, 256, 0);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  if (CfgIsVistaOrLater()) header.dwFlags |= PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = library;
  header.pszCaption = groupBit == kTabGroup ? caption : CfgGetPrinterName(context);
  header.nPages = static_cast<UINT>(records.size());
  header.nStartPage = start;
  header.ppsp = records.data();
  return static_cast<int>(PropertySheetW(&header));
}

// The page is marked modal only for the span of DialogBoxParamW. firstPageId is cleared when it
// names this page.
int RunSingle(SettingsContext *context, PageDescriptor *page, HWND parent) {
  UiSetPageModal(page, 1);
  const auto result =
      static_cast<int>(DialogBoxParamW(CfgLoadResourceLibrary(context), MAKEINTRESOURCEW(page->id), parent,
                                       UiPageDialogProc, reinterpret_cast<LPARAM>(context)));
  UiSetPageModal(page, 0);
  UiPageState &state = context->work->pages;
  if (state.firstPageId == page->id) state.firstPageId = 0;
  return result;
}

}  // namespace

// The caller's page id is swapped out for the run and always restored. The history push is always
// paired with one pop: 1 restores the pushed settings, 0 keeps the changes.
int UiRunModalSubDialog(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND parent) {
  if (!context || !context->work) return 0;
  // Without the resource library, -1 is returned before the page id or history is touched.
  if (!CfgLoadResourceLibrary(context)) return -1;
  const uintptr_t callerPage = context->pageId;
  context->pageId = pageId;
  CfgPushHistory(context);
  PageDescriptor *page = CfgFindPage(context, pageId);
  if (!page) {
    CfgPopHistory(context, 1);
    context->pageId = callerPage;
    return 0;
  }
  // A window that never came up counts as cancelled.
  context->work->sheet.applied = 0;
  int result;
  if (UiFileDialogKind(page)) result = RunFileDialog(context, page, parent);
  else if ((page->kind & kTabGroup) || (kindMask & kGroupBits)) result = RunGroup(context, page, kindMask, parent);
  else result = RunSingle(context, page, parent);

  // Looked up before the caller's id is restored, because the dialog may have moved
  // context->pageId to another page.
  PageDescriptor *ended = CfgFindPage(context, static_cast<PageId>(context->pageId));
  context->pageId = callerPage;
  if (!context->work->sheet.applied) {
    CfgPopHistory(context, 1);
    Broadcast(context, kEventDialogCancelled, ended);
    return result;
  }
  CfgPopHistory(context, 0);
  Broadcast(context, kEventDialogConfirmed, ended);
  // Only a parent that is one of the context's pages is refreshed. PSM_CHANGED goes to that page's
  // parent, the property sheet, and only for pages that UisIsChangingDialog names.
  if (PageDescriptor *calling = parent ? UisFindPageByWindow(context, parent) : nullptr) {
    if (UisIsChangingDialog(pageId))
      SendMessageW(GetParent(parent), PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
    UiRefreshPage(context, calling, 0);
  }
  return result;
}
