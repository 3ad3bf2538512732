// Stand-in of the sub-dialog runner: the least the page procedures need of it.
#include "ui64/pending/ui_page_seams.hpp"

#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/gdi.h"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/ui_tables.hpp"

namespace {

// Each event carries one 64-bit argument, the page's address. A page not found in the table is
// passed on as 0.
void Broadcast(SettingsContext *context, uint32_t event, PageDescriptor *page) {
  uint64_t argument[1] = {reinterpret_cast<uintptr_t>(page)};
  CfgBroadcastModuleEvent(context, event, argument);
}

}  // namespace

int UiRunPageSubDialog(SettingsContext *context, uint16_t, uint16_t pageId, HWND parent) {
  if (!context || !context->work) return 0;
  HMODULE library = CfgLoadResourceLibrary(context);
  if (!library) return -1;
  // The caller's page id is put back on every return after this point: page not found, cancelled
  // and confirmed.
  const uintptr_t callerPage = context->pageId;
  context->pageId = pageId;
  // The history is pushed before the dialog runs, so the pops below can restore or keep what the
  // dialog changed.
  CfgPushHistory(context);
  PageDescriptor *page = CfgFindPage(context, pageId);
  if (!page) {
    // With no page, the pushed history is dropped with kind 1, as after a cancel.
    CfgPopHistory(context, 1);
    context->pageId = callerPage;
    return 0;
  }
  UiSetPageModal(page, 1);
  const auto result = static_cast<int>(DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), parent, UiPageDialogProc,
                                                       reinterpret_cast<LPARAM>(context)));
  UiSetPageModal(page, 0);
  UiPageState &state = context->work->pages;
  if (state.firstPageId == pageId) state.firstPageId = 0;
  // The page current when the dialog ended is read before the caller's id is restored, because the
  // dialog may have moved context->pageId.
  PageDescriptor *ended = CfgFindPage(context, static_cast<uint16_t>(context->pageId));
  context->pageId = callerPage;
  if (!context->work->sheet.applied) {
    CfgPopHistory(context, 1);
    Broadcast(context, kEventDialogCancelled, ended);
    return result;
  }
  CfgPopHistory(context, 0);
  Broadcast(context, kEventDialogConfirmed, ended);
  // The sheet is marked changed and the page refreshed only when the parent is a known page.
  // PSM_CHANGED goes to the parent's parent, the sheet window.
  if (PageDescriptor *calling = parent ? UisFindPageByWindow(context, parent) : nullptr) {
    if (UisIsChangingDialog(pageId))
      SendMessageW(GetParent(parent), PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
    UiRefreshPage(context, calling, 0);
  }
  return result;
}
