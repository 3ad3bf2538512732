// The page initialisation: every control of a context's pages bound to its
// item and node, the update classes and shared bindings, cursors and
// brushes, once per context.
#include "ui64/refresh/page_refresh.hpp"

#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "plat/gdi.h"
#include "ui64/resources/page_runtime.hpp"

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

}  // namespace

void UiMarkItemRefreshFlags(SettingsContext *) {}

void UiInitPages(SettingsContext *context, PageDescriptor *page) {
  if (!context || !context->work || !context->pages || InitialisedBefore(context, page)) return;
  BindControls(context);
  MakeCursorsAndBrushes(context);
  CfgClearChangeMarks(context);
  CfgPushHistory(context);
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
