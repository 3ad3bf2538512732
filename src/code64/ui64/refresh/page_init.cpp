// The page initialisation: every control of a context's pages bound to its
// item and node, the update classes and shared bindings, cursors and
// brushes, once per context.
#include "ui64/refresh/page_refresh.hpp"

#include "core/chapters.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "core/work/picture_state.hpp"
#include "plat/gdi.h"
#include "ui64/features/presets/preset_maintenance.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kScrollKind = 23;
constexpr uint16_t kHandCursor = 8000;
constexpr uint16_t kPressedCursor = 8001;
// kdmPresetNo's option of slot 0, and the first user quality macro.
constexpr int kFirstPresetOption = 119;
constexpr int kFirstUserMacro = 32;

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
        if (const ControlDescriptor *linked = CfgFindControlById(nullptr, &page, static_cast<ControlId>(control.link)))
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
  // Pictures start on the face colour: the parts of a picture control its
  // picture leaves free show the dialog, not black.
  if (context->work->pictures.backColor == 0) context->work->pictures.backColor = state.faceColour;
  if (!state.faceBrush) state.faceBrush = CreateSolidBrush(state.faceColour);
  if (!state.whiteBrush) state.whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
}

// Step of a fresh context: the UI-start item counts as started without
// being a user change.
void MarkUiStarted(SettingsContext *context) {
  ItemDescriptor *start = CfgFindDescriptor(context, item::wdmUIStart);
  if (!start || CfgReadItemOption(context, start) != 0) return;
  CfgWriteItemOption(context, start, 1);
  start->state = static_cast<uint16_t>(start->state & ~kStateChangeMask);
}

// The chapter rows, allocated once, filled by the chapter module.
void EnsureChapterRows(SettingsContext *context) {
  if (context->work->chapters.list) return;
  if (RulGetChapterList(context)) CfgEnsureChapterData(context);
}

// The name and comment of the selected user preset.
void RestorePresetTexts(SettingsContext *context) {
  const int slot = static_cast<int>(CfgGetItemOption(context, item::kdmPresetNo)) - kFirstPresetOption;
  if (slot >= 0 && slot < kPresetSlots) UisLoadPresetSlotTexts(context, slot);
}

// A stamp in the list is loaded; a stamp switched off or past the list
// leaves no stamp selected.
void CheckStamp(SettingsContext *context) {
  const uint32_t stamp = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmWmID));
  const bool on = CfgGetItemValue(context, item::kdmFuncSelectWaterMark) != 0;
  const int count = CfgGetStampCount(context);
  if (on && count > 0 && stamp < static_cast<uint32_t>(count)) {
    CfgLoadStamp(context, static_cast<int>(stamp));
    const uint64_t kind = CfgGetItemValue(context, item::kdmWmKind);
    if (kind >= 1 && kind <= 3) CfgSetItemValue(context, item::kdmWmID, stamp);
    return;
  }
  CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
  CfgSetItemValue(context, item::kdmWmID, 0);
}

void ApplyUserMacro(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmUseUserMacro) != 1) return;
  const int entry = static_cast<int>(CfgGetItemValue(context, item::kdmUserPrintMacro)) - kFirstUserMacro;
  if (entry >= 0) CfgApplyQualityEntry(context, entry);
}

}  // namespace

void UiInitPages(SettingsContext *context, PageDescriptor *page) {
  if (!context || !context->work || !context->pages) return;
  MarkUiStarted(context);
  EnsureChapterRows(context);
  if (InitialisedBefore(context, page)) return;
  UiMarkItemRefreshFlags(context);
  BindControls(context);
  CfgLoadFreeSizeTable(context);
  MakeCursorsAndBrushes(context);
  RestorePresetTexts(context);
  CheckStamp(context);
  ApplyUserMacro(context);
  context->work->pages.itemWrittenFlag = 0;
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
  UiFreeItemListCopies(context);
  PgFreeDeviceOptionSnapshot(context);
  // A context kept for reuse binds its controls again at its next page.
  for (int16_t p = 0; context->pages && p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n) page.controls[n].node = nullptr;
  }
}
