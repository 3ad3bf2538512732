// Small look-ups the control subclass, the hint popup and the indicators
// share.
#include "ui64/subclass/subclass_common.hpp"

#include "core/feature_modules.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/owner_draw_sizes.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

// What the preset module reads of an entry: a comment, into 1025 characters.
constexpr int kPresetComment = 2;
// A buffer smaller than this is left holding just the empty string, and nothing is read into it.
constexpr int kPresetTextChars = 1025;

}  // namespace

bool UiIsStepButton(const ControlDescriptor *control) {
  return control && control->kind == kKindButton && UiGetControlExtra<ExtraStepButtons>(control) != nullptr;
}

// Null for a null page; else the window recorded in the page's runtime data.
HWND UiPageWindowOf(const PageDescriptor *page) { return page ? UiGetPageRuntime(page).window : nullptr; }

RECT UiControlRectInPage(HWND control, HWND pageWindow) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // Both corners of the rect are mapped as two points from screen to page client coordinates.
  MapWindowPoints(nullptr, pageWindow, reinterpret_cast<LPPOINT>(&rect), 2);
  return rect;
}

UiCellSize UiPresetListCell(const ControlDescriptor *control) {
  const MeasureEntry *entry = control ? UiFindMeasureEntry(control->id) : nullptr;
  // Null control or an id missing from the size table gives a 0 x 0 cell.
  if (!entry) return {0, 0};
  return {entry->width, entry->height};
}

void UiReadPresetComment(SettingsContext *context, int entry, char16_t *buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  // Emptied first so every early return leaves an empty string.
  buffer[0] = 0;
  if (capacity < kPresetTextChars) return;
  // The read is bracketed by a push and a one-level pop.
  CfgPushHistory(context);
  PgReadPresetEntryText(context, 0, entry, kPresetComment, buffer);
  CfgPopHistory(context, 1);
}
