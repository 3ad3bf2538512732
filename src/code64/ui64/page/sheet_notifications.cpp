// The sheet's notifications to a page: the page made current, reset, help,
// and PSN_APPLY, whose apply work (commit of the sheet, the limitation
// page's locks) only the context's first page does, so one OK commits the
// sheet once.
#include <cstring>

#include "core/default_section.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/system_services.hpp"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kPageOfTabbedPresentation = 0x10;

INT_PTR Answer(HWND page, LONG_PTR value) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
  return TRUE;
}

bool IsWindows2000OrLater() {
  OSVERSIONINFOW version{};
  return CfgGetVersionInfo(&version) && version.dwMajorVersion >= 5;
}

bool DoesApplyWork(const UiPageCall &call) {
  const uint16_t kind = call.page->kind;
  const bool sheetPage = (kind & (kPageDocumentSheet | kPagePrinterSheet)) ||
                         ((kind & kPageOfTabbedPresentation) && CfgGetItemValue(call.context, item::kdmPresentUIMode) != 1);
  return sheetPage && call.page->id == call.context->work->pages.firstPageId;
}

// The tray lock of a printer-properties apply. The small-paper tray would
// be locked through a table of lockable trays, which has no rows in this
// build: so it is only cleared, when the tray lock is off.
void ApplyTrayLock(SettingsContext *context) {
  if (!CfgGetItemValue(context, item::kdmLock000InfoBitTray))
    CfgSetItemValue(context, item::kdmLockInfoLockSmallPaperTray, 0);
}

void StoreLockDefault(SettingsContext *context) {
  UiPageState &state = context->work->pages;
  const uint32_t size = CfgGetSettingsBufferSize();
  if (!state.lockDefaultImage) state.lockDefaultImage = static_cast<uint8_t *>(CfgAlloc(size));
  if (state.lockDefaultImage && context->buffer) {
    std::memcpy(state.lockDefaultImage, context->buffer, size);
    // Through the persistence writer: every user reads the value, so the
    // passwords and pointers of the image stay out of it.
    PerWriteLockDefaultImage(context->printer, context, state.lockDefaultImage);
  }
  CfgSaveDefaultSection(context);
  CfgBroadcastModuleEvent(context, kEventDefaultLockStored, nullptr);
}

void FinishLimitation(SettingsContext *context, bool limitation) {
  if (limitation) {
    UisBroadcastModuleEvent(context, kEventApplyResolutionLocks, nullptr);
    UisBroadcastModuleEvent(context, kEventApplySettingLocks, nullptr);
    if (CfgGetItemValue(context, item::kdmLock000InfoBitDefault))
      StoreLockDefault(context);
    else
      UisBroadcastModuleEvent(context, kEventDefaultLockOff, nullptr);
    if (!CfgIsClientSidePrinter(context)) UisWriteLockData(context->printer, context);
  }
  context->work->pages.limitationChanged = 0;
}

// PSN_APPLY → 1 with *result when it ends here.
int Apply(const UiPageCall &call, INT_PTR *result) {
  SettingsContext *context = call.context;
  UiPageState &state = context->work->pages;
  SheetState &sheet = context->work->sheet;
  HWND sheetWindow = GetParent(call.window);
  state.applyInProgress = 1;
  if (CfgGetPendingUpdates(context) & kUiSavePresetBeforeOk) {
    Answer(call.window, PSNRET_INVALID_NOCHANGEPAGE);
    const uint16_t save = GetDlgItem(sheetWindow, kUiOverwritePreset) ? kUiOverwritePreset : kUiSaveAsNewPreset;
    PostMessageW(call.window, WM_COMMAND, save, 0);
    state.applyInProgress = 0;
    *result = TRUE;
    return 1;
  }
  if (!UiRunFinalPageCheck(call)) {
    HWND current = reinterpret_cast<HWND>(SendMessageW(sheetWindow, PSM_GETCURRENTPAGEHWND, 0, 0));
    UiRefreshPage(context, UisFindPageByWindow(context, current), 1);
    Answer(call.window, PSNRET_INVALID_NOCHANGEPAGE);
    state.applyInProgress = 0;
    *result = TRUE;
    return 1;
  }
  Answer(call.window, PSNRET_NOERROR);
  sheet.applied = 1;
  if (!DoesApplyWork(call)) {
    state.applyInProgress = 0;
    return 0;
  }
  const uint16_t kind = call.page->kind;
  if (kind & kPageDocumentSheet) CfgSendModuleCommand(context, kCommandDocumentSheetApply);
  const bool limitation = (kind & kPagePrinterSheet) && !UisIsLockInfoOn(context) && state.limitationChanged;
  if (limitation) ApplyTrayLock(context);
  if (IsWindows2000OrLater()) {
    SendMessageW(sheetWindow, PSM_UNCHANGED, reinterpret_cast<WPARAM>(call.window), 0);
    CfgSetItemValue(context, item::wdmUIStart, 0);
    UisCommitSheet(context);
    CfgSetItemValue(context, item::wdmUIStart, 1);
  } else {
    CfgSetItemValue(context, item::wdmUIStart, 0);
  }
  CfgClearChangeMarks(context);
  UiRefreshCallPage(call, 1);
  if (kind & kPageDocumentSheet) UisBroadcastModuleEvent(context, kEventDocumentSheetApplied, nullptr);
  if (kind & kPagePrinterSheet) FinishLimitation(context, limitation);
  state.applyInProgress = 0;
  return 0;
}

}  // namespace

int UiHandleSheetNotify(const UiPageCall &call, const NMHDR *header, INT_PTR *result) {
  SettingsContext *context = call.context;
  UiHideHint(context, call.window);
  switch (header->code) {
    case PSN_SETACTIVE:
      if (call.page) {
        context->pageId = call.page->id;
        UiRefreshCallPage(call, 1);
      }
      return 0;
    case PSN_RESET: context->work->sheet.applied = 0; return 0;
    case PSN_HELP:
      if (call.page)
        WinHelpW(call.window, UisGetHelpFilePath(context), HELP_CONTEXT, static_cast<ULONG_PTR>(call.page->helpContext));
      return 0;
    case PSN_APPLY:
      if (!call.page) {
        // A page whose record is gone confirms and does nothing else.
        *result = Answer(call.window, PSNRET_NOERROR);
        return 1;
      }
      return Apply(call, result);
    default: return 0;
  }
}
