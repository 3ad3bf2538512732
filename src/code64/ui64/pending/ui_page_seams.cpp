// Stand-ins of the page initialisation, the page refresh and the
// sub-dialog runner: the least the page procedures need of them.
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
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/ui_tables.hpp"

namespace {

constexpr uint16_t kScrollKind = 23;
constexpr uint16_t kHandCursor = 8000;
constexpr uint16_t kPressedCursor = 8001;

bool InitialisedBefore(SettingsContext *context, PageDescriptor *page) {
  if (!page && context->pages->count > 0) page = &context->pages->rows[0];
  for (int16_t n = 0; page && n < page->controlCount; ++n)
    if (page->controls[n].node) return true;
  return false;
}

void BindControls(SettingsContext *context) {
  const bool described = context->description != nullptr;
  for (int16_t p = 0; p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n) {
      ControlDescriptor &control = page.controls[n];
      control.item = CfgFindDescriptorByNameIndex(context, control.nameIndex);
      int16_t nameIndex = control.nameIndex;
      if (control.kind == kScrollKind && control.link)
        if (const ControlDescriptor *linked = CfgFindControlById(nullptr, &page, static_cast<uint16_t>(control.link)))
          nameIndex = linked->nameIndex;
      control.node = described && nameIndex > 0 ? CfgFindUiNode(context, static_cast<uint16_t>(nameIndex)) : nullptr;
    }
  }
}

HANDLE LoadUiCursor(SettingsContext *context, uint16_t id) {
  HCURSOR cursor = LoadCursorW(CfgLoadResourceLibrary(context), MAKEINTRESOURCEW(id));
  if (!cursor && context->pictureModule) cursor = LoadCursorW(context->pictureModule, MAKEINTRESOURCEW(id));
  return cursor;
}

void MakeCursorsAndBrushes(SettingsContext *context) {
  UiPageState &state = context->work->pages;
  state.handCursor = LoadUiCursor(context, kHandCursor);
  state.pressedCursor = LoadUiCursor(context, kPressedCursor);
  state.savedCursor = nullptr;
  state.faceColour = GetSysColor(COLOR_BTNFACE);
  if (!state.faceBrush) state.faceBrush = CreateSolidBrush(state.faceColour);
  if (!state.whiteBrush) state.whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
}

void Broadcast(SettingsContext *context, uint32_t event, PageDescriptor *page) {
  uint64_t argument[1] = {reinterpret_cast<uintptr_t>(page)};
  CfgBroadcastModuleEvent(context, event, argument);
}

}  // namespace

void UiInitPages(SettingsContext *context, PageDescriptor *page) {
  if (!context || !context->work || !context->pages || InitialisedBefore(context, page)) return;
  BindControls(context);
  MakeCursorsAndBrushes(context);
  CfgClearChangeMarks(context);
  CfgPushHistory(context);
}

void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int) {
  if (!context || !context->work || !page || context->work->pages.dialogInitialising) return;
  CfgClearChangeMarks(context);
  for (int16_t n = 0; n < page->controlCount; ++n)
    if (page->controls[n].window) UiRefreshControl(context, page, &page->controls[n]);
}

int UiRunPageSubDialog(SettingsContext *context, uint16_t, uint16_t pageId, HWND parent) {
  if (!context || !context->work) return 0;
  HMODULE library = CfgLoadResourceLibrary(context);
  if (!library) return -1;
  const uintptr_t callerPage = context->pageId;
  context->pageId = pageId;
  CfgPushHistory(context);
  PageDescriptor *page = CfgFindPage(context, pageId);
  if (!page) {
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
  PageDescriptor *ended = CfgFindPage(context, static_cast<uint16_t>(context->pageId));
  context->pageId = callerPage;
  if (!context->work->sheet.applied) {
    CfgPopHistory(context, 1);
    Broadcast(context, kEventDialogCancelled, ended);
    return result;
  }
  CfgPopHistory(context, 0);
  Broadcast(context, kEventDialogConfirmed, ended);
  if (PageDescriptor *calling = parent ? UisFindPageByWindow(context, parent) : nullptr) {
    if (UisIsChangingDialog(pageId))
      SendMessageW(GetParent(parent), PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
    UiRefreshPage(context, calling, 0);
  }
  return result;
}

void UiReleasePageResources(SettingsContext *context) {
  if (!context || !context->work) return;
  UiPageState &state = context->work->pages;
  if (state.faceBrush) DeleteObject(state.faceBrush);
  if (state.whiteBrush) DeleteObject(state.whiteBrush);
  CfgFree(state.lockDefaultImage);
  state.faceBrush = state.whiteBrush = nullptr;
  state.lockDefaultImage = nullptr;
}
